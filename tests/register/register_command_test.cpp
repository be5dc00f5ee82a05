// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <tuple>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "analysis/analysis_fixture.h"
#include "register/register_commands.h"
#include "register/register_entry.h"
#include "register/register_export.h"
#include "spectra/sample_record.h"

// The filters of the cases name only the fields they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace detkit {
namespace {

// Each test gets a temporary folder and a SQLite register at reg/register.sqlite inside it.
class RegisterCommands : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        where = chooseRegister("sqlite:" + dir.filePath("reg/register.sqlite").toStdString(), "", "");
        // chooseRegister reports a problem in error; an empty error means the register was
        // accepted.
        ASSERT_TRUE(where.error.empty());
    }
    // Writes a 2048-channel spectrum file with the given sample ID and real time, comment "rice"
    // and acquisition start 2026-12-01 09:00, and returns its path.
    std::string spectrum(const char* name, const char* sampleId, std::int32_t realTime, double peaks)
    {
        SpectrumHeader h = test::headerOf(2048, realTime);
        setHeaderText(h.sampleId, sampleId);
        setHeaderText(h.comment, "rice");
        h.acqYear = 2026;
        h.acqMonth = 12;
        h.acqDay = 1;
        h.acqHour = 9;
        const std::string path = dir.filePath(name).toStdString();
        EXPECT_TRUE(writeSpectrumFile(path, h, test::spectrumLike(2048, 1.0, peaks)).ok);
        return path;
    }
    // Writes list.csv in the folder, replacing any earlier list.
    void writeList(const std::string& text)
    {
        QFile f(dir.filePath("list.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.c_str());
    }
    QTemporaryDir dir;
    ChosenRegister where;
};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> out;
    // Empty parts are dropped, so a trailing newline or blank line adds no entry; a "\r" stays on
    // its line.
    for (const QString& l : QString::fromStdString(text).split('\n', Qt::SkipEmptyParts))
        out.push_back(l.toStdString());
    return out;
}

TEST_F(RegisterCommands, BatchGivesOneAnalyzeJsonPerLineAndReportsARefusedLine)
{
    spectrum("a.dat", "S-A", 36000, 1.0);
    spectrum("b.dat", "S-B", 18000, 2.0);
    spectrum("bg.dat", "", 36000, 0.0);
    // A heading, a good line, a missing file, a mass that is not a number, a CRLF line and a blank
    // line; four lines of output are expected, so neither the heading nor the blank line gives
    // one.
    writeList("sample,background,mass,container,calibration,interference\n"
              "a.dat,bg.dat,0.5,U8,,\n"
              "missing.dat,bg.dat\n"
              "b.dat,bg.dat,zero,,\n"
              "b.dat,bg.dat\r\n"
              "\n");
    const CommandOutput out = analyzeBatchCommand(dir.filePath("list.csv").toStdString(), true, nullptr);
    // 1 because at least one line was refused.
    EXPECT_EQ(out.exitCode, 1); // two lines refused
    const std::vector<std::string> lines = linesOf(out.out);
    ASSERT_EQ(lines.size(), 4u) << out.out;
    AnalyzeRequest a{dir.filePath("a.dat").toStdString(), dir.filePath("bg.dat").toStdString(), false, true, 0.5f};
    AnalyzeRequest b{dir.filePath("b.dat").toStdString(), dir.filePath("bg.dat").toStdString(), false, true};
    auto object = [](const std::string& json) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    };
    EXPECT_EQ(object(lines[0]), object(analyzeCommand(a).out));
    EXPECT_EQ(object(lines[1]).value("line").toInt(), 3);
    EXPECT_NE(object(lines[1]).value("error").toString().indexOf("missing.dat"), -1) << lines[1];
    EXPECT_NE(object(lines[2]).value("error").toString().indexOf("mass 'zero'"), -1) << lines[2];
    EXPECT_EQ(object(lines[3]), object(analyzeCommand(b).out));
}

// One state serves the whole list: each line must come out exactly as its
// own --analyze would, whatever the line before it left behind, a refusal
// half-way through the calculation included.
TEST_F(RegisterCommands, BatchLinesGiveWhatSeparateAnalysesGive)
{
    spectrum("a.dat", "S-A", 36000, 1.0);
    spectrum("b.dat", "S-B", 18000, 2.0);
    spectrum("bg.dat", "", 36000, 0.0);
    spectrum("bg2.dat", "", 72000, 0.1);
    // A real time of 0 passes the read and is refused later by the calculation.
    spectrum("no-time.dat", "S-0", 0, 1.0); // refused by the calculation, after the read
    // A side file gives b.dat a mass of 0.25 kg and a container; lines naming b.dat without a mass
    // must take them as a separate --analyze does.
    ASSERT_TRUE(writeSampleRecord(dir.filePath("b.dat").toStdString(), {0.25f, "Marinelli 1 L"}).ok);
    const struct {
        const char* line;
        std::optional<float> mass; // none: refused, or the side file's
        bool refused;
    } lines[] = {
        {"a.dat,bg.dat,0.5,U8", 0.5f, false},      {"no-time.dat,bg.dat,0.5", std::nullopt, true},
        {"b.dat,bg2.dat", std::nullopt, false},    {"a.dat,bg2.dat,1.2,Marinelli 1 L", 1.2f, false},
        {"a.dat,no-time.dat", std::nullopt, true}, {"a.dat,bg.dat,0.5,U8", 0.5f, false},
    };
    std::string list;
    for (const auto& l : lines)
        list += std::string(l.line) + "\n";
    writeList(list);
    const CommandOutput out = analyzeBatchCommand(dir.filePath("list.csv").toStdString(), true, nullptr);
    const std::vector<std::string> got = linesOf(out.out);
    ASSERT_EQ(got.size(), std::size(lines)) << out.out;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(lines[i].line);
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(got[i])).object();
        if (lines[i].refused) {
            EXPECT_TRUE(o.contains("error")) << got[i];
            continue;
        }
        const QStringList fields = QString(lines[i].line).split(',');
        // The separate request takes the line's files and its mass only when the line gives one.
        AnalyzeRequest alone{dir.filePath(fields[0]).toStdString(), dir.filePath(fields[1]).toStdString(), false, true,
                             lines[i].mass};
        const CommandOutput separate = analyzeCommand(alone);
        ASSERT_EQ(separate.exitCode, 0) << separate.err;
        // Whole objects are compared, so every member must match.
        EXPECT_EQ(o, QJsonDocument::fromJson(QByteArray::fromStdString(separate.out)).object());
    }
}

TEST_F(RegisterCommands, BatchRecordsEveryAnalysedLineWithWhatReproducesIt)
{
    // Quotes in the sample ID check that it reaches the register unchanged.
    const std::string a = spectrum("a.dat", "S-A 'x'", 36000, 1.0);
    spectrum("bg.dat", "", 36000, 0.0);
    writeList("a.dat,bg.dat,0.5,U8 beaker\nnope.dat,bg.dat\n");
    // Text output this time, with recording into the fixture's register.
    const CommandOutput out = analyzeBatchCommand(dir.filePath("list.csv").toStdString(), false, &where);
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_NE(out.out.find("line 2: nope.dat: refused: "), std::string::npos) << out.out;
    EXPECT_NE(out.err.find("recorded in sqlite:"), std::string::npos) << out.err;

    // Only one record: the refused line is not recorded.
    const CommandOutput listed = registerListCommand(where, {}, true);
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(listed.out)).array();
    ASSERT_EQ(rows.size(), 1);
    const std::optional<RegisterRecord> r = recordFromJson(rows[0].toObject());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sampleId, "S-A 'x'");
    EXPECT_EQ(r->comment, "rice");
    EXPECT_EQ(r->container, "U8 beaker");
    EXPECT_EQ(r->massKg, 0.5);
    EXPECT_EQ(r->acquisitionStart, "2026-12-01T09:00:00");
    // The header's real time of 36000 is stored as 3600.0 s.
    EXPECT_EQ(r->realTimeS, 3600.0);
    EXPECT_EQ(r->samplePath, a);
    // The stored hash is that of the sample file itself.
    EXPECT_EQ(r->sampleSha256, fileSha256(a));
    EXPECT_EQ(r->sampleSha256.size(), 64u);
    EXPECT_EQ(r->calibration, (FileStamp{"factory", "", ""}));
    EXPECT_EQ(r->operatorName, operatorLoginName());
    EXPECT_EQ(r->detector, kDetectorFromFile); // analysed from files, no analyser open
    EXPECT_FALSE(r->programVersion.empty());
    // The result rows under the names and values --analyze --json gives.
    AnalyzeRequest same{a, dir.filePath("bg.dat").toStdString(), false, true, 0.5f};
    const QJsonObject analysis = QJsonDocument::fromJson(QByteArray::fromStdString(analyzeCommand(same).out)).object();
    // The stored analysis equals the JSON --analyze gives for the same request.
    EXPECT_EQ(rows[0].toObject().value("analysis").toObject(), analysis);
    EXPECT_EQ(r->verdict, analysis.value("verdict").toString().toStdString());
}

// A listing a person reads: every column starts where its heading does, however
// long a verdict or a sample ID (UTF-8 counted by characters) is.
TEST_F(RegisterCommands, ListingColumnsStartUnderTheirHeadings)
{
    const std::string bg = spectrum("bg.dat", "", 36000, 0.0);
    for (const auto& [file, id, scale] :
         {std::tuple{"a.dat", "S-0412", 1.0}, std::tuple{"b.dat", "Reis \xc3\xa4 Fl\xc3\xbcgel, lot 7", 0.0}}) {
        const CommandOutput r = analyzeAndRecordCommand({spectrum(file, id, 36000, scale), bg}, where);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    const std::vector<std::string> lines = linesOf(registerListCommand(where, {}, false).out);
    ASSERT_EQ(lines.size(), 3u);
    // Where each column starts, in characters.
    const auto column = [](const std::string& line, const std::string& text) {
        const std::size_t at = line.find(text);
        EXPECT_NE(at, std::string::npos) << text << " in " << line;
        // The prefix is measured as a QString, which counts these characters one each rather than
        // by bytes.
        return QString::fromStdString(line.substr(0, at)).size();
    };
    for (const std::string& row : {lines[1], lines[2]}) {
        EXPECT_EQ(column(row, "Cs-137 "), column(lines[0], "activities (Bq/kg)")) << row;
        // The detector column starts two characters after the point where "  file" begins, under
        // the "detector" heading.
        EXPECT_EQ(column(row, "  file") + 2, column(lines[0], "detector")) << row;
    }
    EXPECT_NE(lines[1].find("Reis \xc3\xa4 Fl\xc3\xbcgel, lot 7"), std::string::npos);
}

TEST_F(RegisterCommands, RecordListAndExport)
{
    const std::string a = spectrum("a.dat", "S-0412", 36000, 1.0);
    const std::string bg = spectrum("bg.dat", "", 36000, 0.0);
    AnalyzeRequest request{a, bg};
    const CommandOutput recorded = analyzeAndRecordCommand(request, where);
    EXPECT_EQ(recorded.exitCode, 0) << recorded.err;
    // Recording prints exactly what a plain --analyze prints.
    EXPECT_EQ(recorded.out, analyzeCommand(request).out); // the text as --analyze prints it
    const CommandOutput text = registerListCommand(where, {.sampleText = "0412"}, false);
    EXPECT_NE(text.out.find("S-0412"), std::string::npos) << text.out;
    // A sample text that matches nothing leaves only the heading.
    EXPECT_EQ(linesOf(registerListCommand(where, {.sampleText = "0413"}, false).out).size(), 1u); // the heading
    // A date not in year-month-day form is refused with exit code 1.
    EXPECT_EQ(registerListCommand(where, {.fromDate = "01/12/2026"}, false).exitCode, 1);
    const QJsonArray listed =
        QJsonDocument::fromJson(QByteArray::fromStdString(registerListCommand(where, {}, true).out)).array();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].toObject().value("detector").toString(), "file");

    const std::string csv = dir.filePath("out.csv").toStdString();
    const CommandOutput exported = registerExportCommand(where, csv);
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    QFile f(QString::fromStdString(csv));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::vector<std::vector<std::string>> rows = parseCsv(f.readAll().toStdString());
    // The heading row and one record; column 3 holds the sample ID.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][3], "S-0412");
    // An export name with an unsupported extension is refused.
    EXPECT_EQ(registerExportCommand(where, dir.filePath("out.xlsx").toStdString()).exitCode, 1);
}

TEST(RegisterOptions, TakesItsOwnOptionsAndLeavesTheRest)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> left;
        std::string error; // a part of it
    };
    // Register options are taken out of args and the rest is left: --record leaves the --analyze
    // arguments, --convert's are untouched, and register-only commands consume everything.
    const Case cases[] = {
        {{"--analyze", "s", "b", "--record", "--json"}, {"--analyze", "s", "b", "--json"}, ""},
        {{"--register-list", "--from", "2026-01-01", "--sample", "S-1", "--json"}, {}, ""},
        {{"--convert", "a", "b", "--to", "n42"}, {"--convert", "a", "b", "--to", "n42"}, ""},
        {{"--register", "sqlite:/x", "--register-export", "o.csv"}, {}, ""},
        {{"--analyze-batch", "l.csv", "--record", "--json"}, {}, ""},
        {{"--record"}, {}, "--record goes with"},
        {{"--register", "sqlite:/x"}, {}, "--register goes with"},
        {{"--register-list", "--register-export", "o.csv"}, {}, "one at a time"},
        {{"--register-list", "--from"}, {}, "--from needs a value"},
        {{"--register-list", "--simulate"}, {}, "unknown option '--simulate'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        const RegisterOptions o = takeRegisterOptions(args);
        if (c.error.empty()) {
            EXPECT_EQ(o.error, "");
            EXPECT_EQ(args, c.left);
        } else {
            // The expected error is found as a part of the message, not matched whole.
            EXPECT_NE(o.error.find(c.error), std::string::npos) << o.error;
        }
    }
    std::vector<std::string> args = {"--register-list", "--from", "2026-01-01", "--to", "2026-02-01", "--sample", "x"};
    const RegisterOptions o = takeRegisterOptions(args);
    // The dates and the sample text land in the filter as given.
    EXPECT_EQ(o.filter.fromDate, "2026-01-01");
    EXPECT_EQ(o.filter.toDate, "2026-02-01");
    EXPECT_EQ(o.filter.sampleText, "x");
}

} // namespace
} // namespace detkit

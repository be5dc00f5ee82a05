// SPDX-License-Identifier: GPL-3.0-or-later
// The quality warnings are the same on every output: the "Result details"
// window, the text and the JSON of --analyze, and the printed report.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sstream>

#include "analysis/corrected_details.h"
#include "analysis/result_details_view.h"
#include "analysis_fixture.h"
#include "app/program_run.h"

namespace detkit {
namespace {

// Returns the rest of `line` after `prefix` when the line starts with it (rfind from position 0
// looks only at the start), and an empty string otherwise, so a line that is exactly the prefix
// also counts as no match. For example, ("Warning: Old", "Warning: ") gives "Old".
std::string withoutPrefix(const std::string& line, const std::string& prefix)
{
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
}

// The report's lines put back together: a line starting "Warning:" begins one.
std::vector<std::string> rejoined(const std::vector<std::string>& lines)
{
    // A line that is indented by two spaces is appended to the latest warning, with one space in
    // place of the indent. An indented line before any warning, or any other line, fails the test
    // but lets it go on. For example, {"Warning: A b", "  c"} becomes {"A b c"}.
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        if (const std::string first = withoutPrefix(l, "Warning: "); !first.empty())
            out.push_back(first);
        else if (!out.empty() && l.rfind("  ", 0) == 0)
            out.back() += " " + l.substr(2);
        else
            ADD_FAILURE() << "a report line that is neither a warning nor its continuation: " << l;
    }
    return out;
}

// Each test gets its own temporary folder, and SetUp stops the test if the folder could not be
// made.
class WarningsEverywhere : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Writes a 2048-channel spectrum with the given real time and date. A failed write only
    // records a failure, so the path is returned and later steps still run.
    std::string write(const char* name, std::int32_t realTime, const std::vector<std::int32_t>& counts,
                      const char* date)
    {
        const std::string path = dir.filePath(name).toStdString();
        EXPECT_TRUE(writeSpectrumFile(path, test::headerOf(2048, realTime, date), counts).ok);
        return path;
    }
    // Names a file in the folder without writing it, for files that the program itself produces.
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(WarningsEverywhere, OneTableOverEveryOutput)
{
    const std::vector<std::int32_t> bgCounts = test::spectrumLike(2048, 0.5, 0.0);
    // Builds a sample spectrum: the clean-sample spectrum with test::potassiumLike(amount) added
    // channel by channel.
    const auto potassium = [](double amount) {
        return test::plus(test::spectrumLike(2048, 1.0, 0.0), test::potassiumLike(2048, amount));
    };
    // A set made now from KCl, and a version-1 file with two references (no cross ratios).
    const std::string freshBg = write("bg.dat", 18000, bgCounts, "2026-11-25");
    const std::string kcl = write("kcl.dat", 36000, potassium(20), "2026-11-26");
    const std::string set = path("set.json");
    // The real program makes the set from the KCl measurement and the fresh background, and exit
    // code 0 is required before any case uses `set`.
    ASSERT_EQ(test::runDetkit({"--make-reference", QString::fromStdString(kcl), QString::fromStdString(freshBg),
                               QString::fromStdString(set)})
                  .exitCode,
              0);
    const std::string oldSet = path("v1.json");
    {
        // The scope closes the QFile, so the version-1 text is on disk before
        // readInterferenceReference reads it.
        QFile f(QString::fromStdString(oldSet));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"format": "detkit interference reference", "version": 1, "geometry": "U8",
            "reference_date": "2026-11-26", "background_date": "2026-11-25",
            "caesium_windows": {"Cs-All": [544, 709], "Cs-134": [744, 841]},
            "interferers": [
              {"name": "K-40", "window": [1372, 1513], "ratios": {"Cs-All": {"k": 0.32, "u": 0.01}, "Cs-134": {"k": 0.2, "u": 0.01}}},
              {"name": "U-series", "window": [1690, 1785], "ratios": {"Cs-All": {"k": 1.9, "u": 0.05}, "Cs-134": {"k": 0.4, "u": 0.02}}}]})");
    }
    // Expected for both the 2015 KCl case and the potatoes case. Like every expected warning, it
    // is compared only as a prefix.
    const char* noDecay = "Cs-134 above what decay since 2011-03-11 allows: interference or gain drift likely";
    struct Case {
        const char* name;
        std::string sample, background, set;
        // Each entry is a prefix of the warning at the same position, and the count must match
        // exactly.
        std::vector<std::string> warnings; // in order
    };
    // The potatoes background is dated 2026-09-01 and the sample 2026-12-01: 30 + 31 + 30 = 91
    // days, which gives the "91 days" in that case's expected warning.
    const Case cases[] = {
        {"pure KCl measured in 2015, no set",
         write("kcl2015.dat", 36000, potassium(20), "2015-06-01"),
         write("bg2015.dat", 18000, bgCounts, "2015-05-28"),
         "",
         {"No interference reference set, but the sample's K-40 net rate is", noDecay}},
        {"a clean sample, no set",
         write("clean.dat", 36000, test::spectrumLike(2048, 1.0, 0.0), "2026-12-01"),
         freshBg,
         "",
         {}},
        {"potatoes on an old background, with a set",
         write("potatoes.dat", 36000, potassium(0.5), "2026-12-01"),
         write("old-bg.dat", 18000, bgCounts, "2026-09-01"),
         set,
         {"The background is 91 days older than the sample (more than 30)", noDecay}},
        {"a clean sample with a version-1 set of two references",
         write("clean2.dat", 36000, test::spectrumLike(2048, 1.0, 0.0), "2026-12-01"),
         freshBg,
         oldSet,
         {"The reference set holds no ratios between its interferers' windows (a version-1 file): the uranium "
          "series is stripped twice; compute the set again"}},
    };
    // Default settings, passed to both the window's interference sections and the report lines, so
    // the two use the same thresholds.
    const QualitySettings quality;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The size check is an ASSERT inside a lambda, so it returns only from the lambda and the
        // remaining outputs are still checked. A warning may go on past its prefix, for example
        // with the K-40 rate.
        const auto matches = [&](const std::vector<std::string>& got, const char* output) {
            ASSERT_EQ(got.size(), c.warnings.size()) << output << ": " << (got.empty() ? "" : got[0]);
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_EQ(got[i].rfind(c.warnings[i], 0), 0u) << output << ": " << got[i];
        };
        // A case with a set must read it successfully, and the reason is printed if it does not.
        std::optional<InterferenceReference> reference;
        if (!c.set.empty()) {
            ReferenceOutcome r = readInterferenceReference(c.set);
            ASSERT_TRUE(r.reference) << r.reason;
            reference = r.reference;
        }
        QStringList args{"--analyze", QString::fromStdString(c.sample), QString::fromStdString(c.background)};
        // --interference is added only when the case has a set, matching the `reference` given to
        // the window and the report.
        if (reference)
            args << "--interference" << QString::fromStdString(c.set);

        // The window.
        const auto w = test::analyseInWindow(c.sample, c.background);
        // The window's warnings are taken only from the first section's notes, after the
        // interference sections have been added.
        ResultDetailsView view = resultDetailsView(*w->state, {});
        ASSERT_TRUE(view.ok) << view.message;
        addInterferenceSections(view, *w->state, reference, quality);
        std::vector<std::string> window;
        for (const std::string& note : view.sections.front().notes)
            if (std::string t = withoutPrefix(note, "Warning: "); !t.empty())
                window.push_back(t.substr(0, t.size() - 1)); // without the full stop
        matches(window, "window");

        // The text, after the result details.
        const test::ProgramRun text = test::runDetkit(args);
        ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
        std::vector<std::string> printed;
        std::istringstream lines(text.out.toStdString());
        for (std::string line; std::getline(lines, line);)
            if (std::string t = withoutPrefix(line, "Warning: "); !t.empty())
                printed.push_back(t);
        matches(printed, "text");
        // Here the whole texts must be equal, not just their prefixes, so the window and the text
        // agree word for word.
        EXPECT_EQ(printed, window);
        const std::string out = text.out.toStdString();
        // Checked only when something was printed, and it requires each warning to follow the
        // verdict line.
        if (!printed.empty()) {
            EXPECT_GT(out.find("Warning: "), out.find("Verdict (Cs-134 + Cs-137): "));
        }

        // The JSON: "warnings" always there.
        const test::ProgramRun json = test::runDetkit(args << "--json");
        ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(json.out).object();
        // The array must exist even when it is empty, as in the two clean cases.
        ASSERT_TRUE(o["warnings"].isArray());
        std::vector<std::string> listed;
        for (const QJsonValue& v : o["warnings"].toArray())
            listed.push_back(v.toString().toStdString());
        EXPECT_EQ(listed, window);

        // The report, as "Plot" prints it after the calculation.
        const std::vector<std::string> report = reportWarningLines(*w->state, reference, quality);
        for (const std::string& l : report)
            EXPECT_LE(l.size(), kReportWarningWidth) << l;
        EXPECT_EQ(rejoined(report), window);
    }
}

} // namespace
} // namespace detkit

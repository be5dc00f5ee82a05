#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include "analysis/analyze_command.h"
#include "app/program_run.h"
#include "analysis/bq_calic.h"
#include "analysis/re_calic.h"
#include "spectra/file_handlers.h"
#include "spectra/spectrum_file.h"
#include "support/scripted_dialogs.h"
#include "analysis_fixture.h"

namespace detkit {
namespace {

struct Printed {
    int exitCode = -1;
    std::string out;
    std::string err;
};

Printed detkit(const QStringList& args)
{
    const test::ProgramRun r = test::runDetkit(args);
    return {r.exitCode, r.out.toStdString(), r.err.toStdString()};
}

class AnalyzeExecutable : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string write(const char* name, int channels, std::int32_t realTime, const std::vector<std::int32_t>& counts)
    {
        const std::string path = dir.filePath(QString::fromUtf8(name)).toStdString();
        EXPECT_TRUE(writeSpectrumFile(path, test::headerOf(channels, realTime), counts).ok);
        return path;
    }
    // What the window shows after ReadSpec, BG File, "  Bq. Calic" (and "Re Calic").
    std::string window(const std::string& sample, const std::string& background, bool recalc)
    {
        const auto w = test::analyseInWindow(sample, background);
        SharedState& s = *w->state;
        if (recalc)
            ExpertModeClick(s, w->f);
        EXPECT_EQ(s.ResultsShown, 1) << w->f.Edit1.text;
        return analysisReport(s);
    }
    QTemporaryDir dir;
};

TEST_F(AnalyzeExecutable, PrintsWhatTheWindowShows)
{
    const std::string sample = write("sample.dat", 2048, 36000, test::spectrumLike(2048, 1.0, 1.0));
    const std::string background = write("bg.dat", 2048, 18000, test::spectrumLike(2048, 0.5, 0.0));
    for (const bool recalc : {false, true}) {
        QStringList args = {"--analyze", QString::fromStdString(sample), QString::fromStdString(background)};
        if (recalc)
            args << "--recalc";
        const Printed r = detkit(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, window(sample, background, recalc)) << "recalc " << recalc;
        EXPECT_NE(r.out.find("Cs-All"), std::string::npos);
        EXPECT_NE(r.out.find(" Bq/Kg +/-"), std::string::npos);
        EXPECT_NE(r.out.find("window 1 Cs-All   272-  354  gross"), std::string::npos) << r.out;
    }
}

TEST_F(AnalyzeExecutable, RefusalsGiveOneLineAndAFailingExitCode)
{
    const std::string sample = write("sample.dat", 2048, 36000, test::spectrumLike(2048, 1.0, 1.0));
    const std::string background = write("bg.dat", 2048, 18000, test::spectrumLike(2048, 0.5, 0.0));
    const std::string short1024 = write("s1024.dat", 1024, 36000, test::spectrumLike(1024, 1.0, 1.0));
    const std::string noTime = write("notime.dat", 2048, 0, test::spectrumLike(2048, 0.5, 0.0));
    struct Case {
        std::string sample, background;
        const char* says;
    };
    const Case cases[] = {
        {dir.filePath("missing.dat").toStdString(), background, "missing.dat"},
        {sample, dir.filePath("gone.dat").toStdString(), "gone.dat"},
        {short1024, background, "1024 channels"},
        {sample, short1024, "1024 channels"},
        {sample, noTime, "no real time"},
    };
    for (const Case& c : cases) {
        const Printed r = detkit({"--analyze", QString::fromStdString(c.sample), QString::fromStdString(c.background)});
        EXPECT_EQ(r.exitCode, 1) << c.says;
        EXPECT_EQ(r.out, "") << c.says;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    const Printed usage = detkit({"--recalc"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.err.find("--recalc goes with --analyze"), std::string::npos);
}

} // namespace
} // namespace detkit

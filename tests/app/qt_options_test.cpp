// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own options beside ours: split without an application object, taken
// by the real program in every mode, and no display needed to print.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "app/options.h"
#include "app/qt_options.h"
#include "program_run.h"

namespace detkit {
namespace {

TEST(QtOptions, AreSplitFromOursWithTheirValues)
{
    using Args = std::vector<std::string>;
    struct Case {
        Args args;
        Args qt;
        Args ours;
    };
    const Case cases[] = {
        {{}, {}, {}},
        {{"-style", "fusion", "--simulate"}, {"-style", "fusion"}, {"--simulate"}},
        {{"--simulate", "-style=fusion"}, {"-style=fusion"}, {"--simulate"}},
        {{"-platform", "offscreen", "--version"}, {"-platform", "offscreen"}, {"--version"}},
        {{"--platform", "offscreen", "--info", "a.dat"}, {"--platform", "offscreen"}, {"--info", "a.dat"}},
        {{"-geometry", "800x600+10+10", "-reverse", "-h"}, {"-geometry", "800x600+10+10", "-reverse"}, {"-h"}},
        // A value that looks like one of our options is still Qt's.
        {{"-title", "--simulate"}, {"-title", "--simulate"}, {}},
        // QApplication takes its names wherever they stand, and so does the split.
        {{"--comment", "-style"}, {"-style"}, {"--comment"}},
        {{"-stylesheet"}, {"-stylesheet"}, {}},
        {{"-frobnicate", "-"}, {}, {"-frobnicate", "-"}},
    };
    for (const Case& c : cases) {
        const SplitArguments s = splitQtOptions(c.args);
        EXPECT_EQ(s.qt, c.qt);
        EXPECT_EQ(s.ours, c.ours);
    }
}

using test::ProgramRun;

// The program with no display at all unless `platform` names one.
ProgramRun detkit(const QStringList& args, const QString& platform = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        env.insert("QT_QPA_PLATFORM", platform);
    return test::runDetkit(args, RLIM_INFINITY, &env);
}

TEST(QtOptions, PrintingModesTakeThemAndNeedNoDisplay)
{
    const ProgramRun version = detkit({"-platform", "offscreen", "--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err.constData();
    EXPECT_TRUE(version.out.startsWith("detkit ")) << version.out.constData();
    // A platform that needs a display, with none there: nothing tries to open it.
    for (const QStringList& args :
         {QStringList{"-platform", "xcb", "--version"}, QStringList{"-style", "fusion", "--help"}}) {
        const ProgramRun r = detkit(args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    }
}

TEST(QtOptions, TheWindowAndAMeasurementTakeThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = dir.filePath("window.png");
    const ProgramRun window =
        detkit({"-style", "fusion", "--simulate", "--screenshot", png, "--after-ms", "0"}, "offscreen");
    EXPECT_EQ(window.exitCode, 0) << window.err.constData();
    EXPECT_TRUE(QFile::exists(png));

    // Its own offscreen platform, whatever -platform says for the window.
    const QString dat = dir.filePath("m.dat");
    const ProgramRun measure = detkit({"-platform", "xcb", "--simulate", "--measure", "0.2", "--output", dat});
    EXPECT_EQ(measure.exitCode, 0) << measure.err.constData();
    EXPECT_TRUE(QFile::exists(dat));
    const QString pdf = dir.filePath("m.pdf");
    const ProgramRun report = detkit({"-platform", "xcb", "--report-pdf", dat, pdf});
    EXPECT_EQ(report.exitCode, 0) << report.err.constData();
    EXPECT_TRUE(QFile::exists(pdf));
}

TEST(QtOptions, AnUnknownOptionOfOursIsStillRefused)
{
    const ProgramRun r = detkit({"-style", "fusion", "--frobnicate"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("unknown option '--frobnicate'")) << r.err.constData();
}

} // namespace
} // namespace detkit

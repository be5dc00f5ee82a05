// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery file at the program's start: the question in a real message
// box, its answers, the settings of the autosave interval, and a
// --screenshot run that neither asks nor touches the file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <vector>

#include "app/paint_box_widget.h"
#include "app/program.h"
#include "app/recovery_settings.h"
#include "formats/spectrum_file.h"
#include "formats/spectrum_header_codec.h"
#include "program_run.h"
#include "support/widget_probe.h"

namespace detkit {
namespace {

// A measurement of 1024 channels started on 6 May 2020 at 07:08:09.
void writeRecoveryFile(const std::string& path)
{
    SpectrumHeader h;
    h.channels = 1024;
    h.acqYear = 2020;
    h.acqMonth = 5;
    h.acqDay = 6;
    h.acqHour = 7;
    h.acqMinute = 8;
    h.acqSecond = 9;
    setHeaderText(h.maker, kMakerText);
    std::vector<std::int32_t> counts(1024);
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i] = static_cast<std::int32_t>(i % 97);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(writeSpectrumFile(path, h, counts).ok);
}

Options simulated()
{
    Options o;
    o.simulate = true;
    return o;
}

class RecoveryAtStart : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeRecoveryFile(settings.filePath());
    }

    // The program's start with the operator at the question: its text is
    // noted and `button` pressed.
    QString startAnswering(Program& program, QMessageBox::StandardButton button)
    {
        QString text;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            text = box->text();
            box->button(button)->click();
        });
        program.window().show();
        program.afterShow();
        return text;
    }

    QTemporaryDir dir;
    RecoverySettings settings{dir.filePath("state").toStdString(), 5};
};

// With nothing to recover the offer asks nothing, and the window's first
// picture is the whole redraw: the cursor mark at 1024 with its count, not
// the form's placeholder "12345678" over a plot without its readout.
TEST(StartWithoutRecovery, TheFirstPictureIsTheWholeRedraw)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    Program program(simulated(), RecoverySettings{empty.filePath("state").toStdString(), 5});
    program.window().show();
    program.afterShow();
    EXPECT_EQ(child<QWidget>(program.window(), "Label7")->property("text").toString(), "1024");
    const QImage shown = program.window().paintBox()->grab().toImage();
    int red = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            red += shown.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
    EXPECT_EQ(red, 25); // the cursor mark
}

TEST_F(RecoveryAtStart, YesShowsTheMeasurementInMem1AndKeepsTheFile)
{
    Program program(simulated(), settings);
    EXPECT_EQ(startAnswering(program, QMessageBox::Yes), "Recover the unsaved measurement of 2020-05-06 07:08:09?");
    EXPECT_TRUE(child<QRadioButton>(program.window(), "Mem1Spec")->isChecked());
    EXPECT_EQ(child<QWidget>(program.window(), "Label2")->property("text").toString(), "1023ch");
    EXPECT_TRUE(std::filesystem::exists(settings.filePath()));
}

TEST_F(RecoveryAtStart, NoRemovesTheFile)
{
    Program program(simulated(), settings);
    startAnswering(program, QMessageBox::No);
    EXPECT_TRUE(child<QRadioButton>(program.window(), "McaMem")->isChecked());
    EXPECT_FALSE(std::filesystem::exists(settings.filePath()));
}

// The recovered measurement held unsaved: closing asks, and Discard lets the file go with it.
TEST_F(RecoveryAtStart, DiscardOnClosingRemovesTheFile)
{
    Program program(simulated(), settings);
    startAnswering(program, QMessageBox::Yes);
    QString asked;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = box->text();
        box->button(QMessageBox::Discard)->click();
    });
    EXPECT_TRUE(program.window().close());
    EXPECT_EQ(asked, "Save the spectrum before closing?");
    EXPECT_FALSE(std::filesystem::exists(settings.filePath()));
}

TEST(RecoverySettings, TheIntervalFromTheSettings)
{
    QTemporaryDir dir;
    const struct {
        const char* stored; // nullptr: no such key yet
        int minutes;
    } cases[] = {{nullptr, 5}, {"10", 10},  {"1", 1},   {"1440", 1440}, {"0", 5},
                 {"-3", 5},    {"1441", 5}, {"ten", 5}, {"", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        QSettings stored(dir.filePath("detkit.conf"), QSettings::IniFormat);
        stored.clear();
        if (c.stored != nullptr)
            stored.setValue(kAutosaveMinutesKey, c.stored);
        EXPECT_EQ(loadRecoverySettings(stored).autosaveMinutes, c.minutes);
        // A first start leaves the key for the operator to find.
        EXPECT_TRUE(stored.contains(kAutosaveMinutesKey));
    }
}

// A screenshot is taken whatever waits in the state folder, which stays as it
// is: a damaged recovery file, which any offer would set aside at once,
// is still there untouched.
TEST(RecoveryAtStartHeadless, AScreenshotNeitherAsksNorTouchesTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    ASSERT_TRUE(QDir(dir.path()).mkpath("data/detkit"));
    const QString file = dir.filePath("data/detkit/recovery.dat");
    {
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a spectrum");
    }

    const test::ProgramRun r =
        test::runDetkit({"--simulate", "--screenshot", dir.filePath("shot.png")}, RLIM_INFINITY, &env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("shot.png")));
    EXPECT_EQ(test::contentsOf(file), "not a spectrum");
    EXPECT_FALSE(QFile::exists(file + ".bad"));
    EXPECT_FALSE(r.err.contains("recovery")) << r.err.toStdString();
}

} // namespace
} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
// `detkit --screenshot` after a calculation: the program reads the sample,
// chooses the background and presses "  Bq. Calic" through its own buttons
// before the grab, so the picture shows the result block with its marks.
#include <gtest/gtest.h>

#include <QImage>

#include "analysis_fixture.h"
#include "app/dava.h"
#include "app/program_run.h"
#include "display/result_block.h"

namespace detkit {
namespace {

class Screenshot : public test::AnalysisFixture {
  protected:
    // Pixels of the detection marks' colour where the plot shows the result block.
    static int markPixels(const QImage& window)
    {
        // The client area is the bottom of the grab, under the menu bar; the
        // plot stands at (5 + 16, 4 + 5) in it.
        const int top = window.height() - TForm1::kClientHeight + 4 + 5;
        const int left = 5 + 16;
        int n = 0;
        for (int y = kResultBlockTop; y < kResultBlockTop + 80; ++y)
            for (int x = 0; x < kResultBlockRight; ++x)
                n += window.pixel(left + x, top + y) == toQRgb(kMarkColor);
        return n;
    }

    QImage shot(const QStringList& steps)
    {
        const QString png = dir.filePath("shot.png");
        QFile::remove(png);
        QStringList args = {"-platform", "offscreen", "--screenshot", png, "--after-ms", "0"};
        args << steps;
        const test::ProgramRun run = test::runDetkit(args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QImage(png);
    }
};

TEST_F(Screenshot, ShowsTheCalculationItWasAskedFor)
{
    const std::vector<std::int32_t> room = test::spectrumLike(2048, 0.5, 0.0);
    const QString sample = QString::fromStdString(write("blank.dat", 2048, 1200, room));
    const QString background = QString::fromStdString(write("bg.dat", 2048, 1200, room));

    const QImage read = shot({"--read", sample, "--background", background});
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(markPixels(read), 0); // read and chosen, nothing calculated

    for (const bool recalc : {false, true}) {
        QStringList steps = {"--read", sample, "--background", background, "--calculate"};
        if (recalc)
            steps << "--recalc";
        const QImage calculated = shot(steps);
        ASSERT_FALSE(calculated.isNull());
        EXPECT_GT(markPixels(calculated), 20) << "a blank: its rows say n.d.";
    }
}

} // namespace
} // namespace detkit

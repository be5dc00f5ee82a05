// SPDX-License-Identifier: GPL-3.0-or-later
// The report as a PDF file: one A4 page, written whole or not at all (under
// a file-size limit too: tests/app/file_size_limit_test.cpp).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "formats/spectrum_file.h"
#include "platform/clock.h"
#include "report/report_command.h"
#include "report_test_support.h"
#include "support/header_builder.h"

namespace detkit {
namespace {

// Writes a small spectrum file into a temporary directory and checks the PDF report made from it:
// one A4 page on success, and no PDF at all when the spectrum is refused. Members are initialised
// in declaration order, so dir exists before dat and pdf take their paths inside it. SetUp writes
// the spectrum, and each test passes it with the fixed manual clock to writeReportPdf.
struct ReportPdf : ::testing::Test {
    QTemporaryDir dir;
    std::string dat = dir.filePath("soil.dat").toStdString();
    std::string pdf = dir.filePath("soil.pdf").toStdString();
    ManualClock clock{{2026, 12, 12, 22, 1, 2, 0}};

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const SpectrumHeader h = test::HeaderBuilder()
                                     .channels(2048)
                                     .times(36000, 35100)
                                     .date(2026, 12, 1)
                                     .comment("soil, field 3")
                                     .sampleId("F3-0.5kg");
        std::vector<std::int32_t> counts(2048);
        // Counts fall in steps every 50 channels, with a peak on 901..929: channel 0 gives 2000,
        // channel 60 gives 2000/2 = 1000, and channel 910 gives 2000/19 + 5000 = 5105.
        for (std::size_t c = 0; c < counts.size(); ++c)
            counts[c] = static_cast<std::int32_t>(2000 / (1 + c / 50) + (c > 900 && c < 930 ? 5000 : 0));
        ASSERT_TRUE(writeSpectrumFile(dat, h, counts).ok);
    }
};

TEST_F(ReportPdf, OneA4Page)
{
    const ReportPdfResult r = writeReportPdf(dat, pdf, clock);
    ASSERT_TRUE(r.ok) << r.reason;
    const std::string bytes = test::contentsOf(pdf);
    // pdfPageCount returns -1 when the bytes lack the PDF header or end marker, so the check also
    // needs a well-formed file.
    EXPECT_EQ(test::pdfPageCount(bytes), 1);
    // A4 in points.
    EXPECT_NE(bytes.find("/MediaBox [0 0 595"), std::string::npos);
}

TEST_F(ReportPdf, RefusedSpectrumWritesNothing)
{
    QFile bad(dir.filePath("bad.dat"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // 600 bytes of 'x' are not a spectrum header the reader accepts.
    bad.write(QByteArray(600, 'x'));
    bad.close();
    const ReportPdfResult r = writeReportPdf(bad.fileName().toStdString(), pdf, clock);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("refused"), std::string::npos) << r.reason;
    // On refusal nothing may appear at the destination, not even part of a file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
}

} // namespace
} // namespace detkit

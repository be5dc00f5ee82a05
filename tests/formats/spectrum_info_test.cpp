// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "formats/spectrum_info.h"
#include "spectra/spectra_test_support.h"
#include "support/header_builder.h"

namespace detkit {
namespace {

TEST(SpectrumInfo, DescribesEveryFieldOfAnAcceptedFile)
{
    const SpectrumHeader h = test::HeaderBuilder()
                                 .channels(512)
                                 .maker(kMakerText)
                                 .calibration(0.5f, -2.25f)
                                 .date(2024, 3, 9)
                                 .time(7, 5, 1)
                                 .presetTime(36000)
                                 .times(36000, 35995)
                                 .comment("soil, garden")
                                 .sampleId("G-17")
                                 .roi(2, 300, 340, 0x00FF);
    // 511 channels of 3 plus 1000000 in channel 0 make the total 1533 + 1000000 = 1001533.
    std::vector<std::int32_t> counts(512, 3);
    counts[0] = 1000000;

    ReadResult r = parseSpectrumBytes(encodeSpectrumFile(h, counts));
    ASSERT_TRUE(r.ok);
    // The path is not in the file bytes, so it is set by hand to appear on the first line.
    r.path = "/data/g17.dat";
    const std::string text = describeSpectrumFile(r);

    // Times are printed in tenths of a second, so 36000 shows as 3600.0 s and 35995 as 3599.5 s.
    // Only ROI 2, the one given limits, is listed.
    for (const char* expected :
         {"file:        /data/g17.dat\n", "channels:    512\n", "maker:       Tessaloran Co., Ltd.\n",
          "calibration: 0.5 keV/ch, offset -2.25 keV\n", "acquired:    2024-03-09 07:05:01\n",
          "preset time: 3600.0 s\n", "live time:   3599.5 s\n", "real time:   3600.0 s\n",
          "comment:     soil, garden\n", "sample ID:   G-17\n", "ROI 2 :      300-340 ch, colour 0x00FF\n",
          "total count: 1001533\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n---\n" << text;
    EXPECT_EQ(text.find("ROI 0"), std::string::npos); // regions with no limits are not listed
}

TEST(SpectrumInfo, UncalibratedFileSaysSo)
{
    // An accepted file without calibration values is described with the single word none.
    ReadResult r = parseSpectrumBytes(test::fileBytes(256, 256));
    ASSERT_TRUE(r.ok);
    EXPECT_NE(describeSpectrumFile(r).find("calibration: none\n"), std::string::npos);
}

TEST(SpectrumInfo, RefusalIsOneLine)
{
    ReadResult r = parseSpectrumBytes(test::fileBytes(2048, 2560));
    r.path = "x.dat";
    const std::string text = describeSpectrumFile(r);
    // A refused file gives only its path, the word refused and the parser's reason, with none of
    // the field lines.
    EXPECT_EQ(text, "x.dat: refused: " + r.reason + "\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

} // namespace
} // namespace detkit

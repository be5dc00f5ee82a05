// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/options.h"

namespace detkit {
namespace {

// An empty argument list gives all defaults and no error.
TEST(Options, NoneGiveThePlainWindow)
{
    const Options o = parseOptions({});
    EXPECT_FALSE(o.simulate || o.help || o.version || o.autostart);
    EXPECT_TRUE(o.screenshot.empty());
    EXPECT_TRUE(o.info.empty());
    EXPECT_TRUE(o.error.empty());
}

TEST(Options, ScreenshotWithDelay)
{
    // The `--after-ms` value is parsed into an integer; a non-number or a negative value is
    // refused in the cases below.
    const Options o = parseOptions({"--simulate", "--screenshot", "out.png", "--after-ms", "1500"});
    EXPECT_TRUE(o.simulate);
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(o.afterMs, 1500);
    EXPECT_TRUE(o.error.empty());
}

TEST(Options, ScreenshotAfterACalculation)
{
    const Options o = parseOptions(
        {"--screenshot", "out.png", "--read", "rice.dat", "--background", "bg.dat", "--calculate", "--recalc"});
    EXPECT_TRUE(o.error.empty()) << o.error;
    EXPECT_EQ(o.screenshotRead, "rice.dat");
    EXPECT_EQ(o.screenshotBackground, "bg.dat");
    EXPECT_TRUE(o.calculate);
    EXPECT_TRUE(o.recalc);
    // Without `--read`, `--background` or `--calculate`, a screenshot has no file to load and no
    // calculation.
    const Options plain = parseOptions({"--screenshot", "out.png"});
    EXPECT_TRUE(plain.screenshotRead.empty() && plain.screenshotBackground.empty() && !plain.calculate);
}

TEST(Options, AMeasurement)
{
    const Options o = parseOptions({"--simulate", "--measure", "600", "--output", "soil.dat", "--channels", "4096",
                                    "--comment", std::string(31, 'c'), "--sample-id", ""});
    EXPECT_TRUE(o.error.empty()) << o.error;
    EXPECT_EQ(o.measure, "600");
    EXPECT_EQ(o.output, "soil.dat");
    EXPECT_EQ(o.channels, 4096);
    EXPECT_EQ(o.comment, std::string(31, 'c'));
    EXPECT_EQ(o.sampleId, ""); // given, and empty: the header's sample ID is cleared
    // `channels` stays 0 when `--channels` is not given.
    EXPECT_EQ(parseOptions({"--measure", "1", "--output", "x.dat"}).channels, 0);
}

TEST(Options, ExportAsciiTakesTwoFiles)
{
    // `--export-ascii` takes the next two arguments as its input and output files.
    const Options o = parseOptions({"--export-ascii", "in.dat", "out.txt"});
    EXPECT_EQ(o.exportAsciiIn, "in.dat");
    EXPECT_EQ(o.exportAsciiOut, "out.txt");
    EXPECT_TRUE(o.error.empty());
}

TEST(Options, ReportPdfTakesTwoFiles)
{
    const Options o = parseOptions({"--report-pdf", "in.dat", "out.pdf"});
    EXPECT_EQ(o.reportPdfIn, "in.dat");
    EXPECT_EQ(o.reportPdfOut, "out.pdf");
    EXPECT_TRUE(o.error.empty());
}

// Each argument list is parsed on its own, and the single error string must match exactly. Where
// two faults could apply, the missing value is reported rather than a missing companion option, as
// with a bare `--output` after `--measure`.
TEST(Options, BadInputIsExplained)
{
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--after-ms", "soon"}, "--after-ms needs a whole number of milliseconds, not 'soon'"},
        {{"--after-ms", "-5"}, "--after-ms cannot be negative"},
        {{"--screenshot"}, "--screenshot needs a value"},
        {{"--info"}, "--info needs a value"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--measure", "60"}, "--measure needs --output FILE.dat"},
        {{"--output", "a.dat"}, "--output, --channels, --comment and --sample-id belong to --measure"},
        {{"--measure", "60", "--output", "a.dat", "--channels", "300"},
         "--channels takes 256, 512, 1024, 2048 or 4096, not '300'"},
        {{"--measure", "60", "--output", "a.dat", "--channels", "many"},
         "--channels takes 256, 512, 1024, 2048 or 4096, not 'many'"},
        {{"--measure", "60", "--output", "a.dat", "--comment", std::string(32, 'c')},
         "--comment holds at most 31 characters"},
        {{"--measure", "60", "--output"}, "--output needs a value"},
        {{"--export-ascii", "in.dat"}, "--export-ascii needs a spectrum file and a text file"},
        {{"--export-ascii", "", "out.txt"}, "--export-ascii needs a spectrum file and a text file"},
        {{"--report-pdf", "in.dat"}, "--report-pdf needs a spectrum file and a PDF file"},
        {{"--report-pdf", "in.dat", ""}, "--report-pdf needs a spectrum file and a PDF file"},
        {{"--screenshot", "a.png", "--read"}, "--read needs a value"},
        {{"--screenshot", "a.png", "--background", ""}, "--background needs a value"},
        {{"--read", "rice.dat"}, "--read, --background and --calculate go with --screenshot"},
        {{"--calculate"}, "--read, --background and --calculate go with --screenshot"},
        {{"--screenshot", "a.png", "--recalc"}, "--recalc goes with --analyze or --screenshot --calculate"},
    };
    // Only the error text is compared; the other fields of a refused parse are not checked.
    for (const Case& c : cases)
        EXPECT_EQ(parseOptions(c.args).error, c.error);
}

TEST(Options, ConvertTakesTwoFilesAndAnOptionalFormat)
{
    // `--to` sets the target format; it is refused without `--convert`.
    const Options o = parseOptions({"--convert", "in.spe", "out.xml", "--to", "resultdata"});
    EXPECT_EQ(o.convertIn, "in.spe");
    EXPECT_EQ(o.convertOut, "out.xml");
    EXPECT_EQ(o.convertTo, "resultdata");
    EXPECT_TRUE(o.error.empty());
    EXPECT_EQ(parseOptions({"--convert", "in.spe"}).error, "--convert needs two files, IN and OUT");
    EXPECT_EQ(parseOptions({"--to", "spe"}).error, "--to goes with --convert");
}

} // namespace
} // namespace detkit

namespace detkit {
namespace {

TEST(Options, AnalyzeTakesSampleAndBackgroundAndMayRecalc)
{
    // `recalc` is set only by an explicit `--recalc`; two files alone leave it false.
    const Options o = parseOptions({"--analyze", "rice.dat", "bg.dat", "--recalc"});
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.analyzeSample, "rice.dat");
    EXPECT_EQ(o.analyzeBackground, "bg.dat");
    EXPECT_TRUE(o.recalc);
    EXPECT_FALSE(parseOptions({"--analyze", "rice.dat", "bg.dat"}).recalc);
    EXPECT_EQ(parseOptions({"--analyze", "rice.dat"}).error, "--analyze needs two files, SAMPLE and BACKGROUND");
    // An empty file name counts as missing, just like an absent one.
    EXPECT_EQ(parseOptions({"--analyze", "", "bg.dat"}).error, "--analyze needs two files, SAMPLE and BACKGROUND");
    EXPECT_EQ(parseOptions({"--recalc"}).error, "--recalc goes with --analyze or --screenshot --calculate");
}

TEST(Options, MakeCalibrationTakesItsReferencesAndAContainer)
{
    // `--cs137` takes four values and `--kcl` takes two, each kept as raw strings. A reference
    // that is not given, like `--cs134` here, leaves an empty list.
    const Options o = parseOptions({"--make-calibration", "bg.dat", "cup.json", "--container", "Cup 100 mL", "--cs137",
                                    "cs.dat", "1000", "0.03", "2024-06-01", "--kcl", "kcl.dat", "0.5"});
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.calibrationBackground, "bg.dat");
    EXPECT_EQ(o.calibrationOut, "cup.json");
    EXPECT_EQ(o.container, "Cup 100 mL");
    EXPECT_EQ(o.cs137, (std::vector<std::string>{"cs.dat", "1000", "0.03", "2024-06-01"}));
    EXPECT_EQ(o.kcl, (std::vector<std::string>{"kcl.dat", "0.5"}));
    EXPECT_TRUE(o.cs134.empty());
    const Options a = parseOptions(
        {"--analyze", "s.dat", "bg.dat", "--calibration", "cup.json", "--max-calibration-age", "30", "--json"});
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.calibration, "cup.json");
    // The age is kept as the string "30" here, not a number.
    EXPECT_EQ(a.maxCalibrationAge, "30");

    // Each case names the first rule broken: a missing output file, a missing container, no
    // reference, too few reference values, or options given without `--make-calibration` or
    // `--analyze`.
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--make-calibration", "bg.dat"}, "--make-calibration needs two files, BACKGROUND and OUT.json"},
        {{"--make-calibration", "bg.dat", "cup.json", "--kcl", "kcl.dat", "0.5"},
         "--make-calibration needs --container NAME"},
        {{"--make-calibration", "bg.dat", "cup.json", "--container", "Cup"},
         "--make-calibration needs at least one reference: --cs137, --kcl or --cs134"},
        {{"--make-calibration", "bg.dat", "cup.json", "--container", "Cup", "--cs137", "cs.dat", "1000", "0.03"},
         "--cs137 needs FILE BQ U_REL DATE"},
        {{"--make-calibration", "bg.dat", "cup.json", "--container", "Cup", "--kcl", "kcl.dat", ""},
         "--kcl needs FILE and MASS_KG"},
        {{"--kcl", "kcl.dat", "0.5"}, "--cs137, --kcl and --cs134 go with --make-calibration"},
        {{"--calibration", "cup.json"}, "--calibration and --max-calibration-age go with --analyze"},
        {{"--analyze", "s.dat", "bg.dat", "--calibration"}, "--calibration needs a value"},
        {{"--container", "Cup"}, "--container goes with --make-reference or --make-calibration"},
    };
    // These run in the same way as the general error cases, comparing only the error text.
    for (const Case& c : cases)
        EXPECT_EQ(parseOptions(c.args).error, c.error);
}

} // namespace
} // namespace detkit

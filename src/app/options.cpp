// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/options.h"

#include <algorithm>

#include "acquisition/mca_setup_fields.h"
#include "platform/convert.h"
#include "register/register_commands.h"

namespace detkit {

namespace {

constexpr std::size_t kHeaderTextMax = 31; // comment and sample ID in the file header

bool isMeasureOption(const std::string& a)
{
    return a == "--measure" || a == "--output" || a == "--channels" || a == "--comment" || a == "--sample-id";
}

std::string parseChannels(const std::string& text, int& channels)
{
    try {
        channels = StrToInt(text);
    } catch (const ConversionError&) {
        channels = 0;
    }
    return IsMcaChannelChoice(channels) ? std::string()
                                        : "--channels takes 256, 512, 1024, 2048 or 4096, not '" + text + "'";
}

// The options of a measurement go together, and only with a measurement.
std::string checkMeasureOptions(const Options& o)
{
    if (o.measure.empty())
        return o.output.empty() && o.channels == 0 && !o.comment && !o.sampleId
                   ? std::string()
                   : "--output, --channels, --comment and --sample-id belong to --measure";
    return o.output.empty() ? "--measure needs --output FILE.dat" : std::string();
}

// --report-pdf SPECTRUM.dat OUT.pdf: both names, neither empty.
std::string takeReportPdf(const std::vector<std::string>& args, std::size_t& i, Options& o)
{
    if (i + 2 < args.size()) {
        o.reportPdfIn = args[++i];
        o.reportPdfOut = args[++i];
    }
    return o.reportPdfIn.empty() || o.reportPdfOut.empty() ? "--report-pdf needs a spectrum file and a PDF file"
                                                           : std::string();
}

// --analyze SAMPLE BACKGROUND: both names, neither empty.
std::string takeAnalyze(const std::vector<std::string>& args, std::size_t& i, Options& o)
{
    if (i + 2 < args.size()) {
        o.analyzeSample = args[++i];
        o.analyzeBackground = args[++i];
    }
    return o.analyzeSample.empty() || o.analyzeBackground.empty() ? "--analyze needs two files, SAMPLE and BACKGROUND"
                                                                  : std::string();
}

bool isAnalyzeDetailOption(const std::string& a)
{
    return a == "--json" || a == "--mass" || a == "--limit" || a == "--interference" || a == "--max-background-age" ||
           a == "--release-date" || a == "--release-ratio" || a == "--calibration" || a == "--max-calibration-age";
}

// --make-calibration BACKGROUND OUT, and a reference's values: FILE BQ U_REL
// DATE for a source, FILE MASS_KG for KCl.
std::string takeCalibrationOption(const std::vector<std::string>& args, std::size_t& i, Options& o)
{
    const std::string a = args[i];
    const std::size_t n = a == "--make-calibration" || a == "--kcl" ? 2 : 4;
    std::vector<std::string> values;
    for (std::size_t k = 1; k <= n && i + k < args.size(); ++k)
        values.push_back(args[i + k]);
    const bool complete = values.size() == n && std::ranges::none_of(values, &std::string::empty);
    if (!complete)
        return a == "--make-calibration" ? "--make-calibration needs two files, BACKGROUND and OUT.json"
               : a == "--kcl"            ? "--kcl needs FILE and MASS_KG"
                                         : a + " needs FILE BQ U_REL DATE";
    i += n;
    if (a == "--make-calibration") {
        o.calibrationBackground = values[0];
        o.calibrationOut = values[1];
    } else {
        (a == "--cs137" ? o.cs137 : a == "--kcl" ? o.kcl : o.cs134) = values;
    }
    return {};
}

bool isCalibrationOption(const std::string& a)
{
    return a == "--make-calibration" || a == "--cs137" || a == "--kcl" || a == "--cs134";
}

// The calibration's options go together, and only with their command.
std::string checkCalibrationOptions(const Options& o)
{
    const bool references = !o.cs137.empty() || !o.kcl.empty() || !o.cs134.empty();
    if (o.calibrationBackground.empty())
        return references ? "--cs137, --kcl and --cs134 go with --make-calibration" : std::string();
    if (!o.container || o.container->empty())
        return "--make-calibration needs --container NAME";
    if (!references)
        return "--make-calibration needs at least one reference: --cs137, --kcl or --cs134";
    return {};
}

// --make-reference KCL BACKGROUND OUT: three names, none empty.
std::string takeMakeReference(const std::vector<std::string>& args, std::size_t& i, Options& o)
{
    if (i + 3 < args.size()) {
        o.referenceK40 = args[++i];
        o.referenceBackground = args[++i];
        o.referenceOut = args[++i];
    }
    return o.referenceK40.empty() || o.referenceBackground.empty() || o.referenceOut.empty()
               ? "--make-reference needs three files, KCL, BACKGROUND and OUT.json"
               : std::string();
}

// --u-series FILE, --th-series FILE, --container NAME: the values of --make-reference.
std::string takeReferenceDetail(const std::vector<std::string>& args, std::size_t& i, Options& o)
{
    const std::string& a = args[i];
    if (i + 1 >= args.size() || (a != "--container" && args[i + 1].empty()))
        return a + " needs a value";
    if (a == "--u-series")
        o.uSeries = args[++i];
    else if (a == "--th-series")
        o.thSeries = args[++i];
    else
        o.container = args[++i];
    return {};
}

// --json, --mass KG, --limit CATEGORY, --interference REF.json,
// --max-background-age DAYS; the values are checked where they are used.
std::string takeAnalyzeDetail(const std::vector<std::string>& args, std::size_t& i, Options& o)
{
    const std::string& a = args[i];
    if (a == "--json") {
        o.json = true;
        return {};
    }
    if (i + 1 >= args.size() || args[i + 1].empty())
        return a + " needs a value";
    if (a == "--mass")
        o.mass = args[++i];
    else if (a == "--limit")
        o.limit = args[++i];
    else if (a == "--interference")
        o.interference = args[++i];
    else if (a == "--release-date")
        o.releaseDate = args[++i];
    else if (a == "--release-ratio")
        o.releaseRatio = args[++i];
    else if (a == "--calibration")
        o.calibration = args[++i];
    else if (a == "--max-calibration-age")
        o.maxCalibrationAge = args[++i];
    else
        o.maxBackgroundAge = args[++i];
    return {};
}

} // namespace

Options parseOptions(const std::vector<std::string>& args)
{
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--simulate" || a == "--simulate=fast") {
            o.simulate = true;
        } else if (a == "--simulate=ft232r") {
            o.simulate = true;
            o.simulateUsb = true;
        } else if (a == "--autostart") {
            o.autostart = true;
        } else if (a == "--screenshot" && hasValue) {
            o.screenshot = args[++i];
        } else if (a == "--after-ms" && hasValue) {
            try {
                o.afterMs = StrToInt(args[++i]);
            } catch (const ConversionError&) {
                o.error = "--after-ms needs a whole number of milliseconds, not '" + args[i] + "'";
            }
            if (o.error.empty() && o.afterMs < 0)
                o.error = "--after-ms cannot be negative";
        } else if ((a == "--read" || a == "--background") && hasValue && !args[i + 1].empty()) {
            (a == "--read" ? o.screenshotRead : o.screenshotBackground) = args[++i];
        } else if (a == "--calculate") {
            o.calculate = true;
        } else if (a == "--info" && hasValue) {
            o.info = args[++i];
        } else if (a == "--convert") {
            if (i + 2 < args.size()) {
                o.convertIn = args[++i];
                o.convertOut = args[++i];
            }
            if (o.convertIn.empty() || o.convertOut.empty())
                o.error = "--convert needs two files, IN and OUT";
        } else if (a == "--analyze") {
            o.error = takeAnalyze(args, i, o);
        } else if (a == "--make-reference") {
            o.error = takeMakeReference(args, i, o);
        } else if (a == "--u-series" || a == "--th-series" || a == "--container") {
            o.error = takeReferenceDetail(args, i, o);
        } else if (isCalibrationOption(a)) {
            o.error = takeCalibrationOption(args, i, o);
        } else if (a == "--recalc") {
            o.recalc = true;
        } else if (isAnalyzeDetailOption(a)) {
            o.error = takeAnalyzeDetail(args, i, o);
        } else if (a == "--to" && hasValue) {
            o.convertTo = args[++i];
        } else if (a == "--export-ascii") {
            if (i + 2 < args.size()) {
                o.exportAsciiIn = args[++i];
                o.exportAsciiOut = args[++i];
            }
            // An empty name would start the window instead.
            if (o.exportAsciiIn.empty() || o.exportAsciiOut.empty())
                o.error = "--export-ascii needs a spectrum file and a text file";
        } else if (a == "--report-pdf") {
            o.error = takeReportPdf(args, i, o);
        } else if (a == "--measure" && hasValue) {
            o.measure = args[++i];
        } else if (a == "--output" && hasValue) {
            o.output = args[++i];
        } else if (a == "--channels" && hasValue) {
            o.error = parseChannels(args[++i], o.channels);
        } else if ((a == "--comment" || a == "--sample-id") && hasValue) {
            (a == "--comment" ? o.comment : o.sampleId) = args[++i];
            if (args[i].size() > kHeaderTextMax)
                o.error = a + " holds at most 31 characters";
        } else if (a == "--screenshot" || a == "--after-ms" || a == "--info" || isMeasureOption(a) || a == "--to" ||
                   a == "--read" || a == "--background") {
            o.error = a + " needs a value";
        } else {
            o.error = "unknown option '" + a + "'";
        }
        if (!o.error.empty())
            break;
    }
    if (o.error.empty())
        o.error = checkMeasureOptions(o);
    if (o.error.empty() && !o.convertTo.empty() && o.convertIn.empty())
        o.error = "--to goes with --convert";
    if (o.error.empty() && (!o.screenshotRead.empty() || !o.screenshotBackground.empty() || o.calculate) &&
        o.screenshot.empty())
        o.error = "--read, --background and --calculate go with --screenshot";
    if (o.error.empty() && o.recalc && o.analyzeSample.empty() && !o.calculate)
        o.error = "--recalc goes with --analyze or --screenshot --calculate";
    if (o.error.empty() && (o.json || !o.mass.empty() || !o.limit.empty()) && o.analyzeSample.empty())
        o.error = "--json, --mass and --limit go with --analyze";
    if (o.error.empty() &&
        (!o.interference.empty() || !o.maxBackgroundAge.empty() || !o.releaseDate.empty() || !o.releaseRatio.empty()) &&
        o.analyzeSample.empty())
        o.error = "--interference, --max-background-age, --release-date and --release-ratio go with --analyze";
    if (o.error.empty() && (!o.calibration.empty() || !o.maxCalibrationAge.empty()) && o.analyzeSample.empty())
        o.error = "--calibration and --max-calibration-age go with --analyze";
    if (o.error.empty())
        o.error = checkCalibrationOptions(o);
    if (o.error.empty() && (!o.uSeries.empty() || !o.thSeries.empty()) && o.referenceK40.empty())
        o.error = "--u-series and --th-series go with --make-reference";
    if (o.error.empty() && o.container && o.referenceK40.empty() && o.calibrationBackground.empty())
        o.error = "--container goes with --make-reference or --make-calibration";
    return o;
}

std::string usageText()
{
    return "Usage: detkit [options]\n"
           "Controls a USB multichannel analyser and analyses gamma-ray spectra.\n"
           "\n"
           "  --simulate            use the built-in simulated analyser instead of USB devices\n"
           "  --simulate=ft232r     the same, behind a model of a real FT232R USB link\n"
           "  --autostart           open the analyser and start an acquisition once the window shows\n"
           "  --screenshot FILE.png save a picture of the main window and exit\n"
           "  --after-ms N          with --screenshot: wait N ms first (default 300)\n"
           "  --read SAMPLE         with --screenshot: first read SAMPLE into memory 1 (as ReadSpec)\n"
           "  --background BG       with --screenshot: choose BG as the background (as BG File)\n"
           "  --calculate           with --screenshot: run \"  Bq. Calic\"; with --recalc then \"Re Calic\"\n"
           "  --info FILE           describe a spectrum file (.dat, .n42, .xml, .spe, .csv) and exit\n"
           "  --export-ascii FILE.dat OUT.txt\n"
           "                        write a spectrum file as text (as File > AsciiWrite) and exit\n"
           "  --report-pdf FILE.dat OUT.pdf\n"
           "                        write the plot report of a spectrum file (as \"Plot\") as a PDF and exit\n"
           "  --measure SECONDS     measure without a window: open the analyser, set it up, acquire\n"
           "                        for SECONDS, save the spectrum, print its summary and exit\n"
           "  --output FILE.dat     with --measure: the spectrum file to write (needed)\n"
           "  --channels N          with --measure: 256, 512, 1024, 2048 (default) or 4096\n"
           "  --comment TEXT        with --measure: the data comment, at most 31 characters\n"
           "  --sample-id TEXT      with --measure: the sample ID, at most 31 characters\n"
           "  --convert IN OUT      write spectrum file IN in the format of OUT's extension and exit\n"
           "  --to FORMAT           with --convert: OUT's format (dat, n42, spe, csv, resultdata)\n"
           "  --analyze SAMPLE BACKGROUND\n"
           "                        the Bq/kg calculation of \"  Bq. Calic\" on two spectrum files: print\n"
           "                        the four activities and the window sums, and exit\n"
           "  --recalc              with --analyze: then apply \"Re Calic\" (baseline test, coefficient set)\n"
           "  --json                with --analyze: print one JSON object (result block, limits, verdict)\n"
           "  --mass KG             with --analyze: the sample's mass in kg (default: the one\n"
           "                        kept in SAMPLE.json beside the sample, else 0.748)\n"
           "  --limit CATEGORY      with --analyze: \"General foods 100\" (default), \"Milk 50\",\n"
           "                        \"Infant foods 50\", \"Drinking water 10\", or a limit in Bq/kg\n"
           "  --interference REF.json\n"
           "                        with --analyze: also print the figures corrected for the K-40 (and\n"
           "                        U-series, Th-series) interference of this reference set\n"
           "  --max-background-age DAYS\n"
           "                        with --analyze: warn when the background is older than the\n"
           "                        sample by more than DAYS (default 30)\n"
           "  --release-date DATE   with --analyze: the release the caesium comes from, YYYY-MM-DD\n"
           "                        (default 2011-03-11), for the Cs-134 plausibility warning\n"
           "  --release-ratio R     with --analyze: its Cs-134/Cs-137 activity ratio then (default 1.0)\n"
           "  --make-reference KCL BACKGROUND OUT.json\n"
           "                        compute the interference reference set from a KCl spectrum and its\n"
           "                        background (same container), write it to OUT.json and exit\n"
           "  --u-series FILE       with --make-reference: add a uranium-series reference (Bi-214 window)\n"
           "  --th-series FILE      with --make-reference: add a thorium-series reference (Ac-228 window)\n"
           "  --container NAME      with --make-reference or --make-calibration: the container's name\n"
           "  --calibration CAL.json\n"
           "                        with --analyze: use this container calibration's coefficients and\n"
           "                        uncertainties (default: the one stored for the sample's container)\n"
           "  --max-calibration-age DAYS\n"
           "                        with --analyze: warn when the calibration is older than the sample\n"
           "                        by more than DAYS (default 365)\n"
           "  --make-calibration BACKGROUND OUT.json\n"
           "                        compute a container calibration from reference spectra and their\n"
           "                        background (same container), write it to OUT.json and exit; needs\n"
           "                        --container NAME and at least one of:\n"
           "  --cs137 FILE BQ U_REL DATE\n"
           "                        a Cs-137 reference: activity in Bq, relative uncertainty (0.03),\n"
           "                        certificate date YYYY-MM-DD\n"
           "  --kcl FILE MASS_KG    a reagent KCl reference of this mass\n"
           "  --cs134 FILE BQ U_REL DATE\n"
           "                        a Cs-134 reference, as --cs137\n" +
           registerUsageText() +
           "  --version             print the version and exit\n"
           "  --help                print this help and exit\n"
           "\n"
           "Qt's own options (-style NAME, -platform NAME, -geometry WxH+X+Y, ...) are passed to Qt.\n";
}

} // namespace detkit

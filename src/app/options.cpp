// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/options.h"

#include <algorithm>

#include "acquisition/mca_setup_fields.h"
#include "platform/convert.h"
#include "register/register_commands.h"

namespace detkit {

namespace {

// takeHeaderText enforces this limit. Longer text is still stored, but it sets the error, which
// stops the parse.
constexpr std::size_t kHeaderTextMax = 31; // comment and sample ID in the file header

// For these names, and for --after-ms, takeOption reports "needs a value" when no argument
// follows, before any branch reads args[++i].
bool isMeasureOption(const std::string& a)
{
    return a == "--measure" || a == "--output" || a == "--channels" || a == "--comment" || a == "--sample-id";
}

std::string parseChannels(const std::string& text, int& channels)
{
    // A text StrToInt cannot convert is treated as 0 and judged by IsMcaChannelChoice like any
    // number. The message quotes the text as typed, so "--channels 300" names '300'. channels
    // keeps the converted value even when the error is set.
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
    // Without --measure, any measurement option is an error. channels == 0 stands for "not given",
    // which is also the field's default.
    if (o.measure.empty())
        return o.output.empty() && o.channels == 0 && !o.comment && !o.sampleId
                   ? std::string()
                   : "--output, --channels, --comment and --sample-id belong to --measure";
    // With --measure only --output is required; the preset text is kept as typed and is not
    // checked here.
    return o.output.empty() ? "--measure needs --output FILE.dat" : std::string();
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
    // --make-calibration and --kcl take two values, --cs137 and --cs134 take four. For example
    // "--kcl k.dat 0.5" gives values {"k.dat", "0.5"} and moves i by 2.
    const std::size_t n = a == "--make-calibration" || a == "--kcl" ? 2 : 4;
    std::vector<std::string> values;
    // Takes at most n following arguments as they stand, fewer when the list ends, including any
    // that begin with "--".
    for (std::size_t k = 1; k <= n && i + k < args.size(); ++k)
        values.push_back(args[i + k]);
    // Too few values, or any empty value, is an error. Then i is left on the option, so nothing is
    // consumed.
    const bool complete = values.size() == n && std::ranges::none_of(values, &std::string::empty);
    if (!complete)
        return a == "--make-calibration" ? "--make-calibration needs two files, BACKGROUND and OUT.json"
               : a == "--kcl"            ? "--kcl needs FILE and MASS_KG"
                                         : a + " needs FILE BQ U_REL DATE";
    // Only on success does i move onto the last value; the caller's ++i then steps past it.
    i += n;
    // Any name other than --make-calibration is one of the three references, and each reference
    // keeps its whole value list as typed.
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
    // Any reference counts here, whatever its values.
    const bool references = !o.cs137.empty() || !o.kcl.empty() || !o.cs134.empty();
    // Without --make-calibration there is nothing more to check, but references given alone are an
    // error.
    if (o.calibrationBackground.empty())
        return references ? "--cs137, --kcl and --cs134 go with --make-calibration" : std::string();
    // A --container given with an empty value counts as missing here, because takeReferenceDetail
    // accepts an empty one.
    if (!o.container || o.container->empty())
        return "--make-calibration needs --container NAME";
    if (!references)
        return "--make-calibration needs at least one reference: --cs137, --kcl or --cs134";
    return {};
}

// --make-reference KCL BACKGROUND OUT: three names, none empty.
std::string takeMakeReference(const std::vector<std::string>& args, std::size_t& i, Options& o)
{
    // All three names must follow (i + 3 < size). With fewer, nothing is read and i stays on the
    // option, so the fields keep what they held (empty at first) and the check below reports them.
    if (i + 3 < args.size()) {
        o.referenceK40 = args[++i];
        o.referenceBackground = args[++i];
        o.referenceOut = args[++i];
    }
    // An empty argument is treated like a missing one.
    return o.referenceK40.empty() || o.referenceBackground.empty() || o.referenceOut.empty()
               ? "--make-reference needs three files, KCL, BACKGROUND and OUT.json"
               : std::string();
}

// --u-series FILE, --th-series FILE, --container NAME: the values of --make-reference.
std::string takeReferenceDetail(const std::vector<std::string>& args, std::size_t& i, Options& o)
{
    const std::string& a = args[i];
    // --container may take an empty value here, but the series files may not. The empty container
    // is only rejected for --make-calibration, in checkCalibrationOptions.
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
    // --json takes no value, so i is not moved.
    if (a == "--json") {
        o.json = true;
        return {};
    }
    // Every other detail needs a non-empty next argument, kept as typed. The chain below ends with
    // --max-background-age because isAnalyzeDetailOption admits only these names, so the final
    // else can only be that one.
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

// Options that only switch something on.
constexpr struct {
    const char* name;
    // A pointer to the Options member to set, so one loop serves every flag; --simulate=fast and
    // --simulate set the same member.
    bool Options::*flag;
} kFlags[] = {{"--help", &Options::help},
              {"-h", &Options::help},
              {"--version", &Options::version},
              {"--simulate", &Options::simulate},
              {"--simulate=fast", &Options::simulate},
              {"--autostart", &Options::autostart},
              {"--calculate", &Options::calculate},
              {"--recalc", &Options::recalc}};

// Options with one value, kept as typed; some may not be given an empty one.
constexpr struct {
    const char* name;
    std::string Options::*value;
    // When true an empty next argument is an error. When false it is accepted, so "--screenshot
    // ''" leaves screenshot empty, as if it had not been given.
    bool nonEmpty;
} kValues[] = {{"--screenshot", &Options::screenshot, false},
               {"--read", &Options::screenshotRead, true},
               {"--background", &Options::screenshotBackground, true},
               {"--info", &Options::info, false},
               {"--to", &Options::convertTo, false},
               {"--measure", &Options::measure, false},
               {"--output", &Options::output, false}};

// Options with two names, neither of which may be empty (an empty one would
// start the window instead).
constexpr struct {
    const char* name;
    std::string Options::*first;
    std::string Options::*second;
    // The one message reported when either name is missing or empty.
    const char* error;
} kPairs[] = {{"--convert", &Options::convertIn, &Options::convertOut, "--convert needs two files, IN and OUT"},
              {"--export-ascii", &Options::exportAsciiIn, &Options::exportAsciiOut,
               "--export-ascii needs a spectrum file and a text file"},
              {"--report-pdf", &Options::reportPdfIn, &Options::reportPdfOut,
               "--report-pdf needs a spectrum file and a PDF file"},
              {"--analyze", &Options::analyzeSample, &Options::analyzeBackground,
               "--analyze needs two files, SAMPLE and BACKGROUND"}};

// --after-ms N: a whole number of milliseconds, not negative.
std::string takeAfterMs(const std::string& text, Options& o)
{
    try {
        // A text StrToInt rejects reports the text as typed. A negative number converts, and is
        // only refused by the check below.
        o.afterMs = StrToInt(text);
    } catch (const ConversionError&) {
        return "--after-ms needs a whole number of milliseconds, not '" + text + "'";
    }
    return o.afterMs < 0 ? "--after-ms cannot be negative" : std::string();
}

// --comment TEXT and --sample-id TEXT: what the file header holds of them.
std::string takeHeaderText(const std::string& a, const std::string& text, Options& o)
{
    (a == "--comment" ? o.comment : o.sampleId) = text;
    // The text is stored before the length check. A 32-character comment is kept but sets the
    // error, and the parse stops there.
    return text.size() > kHeaderTextMax ? a + " holds at most 31 characters" : std::string();
}

// The options of the flag, value and pair tables; false for any other.
bool takeTabledOption(const std::vector<std::string>& args, std::size_t& i, Options& o)
{
    const std::string& a = args[i];
    // Flags take no value, so i is left unchanged.
    for (const auto& f : kFlags)
        if (a == f.name) {
            o.*f.flag = true;
            return true;
        }
    for (const auto& v : kValues)
        if (a == v.name) {
            // A value is taken only when one follows and, for nonEmpty entries, is not empty.
            // Otherwise i is not moved and the error is set.
            if (i + 1 < args.size() && !(v.nonEmpty && args[i + 1].empty()))
                o.*v.value = args[++i];
            else
                o.error = a + " needs a value";
            // Returns true even on error, so takeOption does not report a known option as unknown.
            return true;
        }
    for (const auto& p : kPairs)
        if (a == p.name) {
            // Both names must follow. With fewer, neither is read and the fields keep their
            // contents (empty at first), which trips the check below.
            if (i + 2 < args.size()) {
                o.*p.first = args[++i];
                o.*p.second = args[++i];
            }
            if ((o.*p.first).empty() || (o.*p.second).empty())
                o.error = p.error;
            return true;
        }
    return false;
}

// One option at args[i], i moved past its values; an error in o.error.
void takeOption(const std::vector<std::string>& args, std::size_t& i, Options& o)
{
    const std::string& a = args[i];
    // Taken before any branch moves i. The branches below that read args[++i] depend on the
    // missing-value test that uses it.
    const bool hasValue = i + 1 < args.size();
    if (takeTabledOption(args, i, o))
        return;
    // Not in the flag table because it sets two members.
    if (a == "--simulate=ft232r") {
        o.simulate = true;
        o.simulateUsb = true;
    } else if (a == "--make-reference") {
        o.error = takeMakeReference(args, i, o);
    } else if (a == "--u-series" || a == "--th-series" || a == "--container") {
        o.error = takeReferenceDetail(args, i, o);
    } else if (isCalibrationOption(a)) {
        o.error = takeCalibrationOption(args, i, o);
    } else if (isAnalyzeDetailOption(a)) {
        o.error = takeAnalyzeDetail(args, i, o);
    } else if ((a == "--after-ms" || isMeasureOption(a)) && !hasValue) {
        o.error = a + " needs a value";
    } else if (a == "--after-ms") {
        o.error = takeAfterMs(args[++i], o);
    } else if (a == "--channels") {
        o.error = parseChannels(args[++i], o.channels);
    } else if (a == "--comment" || a == "--sample-id") {
        o.error = takeHeaderText(a, args[++i], o);
    } else {
        // Anything not handled above, including a stray positional argument, ends the parse with
        // this message.
        o.error = "unknown option '" + a + "'";
    }
}

// Options that belong to another one, given without it.
std::string checkCombinations(const Options& o)
{
    // The first problem found is the one reported, so the order of these checks decides which
    // message appears when several options are misplaced.
    if (std::string e = checkMeasureOptions(o); !e.empty())
        return e;
    if (!o.convertTo.empty() && o.convertIn.empty())
        return "--to goes with --convert";
    if ((!o.screenshotRead.empty() || !o.screenshotBackground.empty() || o.calculate) && o.screenshot.empty())
        return "--read, --background and --calculate go with --screenshot";
    // --recalc is accepted with --analyze, or with --calculate, which the check above already ties
    // to --screenshot.
    if (o.recalc && o.analyzeSample.empty() && !o.calculate)
        return "--recalc goes with --analyze or --screenshot --calculate";
    const bool analyze = !o.analyzeSample.empty();
    if ((o.json || !o.mass.empty() || !o.limit.empty()) && !analyze)
        return "--json, --mass and --limit go with --analyze";
    if ((!o.interference.empty() || !o.maxBackgroundAge.empty() || !o.releaseDate.empty() || !o.releaseRatio.empty()) &&
        !analyze)
        return "--interference, --max-background-age, --release-date and --release-ratio go with --analyze";
    if ((!o.calibration.empty() || !o.maxCalibrationAge.empty()) && !analyze)
        return "--calibration and --max-calibration-age go with --analyze";
    if (std::string e = checkCalibrationOptions(o); !e.empty())
        return e;
    if ((!o.uSeries.empty() || !o.thSeries.empty()) && o.referenceK40.empty())
        return "--u-series and --th-series go with --make-reference";
    // The container's presence is what counts here, so an empty --container value is still
    // "given".
    if (o.container && o.referenceK40.empty() && o.calibrationBackground.empty())
        return "--container goes with --make-reference or --make-calibration";
    return {};
}

} // namespace

Options parseOptions(const std::vector<std::string>& args)
{
    // Options starts at its defaults (afterMs 300, channels 0), and each option overwrites its own
    // fields.
    Options o;
    // The loop stops at the first error. The ++i after takeOption steps past the option's last
    // value: with {"--measure","60","--output","a.dat"}, i goes 0 to 1 to 2 to 3 to 4 and the loop
    // ends.
    for (std::size_t i = 0; i < args.size() && o.error.empty(); ++i)
        takeOption(args, i, o);
    // Combinations are only checked when every option on its own was understood.
    if (o.error.empty())
        o.error = checkCombinations(o);
    return o;
}

// One string, the help as printed: long because the help is, not the logic.
std::string usageText()
{
    // Adjacent literals join into one string, and registerUsageText()'s lines are spliced in
    // before --version.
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

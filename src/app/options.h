// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command-line options. Started without any, the program behaves exactly as
// the plain window does.

#include <optional>
#include <string>
#include <vector>

namespace detkit {

struct Options {
    bool help = false;
    bool version = false;
    bool simulate = false;    // use the built-in simulated analyser
    bool simulateUsb = false; // ... behind a model of a real FT232R USB link (--simulate=ft232r)
    bool autostart = false;   // open the analyser and press Start once shown
    std::string screenshot;   // save a grab of the main window here and exit
    int afterMs = 300;        // ... this long after the window shows
    // Before the grab, as the operator would: ReadSpec this file, BG File
    // that one, "  Bq. Calic" (--calculate) and "Re Calic" (--recalc).
    std::string screenshotRead;
    std::string screenshotBackground;
    bool calculate = false;
    std::string info;      // describe a spectrum file and exit
    std::string convertIn; // --convert IN OUT: write IN in OUT's format and exit
    std::string convertOut;
    std::string convertTo;      // --to: the format of OUT when its extension does not say
    std::string exportAsciiIn;  // write this spectrum file as text ...
    std::string exportAsciiOut; // ... into this file, and exit
    std::string reportPdfIn;    // the plot report of this spectrum file ...
    std::string reportPdfOut;   // ... as a one-page PDF here, and exit
    // A measurement without a window: preset in seconds as typed, the file it
    // is saved to, and what the set-up dialog would otherwise be given.
    std::string measure;
    std::string output;
    int channels = 0; // 0: the set-up's own (2048)
    std::optional<std::string> comment;
    std::optional<std::string> sampleId;
    // --analyze SAMPLE BACKGROUND: the activity calculation without a window;
    // --recalc adds "Re Calic".
    std::string analyzeSample;
    std::string analyzeBackground;
    bool recalc = false;
    // With --analyze: the JSON object instead of the text, the sample's mass
    // (kg, as typed) and the limit category to judge by.
    bool json = false;
    std::string mass;
    std::string limit;
    // With --analyze: a reference set applied, the background age that warns,
    // and the release (date, Cs-134/Cs-137 ratio) the plausibility check assumes.
    std::string interference;
    std::string maxBackgroundAge;
    std::string releaseDate;
    std::string releaseRatio;
    // --make-reference KCL BACKGROUND OUT [--u-series FILE] [--th-series FILE] [--container NAME].
    std::string referenceK40;
    std::string referenceBackground;
    std::string referenceOut;
    std::string uSeries;
    std::string thSeries;
    std::optional<std::string> container;
    // With --analyze: a container calibration file, and the age that warns.
    std::string calibration;
    std::string maxCalibrationAge;
    // --make-calibration BACKGROUND OUT --container NAME with the references:
    // --cs137 FILE BQ U_REL DATE, --kcl FILE MASS_KG, --cs134 FILE BQ U_REL DATE
    // (values as typed; checked where they are used).
    std::string calibrationBackground;
    std::string calibrationOut;
    std::vector<std::string> cs137;
    std::vector<std::string> kcl;
    std::vector<std::string> cs134;
    std::string error; // set when the command line is not understood
};

Options parseOptions(const std::vector<std::string>& args);
std::string usageText();

} // namespace detkit

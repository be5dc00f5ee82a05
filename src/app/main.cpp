// SPDX-License-Identifier: GPL-3.0-or-later
// detkit: start-up. Command-line options that only print are handled before
// any window exists; otherwise the main window is built and the loop runs.

#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDate>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

#include "analysis/analyze_command.h"
#include "app/calibration_command.h"
#include "app/dava.h"
#include "app/measure.h"
#include "app/options.h"
#include "app/program.h"
#include "app/qt_dialogs.h"
#include "app/qt_options.h"
#include "app/recovery_settings.h"
#include "app/register_run.h"
#include "app/shell.h"
#include "platform/convert.h"

namespace {

// Set by SIGINT or SIGTERM during --measure; a signal handler can reach
// nothing but a flag of static storage.
volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int signal)
{
    interrupted = 1;
    // A second one ends the program at once, as the operator then expects.
    std::signal(signal, SIG_DFL);
}

// --measure: no window, but the handlers still redraw the plot, whose text
// needs a GUI application; the offscreen platform needs no display.
int measure(char** argv, const detkit::Options& options)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The outcome is one line of its own; QT_LOGGING_RULES still shows the log.
    QLoggingCategory::setFilterRules("*.warning=false");
    // Without Qt's options: a -platform given for the window must not bring one up here.
    int argc = 1;
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    return detkit::measureCommand(options, &interrupted);
}

// --report-pdf: no window, but the page's text needs a GUI application.
int reportPdfCommand(char** argv, const detkit::Options& options)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Its one line on stderr says why; Qt's start-up notes would only add to it.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    int argc = 1; // without Qt's options, as for --measure
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return detkit::reportPdf(options.reportPdfIn, options.reportPdfOut);
}

// --analyze's options as the analysis takes them, handed to `run`; a mass
// that is not a number is refused here with the same one line.
template <typename Run> detkit::CommandOutput analyzeRequestOf(const detkit::Options& options, const Run& run)
{
    detkit::AnalyzeRequest r;
    r.sample = options.analyzeSample;
    r.background = options.analyzeBackground;
    r.recalc = options.recalc;
    r.json = options.json;
    if (!options.mass.empty()) {
        try {
            r.massKg = static_cast<float>(detkit::StrToFloat(options.mass));
        } catch (const detkit::ConversionError&) {
            return {1, {}, "detkit: --mass needs the sample's mass in kg, not '" + options.mass + "'\n"};
        }
    }
    r.limitCategory = options.limit;
    r.interference = options.interference;
    r.calibration = options.calibration;
    r.calibrationFolder = detkit::calibrationFolder();
    if (!options.maxCalibrationAge.empty()) {
        const std::optional<int> days = detkit::calibrationAgeDays(options.maxCalibrationAge);
        if (!days)
            return {1,
                    {},
                    "detkit: --max-calibration-age needs a whole number of days, not '" + options.maxCalibrationAge +
                        "'\n"};
        r.maxCalibrationAgeDays = *days;
    }
    if (!options.maxBackgroundAge.empty()) {
        try {
            r.quality.maxBackgroundAgeDays = detkit::StrToInt(options.maxBackgroundAge);
        } catch (const detkit::ConversionError&) {
            r.quality.maxBackgroundAgeDays = -1;
        }
        if (r.quality.maxBackgroundAgeDays < 0)
            return {1,
                    {},
                    "detkit: --max-background-age needs a whole number of days, not '" + options.maxBackgroundAge +
                        "'\n"};
    }
    if (!options.releaseDate.empty())
        r.quality.releaseDate = options.releaseDate;
    if (!options.releaseRatio.empty()) {
        try {
            r.quality.releaseRatio = detkit::StrToFloat(options.releaseRatio);
        } catch (const detkit::ConversionError&) {
            r.quality.releaseRatio = -1;
        }
    }
    if (!detkit::validRelease(r.quality.releaseDate, r.quality.releaseRatio))
        return {1, {}, "detkit: --release-date needs a date YYYY-MM-DD and --release-ratio a number above 0\n"};
    return run(r);
}

// --analyze: the window's handlers redraw the plot, whose text needs a GUI
// application; the offscreen platform needs no display.
int analyze(char** argv, const detkit::Options& options, const detkit::RegisterOptions& record)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules("*.warning=false");
    int argc = 1; // without Qt's options, as for --measure
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (!record.record)
        return detkit::printCommandOutput(analyzeRequestOf(options, detkit::analyzeCommand));
    const detkit::ChosenRegister where = detkit::registerOfSettings(record.url);
    if (!where.error.empty())
        return detkit::printCommandOutput({2, {}, "detkit: " + where.error + "\n"});
    return detkit::printCommandOutput(analyzeRequestOf(
        options, [&](const detkit::AnalyzeRequest& r) { return detkit::analyzeAndRecordCommand(r, where); }));
}

// The window, until it closes. QApplication keeps a reference to `argc`:
// both live until it is gone.
int runWindow(int argc, char** argv, const detkit::Options& options)
{
    using namespace detkit;
    QApplication app(argc, argv);
    // Qt takes the C locale from the environment; numbers on screen, in the
    // analyser's commands and in typed fields always use '.', whatever it says.
    std::setlocale(LC_NUMERIC, "C");
    int code = 0;
    try {
        QSettings settings(kSettingsOrganization, kSettingsApplication);
        Program program(options, loadRecoverySettings(settings));
        program.window().show();
        program.afterShow();
        code = app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, kProgramName, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, kProgramName, QString());
    }
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace detkit;
    // Past a file-size limit a write must fail with EFBIG and be reported like
    // a full disk, not end the program in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);
    // Qt's own options go to QApplication, which takes them out of argv itself.
    std::vector<std::string> args = splitQtOptions(std::vector<std::string>(argv + 1, argv + argc)).ours;
    const RegisterOptions registerOptions = takeRegisterOptions(args);
    Options options = parseOptions(args);
    if (!registerOptions.error.empty())
        options.error = registerOptions.error;
    if (!options.error.empty()) {
        std::fprintf(stderr, "detkit: %s\n%s", options.error.c_str(), usageText().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", kProgramName, DETKIT_VERSION);
        return 0;
    }
    if (!options.info.empty())
        return printSpectrumInfo(options.info);
    if (!options.convertIn.empty()) {
        // Its one line on stderr says why; the file log would only repeat it.
        QLoggingCategory::setFilterRules(QStringLiteral("detkit.files.warning=false"));
        return convertSpectrumFile(options.convertIn, options.convertOut, options.convertTo);
    }
    if (!options.exportAsciiIn.empty()) {
        // Its one line on stderr says why; the file log would only repeat it.
        QLoggingCategory::setFilterRules(QStringLiteral("detkit.files.warning=false"));
        return exportAscii(options.exportAsciiIn, options.exportAsciiOut);
    }
    if (!options.reportPdfIn.empty())
        return reportPdfCommand(argv, options);
    if (!options.measure.empty())
        return measure(argv, options);
    if (registerOptions.list || !registerOptions.exportTo.empty() || !registerOptions.batch.empty())
        return runRegisterCommand(argv, registerOptions);
    if (!options.analyzeSample.empty())
        return analyze(argv, options, registerOptions);
    if (!options.referenceK40.empty()) {
        // Its one line on stderr says why; the file log would only repeat it.
        QLoggingCategory::setFilterRules(QStringLiteral("detkit.files.warning=false"));
        return detkit::printCommandOutput(
            detkit::makeReferenceCommand({options.referenceK40, options.referenceBackground, options.uSeries,
                                          options.referenceOut, options.container.value_or(""), options.thSeries}));
    }

    if (!options.calibrationBackground.empty()) {
        QLoggingCategory::setFilterRules(QStringLiteral("detkit.files.warning=false"));
        const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
        return detkit::printCommandOutput(detkit::makeCalibrationFromOptions(options, today));
    }

    return runWindow(argc, argv, options);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"

#include <cstdio>

#include <QApplication>
#include <QSettings>
#include <QTimer>

#include "acquisition/acquisition_control.h"
#include "acquisition/analyser_view.h"
#include "acquisition/mca_setup_click.h"
#include "analysis/bq_calic.h"
#include "analysis/calic_menu.h"
#include "analysis/corrected_details.h"
#include "analysis/energy_calibration.h"
#include "analysis/fwhm.h"
#include "analysis/re_calic.h"
#include "analysis/result_marks.h"
#include "app/analyser_driver.h"
#include "app/calibration_command.h"
#include "app/calibration_dialog.h"
#include "app/interference_dialog.h"
#include "app/link_thread.h"
#include "app/paint_box_widget.h"
#include "app/register_window.h"
#include "app/result_details_window.h"
#include "app/screenshot_file.h"
#include "app/screenshot_steps.h"
#include "app/shell.h"
#include "app/simulated_sample_menu.h"
#include "device/clock_sync.h"
#include "device/link.h"
#include "display/plot.h"
#include "display/roi.h"
#include "display/vertical_scale.h"
#include "display/x_axis.h"
#include "formats/spectrum_commands.h"
#include "formats/spectrum_file.h"
#include "formats/spectrum_info.h"
#include "report/print_handlers.h"
#include "report/report_command.h"
#include "scan/scan_control.h"
#include "scan/scan_setup_click.h"
#include "spectra/ascii_export.h"
#include "spectra/close_query.h"
#include "spectra/file_handlers.h"
#include "spectra/format_handlers.h"
#include "spectra/memory_view.h"
#include "spectra/recovery_keeper.h"
#include "spectra/snapshot_overlay.h"

namespace detkit {

Program::Program(const Options& options, const RecoverySettings& recovery)
    : options_(options), state_(std::make_unique<SharedState>())
{
    state_->io.clock = &clock_;
    AnalyserLink link = makeAnalyserLink(options, clock_);
    analyser_ = std::move(link.analyser);
    simulator_ = link.simulator;
    driver_ = std::move(link.driver);
    ownedDriver_ = std::make_unique<OwnedDriver>(*driver_);
    state_->io.driver = ownedDriver_.get();
    window_ = std::make_unique<TForm1>(*state_, form_);
    dialogs_ = std::make_unique<QtDialogs>(window_.get());
    state_->io.dialogs = dialogs_.get();
    // A screenshot is no measurement of the operator's: it neither asks nor writes.
    if (!recovery.folder.empty() && options.screenshot.empty())
        recovery_ = std::make_unique<RecoveryKeeper>(recovery.filePath(),
                                                     std::int64_t{recovery.autosaveMinutes} * 60 * 1000, clock_);
    linkThread_ = startLinkThread(*window_, *ownedDriver_);
    link_ = std::make_unique<LinkSession>(*state_, form_, *linkThread_,
                                          [w = window_.get()](const std::function<void()>& part) { w->run(part); });
    wireHandlers();
    wireViewHandlers();
    // The program starts on the logarithmic scale with the ramp on display.
    BuildLogBackground(*state_);
}

Program::~Program()
{
    // Gone while the main window is whole: a field of it that loses the focus
    // as it closes may still hand its text to the main window's handlers.
    delete details_;
    // The exchange in flight ends; commands still queued are dropped, and
    // nothing comes back to the window after this.
    linkThread_.reset();
}

// The controls whose commands go out on the link, in turn with the ticks.
void Program::wireAnalyserControls()
{
    SharedState& s = *state_;
    Form& f = form_;
    TForm1& w = *window_;
    LinkSession& link = *link_;
    w.onClick("McaOpen", [&link] { link.submit(McaOpenRequest); });
    // The set-up dialog runs at once; what it confirmed goes out after the read in flight.
    w.onClick("Button10", [&s, &link] {
        if (AskMcaSetUp(s))
            link.submit(McaSetUpRequest);
    });
    w.onClick("McaStart", [this, &link] { link.submit(McaStartRequest, [this] { recoveryAfterTick(); }); });
    w.onClick("McaStop", [this, &link] { link.stop([this] { recoveryAfterTick(); }); });
    w.onClick("McaClear", [this, &link] { link.submit(McaClearRequest, [this] { recoveryAfterSaveOrClear(); }); });
    // The recovery file looks at the state once the tick has taken its read.
    w.setTimer1Handler([&link] { link.tick(); });
    link.setAfterTick([this] { recoveryAfterTick(); });
    w.setCloseQuery([this, &s, &f] {
        const bool unsaved = HoldsUnsavedMeasurement(s);
        const bool closes = FormCloseQuery(s, f);
        // Saved, or let go with Discard: a crash could not lose it now.
        if (closes && unsaved && recovery_)
            recovery_->discard();
        return closes;
    });
    w.onClick("ClockSYNC1", [&link] { link.submit(ClockSYNC1Request); });
    w.onClick("LogDisp", [&link] { link.submit(LogDispRequest); });
    w.onClick("AutoVfs", [&link] { link.submit(AutoVfsRequest); });
    w.onClick("UpDown1Up", [&link] {
        link.submit([](SharedState& ls, Form& lf) { return UpDown1Request(ls, lf, UpDownButton::btNext); });
    });
    w.onClick("UpDown1Down", [&link] {
        link.submit([](SharedState& ls, Form& lf) { return UpDown1Request(ls, lf, UpDownButton::btPrev); });
    });
}

void Program::wireHandlers()
{
    SharedState& s = *state_;
    Form& f = form_;
    TForm1& w = *window_;
    LinkSession& link = *link_;
    wireAnalyserControls();
    w.onClick("Read1", [&s, &f] { Read1Click(s, f); });
    w.onClick("Write1", [this, &s, &f] {
        Write1Click(s, f);
        recoveryAfterSaveOrClear();
    });
    w.onClick("Import1", [&s, &f] { Import1Click(s, f); });
    w.onClick("ExportAs1", [&s, &f] { ExportAs1Click(s, f); });
    w.onClick("SaveSpec", [this, &s, &f] {
        SaveSpecClick(s, f);
        recoveryAfterSaveOrClear();
    });
    w.onClick("ReadSpec", [&s, &f] { ReadSpecClick(s, f); });
    w.onClick("Mem1Spec", [&s, &f] { Mem1SpecClick(s, f); });
    w.onClick("Mem2Spec", [&s, &f] { Mem2SpecClick(s, f); });
    w.onClick("Mem3Spec", [&s, &f] { Mem3SpecClick(s, f); });
    w.onClick("McaMem", [&link] { link.submit(McaMemRequest); });
    w.onClick("OverLapON", [&s, &f] { OverLapONClick(s, f); });
    w.onClick("Write2", [&s, &f] { Write2Click(s, f); });
    w.onClick("VireStart", [&link] { link.submit(VireStartRequest); });
    w.onClick("VireStop", [&link] { link.submit(VireStopRequest); });
    w.onClick("VireClear", [&link] { link.submit(VireClearRequest); });
    w.onClick("Button7", [&s, &link] {
        if (AskScanSetUp(s))
            link.submit(ScanSetUpRequest);
    });
    wireAnalysis();
    wirePrintButtons();
    if (simulator_ != nullptr)
        addSimulatedSampleMenu(w, s, link, *simulator_);
    details_ = new ResultDetailsWindow(s, &w);
    wireResultDetails(w, *details_, s, f);
    // The block marks its rows by the limits the details window is set to.
    s.io.resultMarks = [this](const SharedState& st) { return resultMarks(st, details_->settings()); };
    wireRegisterWindow(w, *new RegisterWindow(&w)); // the main window owns it
    // A paint request of the window system runs the full redraw.
    w.paintBox()->setPaintHandler(
        [&w, &s, &f] { w.run([&s, &f] { PaintBox1Paint(s, f); }, TForm1::Refresh::labelsOnly); });
}

void Program::recoveryAfterTick()
{
    if (recovery_)
        recovery_->afterTick(*state_);
}

void Program::recoveryAfterSaveOrClear()
{
    if (recovery_)
        recovery_->afterSaveOrClear(*state_);
}

namespace {

// The report's lines for the figures corrected with the stored set of the
// sample's container, when a calculation is shown and there is such a set.
std::vector<std::string> correctedReportLines(const SharedState& s)
{
    if (s.ResultsShown != 1)
        return {};
    const std::optional<InterferenceReference> reference =
        storedInterferenceReference(interferenceFolder(), s.SampleContainer);
    if (!reference)
        return {};
    const ResultDetails details = resultDetails(s, {});
    const QSettings settings(kSettingsOrganization, kSettingsApplication);
    return reportResultLines(details, correctedDetails(s, details, reference, qualitySettingsFrom(settings)));
}

// The report's lines for the quality warnings of the analysis shown, with or
// without a stored set.
std::vector<std::string> warningReportLines(const SharedState& s)
{
    const QSettings settings(kSettingsOrganization, kSettingsApplication);
    return reportWarningLines(s, storedInterferenceReference(interferenceFolder(), s.SampleContainer),
                              qualitySettingsFrom(settings));
}

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The calculation takes the stored calibration of the sample's container, or
// the factory coefficients; a damaged calibration file is said in Edit1.
template <typename Calculate> void calculateWithCalibration(SharedState& s, Form& f, Calculate calculate)
{
    const QSettings settings(kSettingsOrganization, kSettingsApplication);
    const std::string refused = useStoredCalibration(s, calibrationFolder(), calibrationAgeFrom(settings));
    calculate();
    if (!refused.empty() && s.ResultsShown == 1)
        f.Edit1.text = "Calibration refused, factory coefficients used: " + refused;
}

// The report names the calibration the figures come from.
std::vector<std::string> reportLinesWithCalibration(const SharedState& s)
{
    std::vector<std::string> lines = correctedReportLines(s);
    CalibrationInUse named = s.Calibration; // container and date; the path would not fit the page
    named.file.clear();
    if (s.ResultsShown == 1)
        lines.push_back("Calibration: " + calibrationLabel(named));
    return lines;
}

} // namespace

void Program::wireAnalysis()
{
    SharedState& s = *state_;
    Form& f = form_;
    TForm1& w = *window_;
    w.onClick("DataSmooth1", [&s, &f] { DataSmmth(s, f); });
    w.onClick("PeakFind1", [&s, &f] { PeakFund(s, f); });
    w.onClick("BGSubtruct1", [&s, &f] { BGSubtruct1Click(s, f); });
    w.onClick("DataComp1", [&s, &f] { DataComp1Click(s, f); });
    w.onClick("BqCalic1", [&s, &f] { calculateWithCalibration(s, f, [&] { BqCalic1Click(s, f); }); });
    w.onClick("BGfile", [&s, &f] { BGfileClick(s, f); });
    w.onClick("BqCalic", [&s, &f] { calculateWithCalibration(s, f, [&] { BqCalicClick(s, f); }); });
    w.onClick("ExpertMode", [&s, &f] { ExpertModeClick(s, f); });
    w.onClick("Interference1", [this, &s, &w] {
        QSettings settings(kSettingsOrganization, kSettingsApplication);
        InterferenceDialog dialog(&w, *s.io.dialogs, interferenceFolder(), settings);
        dialog.exec();
        if (details_)
            details_->setQualitySettings(qualitySettingsFrom(settings)); // changed in the dialog, perhaps
    });
    w.onClick("Calibration1", [&s, &w] {
        QSettings settings(kSettingsOrganization, kSettingsApplication);
        CalibrationDialog dialog(&w, *s.io.dialogs, calibrationFolder(), interferenceFolder(), settings);
        dialog.exec();
    });
}

void Program::wirePrintButtons()
{
    SharedState& s = *state_;
    Form& f = form_;
    TForm1& w = *window_;
    w.onClick("PlotLpt", [this, &s, &f] {
        PlotLptClick(s, f, printer_, joined(reportLinesWithCalibration(s), warningReportLines(s)));
    });
    // The picture is taken with the plot black on white; the grab repaints the
    // paint box from the surfaces as they are then.
    w.onClick("PrintSpec", [this, &s, &f, &w] { PrintSpecClick(s, f, printer_, [&w] { return w.grabClient(); }); });
}

namespace {

MouseButton mouseButtonOf(int qtButton)
{
    switch (qtButton) {
    case Qt::LeftButton:
        return MouseButton::mbLeft;
    case Qt::RightButton:
        return MouseButton::mbRight;
    default:
        return MouseButton::mbMiddle;
    }
}

} // namespace

void Program::wireViewHandlers()
{
    SharedState& s = *state_;
    Form& f = form_;
    TForm1& w = *window_;
    LinkSession& link = *link_;
    w.onClick("Expand", [&link] { link.submit(ExpandRequest); });
    w.onClick("Compres", [&link] { link.submit(CompresRequest); });
    w.onClick("SnapPeak", [&link] { link.submit(SnapPeakRequest); });
    w.onScroll([&link](ScrollCode code, int& position) {
        // The bar's position is the caller's only while the scroll runs at once.
        const bool now = link.queue().idle();
        link.submit([code, at = now ? &position : nullptr, later = position](SharedState& ls, Form& lf) mutable {
            return ScrollBar1ScrollRequest(ls, lf, code, at != nullptr ? *at : later);
        });
    });
    // A press on the plot and one on the window's free area place the cursor alike.
    const auto press = [&w, &link](int button, int x, int y) {
        w.run([&link, button, x, y] {
            link.submit([button, x, y](SharedState& ls, Form& lf) {
                return PaintBox1MouseDownRequest(ls, lf, mouseButtonOf(button), x, y);
            });
        });
    };
    QObject::connect(&w, &TForm1::paintBoxMouseDown, &w, press);
    QObject::connect(&w, &TForm1::formMouseDown, &w, press);

    w.onChange("ROINoSelect", [&s, &f] { ROINoSelectChange(s, f); });
    w.onClick("ROIOnCheck", [&s, &f] { ROIOnCheckClick(s, f); });
    w.onClick("ROILowCh", [&s, &f] { ROILowChClick(s, f); });
    w.onClick("ROIHighCh", [&s, &f] { ROIHighChClick(s, f); });
    w.onChange("EditROILow", [&s, &f] { EditROILowChange(s, f); });
    w.onChange("EditROIHigh", [&s, &f] { EditROIHighChange(s, f); });

    w.onClick("LengCh", [&s, &f] { LengChClick(s, f); });
    w.onClick("HengCh", [&s, &f] { HengChClick(s, f); });
    w.onClick("EngCalib", [&s, &f] { EngCalibClick(s, f); });
    w.onChange("LowCh", [&s, &f] { LowChChange(s, f); });
    w.onChange("HiCh", [&s, &f] { HiChChange(s, f); });
    w.onClick("FWHM", [&s, &f] { FWHMClick(s, f); });
}

void Program::afterShow()
{
    // The first picture drawn whole, readout, cursor mark and its count:
    // the recovery offer below is a handler, after which the window shows
    // the picture as composed, which had none of them yet.
    window_->run([this] { PaintBox1Paint(*state_, form_); });
    if (recovery_)
        window_->run([this] { recovery_->offerRecovery(*state_, form_); });
    if (options_.autostart) {
        // As an operator would: OpenMCA, then Start.
        window_->run([this] {
            link_->submit(McaOpenRequest);
            link_->submit(McaStartRequest);
        });
    }
    if (!options_.screenshot.empty()) {
        runScreenshotSteps(*window_, *state_, *dialogs_, options_);
        QTimer::singleShot(options_.afterMs, window_.get(), [this] {
            const ReplaceResult saved = savePngFile(window_->grabClient(), options_.screenshot);
            if (!saved.ok)
                std::fprintf(stderr, "detkit: cannot write %s: %s\n", options_.screenshot.c_str(),
                             saved.reason.c_str());
            QApplication::exit(saved.ok ? 0 : 1);
        });
    }
}

int printSpectrumInfo(const std::string& path)
{
    // The same readers as the window's, so --info accepts exactly what a read or an import accepts.
    return printCommandOutput(spectrumInfoCommand(path));
}

int convertSpectrumFile(const std::string& in, const std::string& out, const std::string& to)
{
    std::optional<SpectrumFormat> format;
    if (!to.empty() && !(format = formatNamed(to))) {
        std::fprintf(stderr, "detkit: --to takes dat, n42, spe, csv or resultdata, not '%s'\n", to.c_str());
        return 2;
    }
    return printCommandOutput(convertCommand(in, out, format));
}

int printCommandOutput(const CommandOutput& o)
{
    std::fputs(o.out.c_str(), stdout);
    std::fputs(o.err.c_str(), stderr);
    return o.exitCode;
}

int exportAscii(const std::string& in, const std::string& out)
{
    const AsciiExportResult r = exportSpectrumFileAsAscii(in, out);
    if (!r.ok)
        std::fprintf(stderr, "detkit: %s\n", r.reason.c_str());
    return r.ok ? 0 : 1;
}

int reportPdf(const std::string& in, const std::string& out)
{
    const SystemClock clock;
    const ReportPdfResult r = writeReportPdf(in, out, clock);
    if (!r.ok)
        std::fprintf(stderr, "detkit: %s\n", r.reason.c_str());
    return r.ok ? 0 : 1;
}

} // namespace detkit

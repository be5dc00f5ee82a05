#include "app/program.h"

#include <cstdio>

#include <QApplication>
#include <QSettings>
#include <QTimer>

#include "analysis/bq_calic.h"
#include "analysis/calic_menu.h"
#include "analysis/corrected_details.h"
#include "analysis/re_calic.h"
#include "app/analyser_driver.h"
#include "app/interference_dialog.h"
#include "app/paint_box_widget.h"
#include "app/result_details_window.h"
#include "app/shell.h"
#include "acquisition/acquisition_control.h"
#include "acquisition/mca_setup_click.h"
#include "device/clock_sync.h"
#include "device/link.h"
#include "analysis/energy_calibration.h"
#include "analysis/fwhm.h"
#include "display/plot.h"
#include "display/roi.h"
#include "display/x_axis.h"
#include "display/vertical_scale.h"
#include "formats/format_handlers.h"
#include "formats/spectrum_commands.h"
#include "report/print_handlers.h"
#include "report/report_command.h"
#include "scan/scan_control.h"
#include "scan/scan_setup_click.h"
#include "spectra/ascii_export.h"
#include "spectra/close_query.h"
#include "spectra/file_handlers.h"
#include "spectra/memory_view.h"
#include "spectra/recovery_keeper.h"
#include "spectra/snapshot_overlay.h"
#include "spectra/spectrum_file.h"
#include "spectra/spectrum_info.h"

namespace detkit {

Program::Program(const Options& options, const RecoverySettings& recovery)
    : options_(options), state_(std::make_unique<SharedState>())
{
    state_->io.clock = &clock_;
    AnalyserLink link = makeAnalyserLink(options, clock_);
    analyser_ = std::move(link.analyser);
    driver_ = std::move(link.driver);
    state_->io.driver = driver_.get();
    window_ = std::make_unique<TForm1>(*state_, form_);
    dialogs_ = std::make_unique<QtDialogs>(window_.get());
    state_->io.dialogs = dialogs_.get();
    // A screenshot is no measurement of the operator's: it neither asks nor writes.
    if (!recovery.folder.empty() && options.screenshot.empty())
        recovery_ = std::make_unique<RecoveryKeeper>(recovery.filePath(),
                                                      std::int64_t{recovery.autosaveMinutes} * 60 * 1000, clock_);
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
}

void Program::wireHandlers()
{
    SharedState& s = *state_;
    Form& f = form_;
    TForm1& w = *window_;
    w.onClick("McaOpen", [&s, &f] { McaOpenClick(s, f); });
    w.onClick("Button10", [&s, &f] { Button10Click(s, f); });
    w.onClick("McaStart", [this, &s, &f] { McaStartClick(s, f); recoveryAfterTick(); });
    w.onClick("McaStop", [this, &s, &f] { McaStopClick(s, f); recoveryAfterTick(); });
    w.onClick("McaClear", [this, &s, &f] { McaClearClick(s, f); recoveryAfterSaveOrClear(); });
    // The recovery file looks at the state once the tick has taken its read.
    w.setTimer1Handler([this, &s, &f] { Timer1Timer(s, f); recoveryAfterTick(); });
    w.setCloseQuery([this, &s, &f] {
        const bool unsaved = HoldsUnsavedMeasurement(s);
        const bool closes = FormCloseQuery(s, f);
        // Saved, or let go with Discard: a crash could not lose it now.
        if (closes && unsaved && recovery_)
            recovery_->discard();
        return closes;
    });
    w.onClick("ClockSYNC1", [&s, &f] { ClockSYNC1Click(s, f); });
    w.onClick("LogDisp", [&s, &f] { LogDispClick(s, f); });
    w.onClick("AutoVfs", [&s, &f] { AutoVfsClick(s, f); });
    w.onClick("UpDown1Up", [&s, &f] { UpDown1Click(s, f, UpDownButton::btNext); });
    w.onClick("UpDown1Down", [&s, &f] { UpDown1Click(s, f, UpDownButton::btPrev); });
    w.onClick("Read1", [&s, &f] { Read1Click(s, f); });
    w.onClick("Write1", [this, &s, &f] { Write1Click(s, f); recoveryAfterSaveOrClear(); });
    w.onClick("Import1", [&s, &f] { Import1Click(s, f); });
    w.onClick("ExportAs1", [&s, &f] { ExportAs1Click(s, f); });
    w.onClick("SaveSpec", [this, &s, &f] { SaveSpecClick(s, f); recoveryAfterSaveOrClear(); });
    w.onClick("ReadSpec", [&s, &f] { ReadSpecClick(s, f); });
    w.onClick("Mem1Spec", [&s, &f] { Mem1SpecClick(s, f); });
    w.onClick("Mem2Spec", [&s, &f] { Mem2SpecClick(s, f); });
    w.onClick("Mem3Spec", [&s, &f] { Mem3SpecClick(s, f); });
    w.onClick("McaMem", [&s, &f] { McaMemClick(s, f); });
    w.onClick("OverLapON", [&s, &f] { OverLapONClick(s, f); });
    w.onClick("Write2", [&s, &f] { Write2Click(s, f); });
    w.onClick("VireStart", [&s, &f] { VireStartClick(s, f); });
    w.onClick("VireStop", [&s, &f] { VireStopClick(s, f); });
    w.onClick("VireClear", [&s, &f] { VireClearClick(s, f); });
    w.onClick("Button7", [&s, &f] { Button7Click(s, f); });
    wireAnalysis();
    wirePrintButtons();
    details_ = new ResultDetailsWindow(s, &w);
    wireResultDetails(w, *details_, s, f);
    // A paint request of the window system runs the full redraw.
    w.paintBox()->setPaintHandler([&w, &s, &f] { w.run([&s, &f] { PaintBox1Paint(s, f); }, TForm1::Refresh::labelsOnly); });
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
    w.onClick("BqCalic1", [&s, &f] { BqCalic1Click(s, f); });
    w.onClick("BGfile", [&s, &f] { BGfileClick(s, f); });
    w.onClick("BqCalic", [&s, &f] { BqCalicClick(s, f); });
    w.onClick("ExpertMode", [&s, &f] { ExpertModeClick(s, f); });
    w.onClick("Interference1", [&s, &w] {
        QSettings settings(kSettingsOrganization, kSettingsApplication);
        InterferenceDialog dialog(&w, *s.io.dialogs, interferenceFolder(), settings);
        dialog.exec();
    });
}

void Program::wirePrintButtons()
{
    SharedState& s = *state_;
    Form& f = form_;
    TForm1& w = *window_;
    w.onClick("PlotLpt", [this, &s, &f] { PlotLptClick(s, f, printer_, correctedReportLines(s)); });
    // The picture is taken with the plot black on white; the grab repaints the
    // paint box from the surfaces as they are then.
    w.onClick("PrintSpec", [this, &s, &f, &w] { PrintSpecClick(s, f, printer_, [&w] { return w.grabClient(); }); });
}

namespace {

MouseButton mouseButtonOf(int qtButton)
{
    switch (qtButton) {
    case Qt::LeftButton: return MouseButton::mbLeft;
    case Qt::RightButton: return MouseButton::mbRight;
    default: return MouseButton::mbMiddle;
    }
}

}  // namespace

void Program::wireViewHandlers()
{
    SharedState& s = *state_;
    Form& f = form_;
    TForm1& w = *window_;
    w.onClick("Expand", [&s, &f] { ExpandClick(s, f); });
    w.onClick("Compres", [&s, &f] { CompresClick(s, f); });
    w.onClick("SnapPeak", [&s, &f] { SnapPeakClick(s, f); });
    w.onScroll([&s, &f](ScrollCode code, int& position) { ScrollBar1Scroll(s, f, code, position); });
    // A press on the plot and one on the window's free area place the cursor alike.
    const auto press = [&w, &s, &f](int button, int x, int y) {
        w.run([&s, &f, button, x, y] { PaintBox1MouseDown(s, f, mouseButtonOf(button), x, y); });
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
    if (recovery_)
        window_->run([this] { recovery_->offerRecovery(*state_, form_); });
    if (options_.autostart) {
        // As an operator would: OpenMCA, then Start.
        window_->run([this] {
            McaOpenClick(*state_, form_);
            McaStartClick(*state_, form_);
        });
    }
    if (!options_.screenshot.empty()) {
        QTimer::singleShot(options_.afterMs, window_.get(), [this] {
            const bool saved = window_->grabClient().save(QString::fromStdString(options_.screenshot));
            if (!saved)
                std::fprintf(stderr, "detkit: cannot write %s\n", options_.screenshot.c_str());
            QApplication::exit(saved ? 0 : 1);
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

}  // namespace detkit

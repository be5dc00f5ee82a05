// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The running program: shared state, form model, clock, analyser driver,
// dialogs and the main window, wired together in one place.

#include <memory>

#include "acquisition/link_session.h"
#include "app/dava.h"
#include "app/options.h"
#include "app/qt_dialogs.h"
#include "app/qt_printing.h"
#include "app/recovery_settings.h"
#include "device/owned_driver.h"
#include "device/usb_serial_driver.h"
#include "platform/clock.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

class SimulatedAnalyser;
class ResultDetailsWindow;

class Program {
  public:
    // `recovery`: where the recovery file lives (none when its folder is
    // empty, and never for --screenshot) and how often it is written.
    explicit Program(const Options& options, const RecoverySettings& recovery = {});
    ~Program();

    TForm1& window() { return *window_; }
    // Runs what the options ask for once the window is on screen.
    void afterShow();

  private:
    void wireHandlers();
    void wireAnalyserControls();
    void wireAnalysis();
    void wirePrintButtons();
    // Window, cursor, regions, calibration and FWHM controls.
    void wireViewHandlers();
    // The recovery file follows the acquisition, the saves and the Clears.
    void recoveryAfterTick();
    void recoveryAfterSaveOrClear();

    Options options_;
    SystemClock clock_;
    std::unique_ptr<SimulatedAnalyser> analyser_; // behind the USB link model, when simulating one
    std::unique_ptr<UsbSerialDriver> driver_;
    // What the handlers get: the driver, answering the link thread only.
    std::unique_ptr<OwnedDriver> ownedDriver_;
    SimulatedAnalyser* simulator_ = nullptr; // analyser_ or driver_ when simulating
    std::unique_ptr<SharedState> state_;
    Form form_;
    std::unique_ptr<TForm1> window_;
    std::unique_ptr<QtDialogs> dialogs_;
    ResultDetailsWindow* details_ = nullptr; // owned by the main window
    QtPrintService printer_;
    std::unique_ptr<RecoveryKeeper> recovery_;
    std::unique_ptr<LinkSession> link_;
    // Last: the first to go, waiting only for the exchange in flight.
    std::unique_ptr<ThreadLinkExecutor> linkThread_;
};

// `detkit --info FILE`: prints the file's header and total count, or one
// line saying why it is refused; returns the process exit code. Every
// readable format (.dat, .n42/.xml, .spe, .csv).
int printSpectrumInfo(const std::string& path);

// `detkit --convert IN OUT [--to FORMAT]`: see convertCommand.
int convertSpectrumFile(const std::string& in, const std::string& out, const std::string& to);

struct CommandOutput;
// Prints a command's output to stdout and stderr; returns its exit code.
int printCommandOutput(const CommandOutput& o);

// `detkit --export-ascii FILE.dat OUT.txt`: the menu's ASCII export of a
// spectrum file. Silent on success (0); one line on stderr and 1 otherwise.
int exportAscii(const std::string& in, const std::string& out);

// `detkit --report-pdf FILE.dat OUT.pdf`: the "Plot" report of a spectrum file
// as one A4 page of PDF. Silent on success (0); one line on stderr and 1 otherwise.
int reportPdf(const std::string& in, const std::string& out);

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What --screenshot does before its grab: the sample read as "ReadSpec"
// reads it, the background chosen as "BG File" chooses it, "  Bq. Calic" and
// "Re Calic" pressed, all through the window's own buttons. The file dialogs
// those buttons open are answered with the files named; any other file
// dialog is cancelled, so a screenshot never waits for an operator.

#include <deque>
#include <string>

#include "app/options.h"
#include "state/dialogs.h"

namespace detkit {

class TForm1;
struct SharedState;

// The open dialogs answer with `answers` in turn, then as cancelled; save
// dialogs are cancelled; the rest is `inner`'s.
class AnsweringDialogs final : public Dialogs {
  public:
    AnsweringDialogs(Dialogs& inner, std::deque<std::string> answers) : inner_(inner), answers_(std::move(answers)) {}
    std::optional<std::string> openFileName(const FileDialogOptions& options) override;
    std::optional<std::string> saveFileName(const FileDialogOptions&) override { return std::nullopt; }
    void showAbout() override { inner_.showAbout(); }
    bool runMcaSetUp(McaSettings& settings) override { return inner_.runMcaSetUp(settings); }
    bool runScanSetUp(ScanSettings& settings) override { return inner_.runScanSetUp(settings); }
    CloseAnswer askSaveBeforeClose() override { return CloseAnswer::cancel; }
    bool askRecoverMeasurement(const std::string&) override { return false; }

  private:
    Dialogs& inner_;
    std::deque<std::string> answers_;
};

// Presses ReadSpec (with --read), BG File (--background), "  Bq. Calic"
// (--calculate) and "Re Calic" (--recalc), in that order, in `w` over `s`,
// with `dialogs` behind the answered file dialogs. A step that is refused
// says why in the status field, as it does for the operator.
void runScreenshotSteps(TForm1& w, SharedState& s, Dialogs& dialogs, const Options& o);

} // namespace detkit

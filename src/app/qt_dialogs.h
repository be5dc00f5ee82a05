// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real modal dialogs behind the Dialogs interface. The file dialogs
// remember their folders between runs.

#include "state/dialogs.h"

class QWidget;

namespace detkit {

class TMcaAbout;

// Where QSettings keeps what the dialogs remember (~/.config/detkit/detkit.conf).
inline constexpr const char* kSettingsOrganization = "detkit";
inline constexpr const char* kSettingsApplication = "detkit";

class QtDialogs final : public Dialogs {
  public:
    explicit QtDialogs(QWidget* owner);
    ~QtDialogs() override;

    std::optional<std::string> openFileName(const FileDialogOptions& options) override;
    std::optional<std::string> saveFileName(const FileDialogOptions& options) override;
    std::optional<SaveChoice> saveFileChoice(const FileDialogOptions& options) override;
    void showAbout() override;
    bool runMcaSetUp(McaSettings& settings) override;
    bool runScanSetUp(ScanSettings& settings) override;
    CloseAnswer askSaveBeforeClose() override;
    bool askRecoverMeasurement(const std::string& when) override;

    // "spectrum(*.dat)|*.dat" -> "spectrum(*.dat)" as a Qt name filter.
    static std::string qtNameFilter(const std::string& filter);

  private:
    QWidget* owner_;
    TMcaAbout* about_; // created once at start, shown modally on demand
};

} // namespace detkit

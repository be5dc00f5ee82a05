// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every modal dialog a handler opens goes through this interface: the window
// gives the real Qt dialogs, tests script the operator's answers.

#include <optional>
#include <string>
#include <utility>

namespace detkit {

struct McaSettings;
struct ScanSettings;

struct FileDialogOptions {
    FileDialogOptions() = default;
    FileDialogOptions(std::string filterPairs, std::string extension, std::string caption = {})
        : filter(std::move(filterPairs)), defaultExtension(std::move(extension)), title(std::move(caption))
    {
    }
    std::string filter;           // "spectrum(*.dat)|*.dat": caption|pattern pairs
    std::string defaultExtension; // "dat", added when the typed name has none
    std::string title;            // the dialog's caption; empty: the system's own
};

// A save dialog's answer with the filter the operator left selected (its
// index among the caption|pattern pairs), which can choose the file's format.
struct SaveChoice {
    std::string path;
    int filterIndex = 0;
};

// The operator's answer to "Save the spectrum before closing?".
enum class CloseAnswer { save, discard, cancel };

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // The chosen path, or nothing when the operator cancels.
    virtual std::optional<std::string> openFileName(const FileDialogOptions& options) = 0;
    virtual std::optional<std::string> saveFileName(const FileDialogOptions& options) = 0;
    // The save dialog, telling the filter too; without one, the first filter.
    virtual std::optional<SaveChoice> saveFileChoice(const FileDialogOptions& options)
    {
        auto path = saveFileName(options);
        if (!path)
            return std::nullopt;
        return SaveChoice{*path, 0};
    }
    virtual void showAbout() = 0;
    // The MCA set-up dialog, loaded from `settings`. Only OK stores the
    // operator's edits into `settings` and returns true; Cancel, Escape and the
    // close box leave `settings` untouched and return false.
    virtual bool runMcaSetUp(McaSettings& settings) = 0;
    // The scan set-up dialog ("VIRE SetUp"), loaded from `settings`; the same
    // contract: only OK stores and returns true.
    virtual bool runScanSetUp(ScanSettings& settings) = 0;
    // Asked before the window closes on a measurement not yet saved.
    virtual CloseAnswer askSaveBeforeClose() = 0;
    // Asked at start when a recovery file holds a measurement that was never
    // saved: "Recover the unsaved measurement of <when>?"; true for Yes.
    virtual bool askRecoverMeasurement(const std::string& when) = 0;
};

} // namespace detkit

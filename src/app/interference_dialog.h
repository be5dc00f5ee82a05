// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Interference references…" (Calic menu): the operator picks a KCl
// reference spectrum, its background and optionally a uranium-series and a
// thorium-series reference, all counted in one container; the dialog shows
// the spill-over ratios (into the caesium windows and into each other's
// windows) with their uncertainties and the reference's date, and stores them
// as the set of that container/geometry name, one file per name in `folder`.
// It also keeps the quality checks' settings: the background age that warns
// and the release the Cs-134 plausibility check assumes.

#include <optional>
#include <string>

#include <QDialog>

#include "analysis/interference_reference.h"
#include "analysis/quality_checks.h"
#include "state/dialogs.h"

class QComboBox;
class QSettings;
class QSpinBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace detkit {

// The folder beside the settings file where the sets are kept
// (~/.config/detkit/interference).
std::string interferenceFolder();

// The stored set of a container/geometry name, if there is a readable one.
std::optional<InterferenceReference> storedInterferenceReference(const std::string& folder,
                                                                 const std::string& container);

// The stored set of a container, read again only when the file changes: the
// details window asks for it after every handler, ticks included.
class StoredReferenceCache {
  public:
    const std::optional<InterferenceReference>& get(const std::string& folder, const std::string& container);

  private:
    // A store replaces the file (a new inode), so inode, size and time tell a change.
    struct FileStamp {
        long long inode = -1, size = -1, modifiedNs = -1; // -1: no file
        bool operator==(const FileStamp&) const = default;
    };
    std::string path_;
    std::string container_;
    FileStamp stamp_;
    bool read_ = false;
    std::optional<InterferenceReference> reference_;
};

// The quality checks' settings as kept in `settings` (the background age
// that warns, 30 days unless set; the release date and ratio, 2011-03-11 and
// 1.0 unless set). A stored value that makes no sense gives its default.
QualitySettings qualitySettingsFrom(const QSettings& settings);
void storeQualitySettings(QSettings& settings, const QualitySettings& quality);

class InterferenceDialog : public QDialog {
  public:
    // `settings` keeps the background age that warns, changed in the dialog.
    InterferenceDialog(QWidget* parent, Dialogs& dialogs, std::string folder, QSettings& settings);

    // What the buttons do, for the window and for tests.
    void computeClicked();
    void storeClicked();
    void containerChosen();

    const std::optional<InterferenceReference>& shown() const { return shown_; }

  private:
    void browse(QLineEdit* edit);
    void show(const InterferenceReference& r, const QString& source);
    void say(const QString& text, bool error);
    void listStored();

    Dialogs& dialogs_;
    std::string folder_;
    QSettings& settings_;
    std::optional<InterferenceReference> shown_;
    QComboBox* container_;
    QLineEdit* reference_;
    QLineEdit* background_;
    QLineEdit* uSeries_;
    QLineEdit* thSeries_;
    QTableWidget* ratios_;
    QLabel* date_;
    QLabel* message_;
    QSpinBox* backgroundAge_;
    QLineEdit* releaseDate_;
    QLineEdit* releaseRatio_;
};

} // namespace detkit

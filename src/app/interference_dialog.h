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
#include "analysis/reference_store.h"
#include "state/dialogs.h"

class QComboBox;
class QSettings;
class QSpinBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QVBoxLayout;

namespace detkit {

// The folder beside the settings file where the sets are kept
// (~/.config/detkit/interference).
std::string interferenceFolder();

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
    void addQualityChecks(QVBoxLayout* layout);
    void storeRelease(); // the release's date and ratio as edited, when they make sense
    void show(const InterferenceReference& r, const QString& source);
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

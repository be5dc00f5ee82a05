#pragma once
// "Interference references…" (Calic menu): the operator picks a KCl
// reference spectrum, its background and optionally a uranium-series
// reference, all counted in one container; the dialog shows the spill-over
// ratios with their uncertainties and the reference's date, and stores them
// as the set of that container/geometry name, one file per name in `folder`.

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

// The quality checks' settings as kept in `settings` (the background age
// that warns, 30 days unless set).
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
    QTableWidget* ratios_;
    QLabel* date_;
    QLabel* message_;
    QSpinBox* backgroundAge_;
};

} // namespace detkit

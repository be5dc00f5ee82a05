// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Calibration…" (Calic menu): the operator names the container, picks the
// background counted in it and one or more references (a Cs-137 source, reagent
// KCl, a Cs-134 source) with their certified figures; Compute shows each
// coefficient +/- u with its ratio to the factory's, Store keeps it as the
// container's calibration (and, when KCl was counted, its interference set).

#include <array>
#include <optional>
#include <string>

#include <QDialog>

#include "analysis/container_calibration.h"
#include "state/dialogs.h"
#include "state/shared_state.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSettings;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;

namespace detkit {

// The age beyond which a calibration warns, as kept in `settings` (365 days unless set).
int calibrationAgeFrom(const QSettings& settings);

// The stored calibration of the sample's container goes into
// s.Calibration before a calculation (none: the factory coefficients).
// Returns the reason a stored file was refused, empty otherwise.
std::string useStoredCalibration(SharedState& s, const std::string& folder, int maxAgeDays);

class CalibrationDialog : public QDialog {
  public:
    CalibrationDialog(QWidget* parent, Dialogs& dialogs, std::string folder, std::string interferenceFolder,
                      QSettings& settings);

    // What the buttons do, for the window and for tests.
    void computeClicked();
    void storeClicked();

    const std::optional<ContainerCalibration>& shown() const { return shown_; }

  private:
    struct ReferenceRow {
        QLineEdit* file;
        QLineEdit* bq;   // Bq, or kg for KCl
        QLineEdit* uRel; // none for KCl
        QLineEdit* date; // none for KCl
    };
    void addContainerRows(QFormLayout* form);
    void addReferenceGrid(QVBoxLayout* layout);
    void addStoreOptions(QVBoxLayout* layout);
    QLineEdit* fileEdit(const char* name);
    void show(const ContainerCalibration& c);

    Dialogs& dialogs_;
    std::string folder_;
    std::string interferenceFolder_;
    QSettings& settings_;
    std::optional<ContainerCalibration> shown_;
    QComboBox* container_;
    QLineEdit* background_;
    std::array<ReferenceRow, 3> rows_{}; // Cs-137, KCl, Cs-134
    QTableWidget* table_;
    QLabel* message_;
    QCheckBox* alsoInterference_;
    QSpinBox* maxAge_;
};

} // namespace detkit

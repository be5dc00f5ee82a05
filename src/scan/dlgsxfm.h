// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TSXFMSetUp ("VIRE SetUp"), the scan set-up dialog: bank size, pass preset
// and refresh interval. Its element-mapping and blank-skipping controls are
// shown in their start states but nothing reads them; the file picked with
// "Save Spectrum Data" is only shown.

#include <QDialog>

#include "scan/scan_setup_fields.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace detkit {

class Dialogs;
struct ScanSettings;

class TSXFMSetUp : public QDialog {
    Q_OBJECT
  public:
    // Loads the fields from `settings` (FormCreate); only an OK whose fields
    // are all accepted writes back into it. `dialogs` picks the file name.
    TSXFMSetUp(ScanSettings& settings, Dialogs& dialogs, QWidget* parent = nullptr);

    ScanSetUpFields fields() const;

  private:
    void OkButtonClick();
    void SaveRawDataClick();

    ScanSettings& settings_;
    Dialogs& dialogs_;
    QButtonGroup* McaMemSize_ = nullptr;
    QLineEdit* VIREPreSetTime_ = nullptr;
    QLineEdit* DispRefTimer_ = nullptr;
    QLineEdit* Edit3_ = nullptr;
};

// Shows the dialog modally; true when it closed with OK (and so stored).
bool RunScanSetUpDialog(ScanSettings& settings, Dialogs& dialogs, QWidget* parent);

} // namespace detkit

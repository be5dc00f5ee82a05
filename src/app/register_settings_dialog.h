// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Register settings": where the register lives (a URL, empty for the SQLite
// file in the data folder) and the PostgreSQL password. The password goes
// into the settings file only, which is then readable by its owner alone;
// it is never shown, logged or put on a command line. Without one, libpq's
// ~/.pgpass still answers.

#include <QDialog>

class QLabel;
class QLineEdit;
class QSettings;

namespace detkit {

// Stores an accepted URL and password and makes the settings file 0600;
// false when the file cannot be written or its permissions set.
bool saveRegisterSettings(QSettings& settings, const std::string& url, const std::string& password);

class RegisterSettingsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit RegisterSettingsDialog(QWidget* parent);
    // The fields filled from the settings, then shown.
    void open() override;
    // "OK": checks the fields; a refused one says why and the dialog stays.
    void accept() override;

  private:
    QLineEdit* url_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* message_ = nullptr;
};

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Register": a window beside the main one with the recorded measurements,
// newest first, narrowed by date range, sample ID text, verdict and
// detector; the row selected shows its details below the table, and a plot
// shows the Cs-137 activity of a sample ID prefix over time, another the
// background's count rate per day for the measurements listed. The filter
// fields are read by parseRegisterFilter; this class only shows and asks.

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "register/register_store.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace detkit {

class ActivityPlot;
class RegisterSettingsDialog;
class TForm1;

class RegisterWindow : public QWidget {
    Q_OBJECT
  public:
    explicit RegisterWindow(QWidget* mainWindow);

    // How the window reads the register: the store the settings name.
    void setLister(std::function<ListResult(const RegisterFilter&)> list) { list_ = std::move(list); }

    // Shows the window beside the main window, or raises it, and lists again.
    void open();
    // Reads the filter fields and lists what they let through. A field that
    // is refused says why and leaves the table as it was.
    void applyFilter();
    const std::vector<RegisterRecord>& shown() const { return records_; }
    // Plots the Cs-137 activity of the sample IDs that start with the typed prefix.
    void plotPrefix();
    // "Settings…": the register's URL and password.
    void openSettings();

    // The background plot's series, for the records the filter let through.
    static constexpr QRgb kBackgroundK40Color = qRgb(170, 0, 0);
    static constexpr QRgb kBackgroundCsAllColor = qRgb(0, 130, 0);

  private:
    void build();
    QHBoxLayout* buildFilterRow();
    QHBoxLayout* buildPlotRow();
    void showRecords();
    void showSelected();
    void plotBackground();

    QWidget* main_;
    std::function<ListResult(const RegisterFilter&)> list_;
    RegisterFilter filter_; // the last filter accepted
    std::vector<RegisterRecord> records_;

    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QLineEdit* sample_ = nullptr;
    QLineEdit* verdict_ = nullptr;
    QLineEdit* detector_ = nullptr;
    QLabel* message_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    QLineEdit* plotPrefix_ = nullptr;
    ActivityPlot* plot_ = nullptr;
    ActivityPlot* background_ = nullptr; // the background's count rate per day
    RegisterSettingsDialog* settings_ = nullptr;
    bool placed_ = false;
};

// The "Register…" item of the File menu opens it; it reads the register the
// settings name (else the SQLite file in the data folder).
void wireRegisterWindow(TForm1& w, RegisterWindow& window);

} // namespace detkit

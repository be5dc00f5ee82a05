// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the "Calibration" and "Interference references" dialogs are both
// built of: the container box, the spectrum file rows with their "Browse…"
// button, the message line and the "Store"/"Close" buttons.

#include <functional>
#include <string>

#include <QString>

#include "state/dialogs.h"

class QBoxLayout;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace detkit {

// Every format the analysis reads: the references are analysed like samples.
inline constexpr const char* kReferenceFilter =
    "spectrum(*.dat;*.n42;*.xml;*.spe;*.csv)|*.dat;*.n42;*.xml;*.spe;*.csv|all files(*)|*";

// The editable "Container" box: a name typed is taken as it is, never added to the list.
QComboBox* containerBox(QWidget* dialog, const char* toolTip);

// A "Browse…" button, named after `edit` with "Browse", that puts the file
// chosen through `dialogs` into `edit`.
QPushButton* browseButton(QWidget* dialog, Dialogs& dialogs, QLineEdit* edit);

// The "Message" line, added to `layout`.
QLabel* messageLine(QWidget* dialog, QBoxLayout* layout);
// Says `text` there, in red when something was refused.
void say(QLabel* message, const QString& text, bool error);
// A reason as a sentence: its first letter in capitals.
QString sentence(const std::string& reason);

// "Compute" (running `compute`), added to `layout` at its left.
void addComputeButton(QDialog* dialog, QBoxLayout* layout, std::function<void()> compute);

// "Store" (running `store`) and "Close", added to `layout`.
void addStoreAndClose(QDialog* dialog, QBoxLayout* layout, std::function<void()> store);

} // namespace detkit

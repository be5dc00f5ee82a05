// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/reference_dialog_parts.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace detkit {

QComboBox* containerBox(QWidget* dialog, const char* toolTip)
{
    auto* box = new QComboBox(dialog);
    box->setObjectName("Container");
    box->setEditable(true);
    // With NoInsert, a typed name becomes the current text but never grows the list of containers.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setToolTip(toolTip);
    return box;
}

QPushButton* browseButton(QWidget* dialog, Dialogs& dialogs, QLineEdit* edit)
{
    auto* browse = new QPushButton("Browse…", dialog);
    // The button's name follows its edit's name: an edit named "Sample" gives "SampleBrowse", so
    // each row's button can be found by name.
    browse->setObjectName(edit->objectName() + "Browse");
    // `dialogs` is captured by reference, so it has to live as long as the dialog, which is the
    // connection's context. A cancelled choice (an empty optional) leaves the edit's text as it
    // was.
    QObject::connect(browse, &QPushButton::clicked, dialog, [&dialogs, edit] {
        if (const auto path = dialogs.openFileName({kReferenceFilter, "dat"}))
            edit->setText(QString::fromStdString(*path));
    });
    return browse;
}

QLabel* messageLine(QWidget* dialog, QBoxLayout* layout)
{
    auto* message = new QLabel(dialog);
    message->setObjectName("Message");
    message->setWordWrap(true);
    layout->addWidget(message);
    return message;
}

void say(QLabel* message, const QString& text, bool error)
{
    // An empty style sheet takes back the red of an earlier refusal, so a later success shows in
    // the normal colour.
    message->setStyleSheet(error ? "color: #b00000;" : "");
    message->setText(text);
}

QString sentence(const std::string& reason)
{
    QString text = QString::fromStdString(reason);
    // Only the first character changes: "no file chosen" becomes "No file chosen". An empty reason
    // stays empty.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

void addComputeButton(QDialog* dialog, QBoxLayout* layout, std::function<void()> compute)
{
    auto* button = new QPushButton("Compute", dialog);
    button->setObjectName("Compute");
    QObject::connect(button, &QPushButton::clicked, dialog, std::move(compute));
    layout->addWidget(button, 0, Qt::AlignLeft);
}

void addStoreAndClose(QDialog* dialog, QBoxLayout* layout, std::function<void()> store)
{
    auto* buttons = new QDialogButtonBox(dialog);
    auto* storeButton = buttons->addButton("Store", QDialogButtonBox::ActionRole);
    storeButton->setObjectName("Store");
    QObject::connect(storeButton, &QPushButton::clicked, dialog, std::move(store));
    auto* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName("Close");
    // The standard Close button has the reject role, so it ends the dialog through reject. Store
    // only runs `store` and leaves the dialog open.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace detkit

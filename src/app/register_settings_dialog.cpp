// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/register_settings_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>

#include "app/qt_dialogs.h"
#include "register/register_store.h"

namespace detkit {

namespace {

// Read and write for the owner and nothing for anyone else, the 0600 the header speaks of.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The settings file readable by its owner only: it may hold the password.
// A file not there yet is made empty with those permissions, which the
// settings' own writes keep.
bool ownerOnly(const QSettings& settings)
{
    QFile file(settings.fileName());
    if (file.exists())
        return file.setPermissions(kOwnerOnly);
    // The folder is made first. Opening with these permissions creates the file empty with
    // owner-only rights before any password is written into it.
    return QDir().mkpath(QFileInfo(file).absolutePath()) && file.open(QIODevice::WriteOnly, kOwnerOnly);
}

} // namespace

bool saveRegisterSettings(QSettings& settings, const std::string& url, const std::string& password)
{
    // Narrowed before the password is written, and checked again after.
    settings.sync();
    if (!ownerOnly(settings))
        return false;
    // An empty field removes its key rather than storing an empty string, so the file holds no
    // blank URL or password entry.
    if (url.empty())
        settings.remove("register/url");
    else
        settings.setValue("register/url", QString::fromStdString(url));
    if (password.empty())
        settings.remove("register/password");
    else
        settings.setValue("register/password", QString::fromStdString(password));
    settings.sync();
    // Both must hold. A write error after the second sync, or rights that cannot be set again,
    // give false, and the dialog then says it cannot write the file.
    return settings.status() == QSettings::NoError && ownerOnly(settings);
}

RegisterSettingsDialog::RegisterSettingsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("RegisterSettingsDialog");
    setWindowTitle("Register settings");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    url_ = new QLineEdit(this);
    url_->setObjectName("RegisterUrl");
    url_->setPlaceholderText("sqlite:PATH or postgresql://USER@HOST[:PORT]/DB; empty: this PC's file");
    url_->setMinimumWidth(420);
    form->addRow("Register URL", url_);
    password_ = new QLineEdit(this);
    password_->setObjectName("RegisterPassword");
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText("PostgreSQL only; empty: ~/.pgpass");
    form->addRow("Password", password_);
    layout->addLayout(form);
    message_ = new QLabel(this);
    message_->setObjectName("RegisterSettingsMessage");
    // Plain text, so an error holding angle brackets (a URL, a path) is shown as typed and never
    // read as markup.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    layout->addWidget(message_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &RegisterSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RegisterSettingsDialog::reject);
    layout->addWidget(buttons);
}

void RegisterSettingsDialog::open()
{
    const QSettings settings(kSettingsOrganization, kSettingsApplication);
    // The fields are reread at every open, so a change made elsewhere shows here, and the message
    // of an earlier refusal is cleared.
    url_->setText(settings.value("register/url").toString());
    password_->setText(settings.value("register/password").toString());
    message_->clear();
    QDialog::open();
}

void RegisterSettingsDialog::accept()
{
    const std::string password = password_->text().toStdString();
    // The URL stored is check.url, the checker's form of it, not the raw text. The password is
    // stored as typed.
    const RegisterSettingsCheck check = checkRegisterSettings(url_->text().toStdString(), password);
    if (!check.ok) {
        message_->setText(QString::fromStdString(check.error));
        // Returning without QDialog::accept keeps the dialog open with the reason shown.
        return;
    }
    QSettings settings(kSettingsOrganization, kSettingsApplication);
    if (!saveRegisterSettings(settings, check.url, password)) {
        message_->setText("Settings Error ! cannot write " + settings.fileName());
        return;
    }
    // Only here does the dialog close and emit accepted, which RegisterWindow connects to listing
    // again from the register now named.
    QDialog::accept();
}

} // namespace detkit

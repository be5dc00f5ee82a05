// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qt_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include "acquisition/rero1.h"
#include "app/helpabout.h"
#include "scan/dlgsxfm.h"

namespace detkit {

// Puts the Dialogs interface on Qt's modal boxes, shown over the owner window. The three
// file-dialog calls all go through runFileDialog, which turns the caption|pattern filter into Qt
// name filters with qtNameFilter and opens in the folder remembered under a key made of the
// dialog's kind and filter. Once a file is accepted, that file's folder is written back under the
// same key. The About box is built once, here, and only shown later; the set-up dialogs edit the
// settings they are given in place, and the two questions turn message-box buttons into the
// interface's answers.
QtDialogs::QtDialogs(QWidget* owner) : owner_(owner), about_(new TMcaAbout(owner))
{
}

QtDialogs::~QtDialogs() = default; // the About box belongs to its owner window

// Reads the filter two fields at a time, caption then pattern, and joins the converted pairs with
// ";;"; an empty filter gives an empty string, and a caption with no pattern after it is kept as
// it is.
std::string QtDialogs::qtNameFilter(const std::string& filter)
{
    // caption|pattern pairs; Qt wants the caption with the pattern in brackets.
    std::string out;
    std::size_t pos = 0;
    while (pos < filter.size()) {
        const std::size_t bar = filter.find('|', pos);
        const std::string caption = filter.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
        std::string pattern;
        std::size_t next = std::string::npos;
        if (bar != std::string::npos) {
            const std::size_t bar2 = filter.find('|', bar + 1);
            pattern = filter.substr(bar + 1, bar2 == std::string::npos ? std::string::npos : bar2 - bar - 1);
            next = bar2 == std::string::npos ? std::string::npos : bar2 + 1;
        }
        if (!out.empty())
            out += ";;";
        out += caption;
        // The pattern is added only when the caption does not already show it in brackets:
        // "spectrum(*.dat)|*.dat|text|*.txt" becomes "spectrum(*.dat);;text (*.txt)".
        if (!pattern.empty() && caption.find('(' + pattern + ')') == std::string::npos)
            out += " (" + pattern + ")";
        // The walk ends after a pair whose pattern is the last field, or after a lone caption.
        if (next == std::string::npos)
            break;
        pos = next;
    }
    return out;
}

namespace {

// Each file dialog (told apart by its kind and its filter) opens in the
// folder it was last used in, kept between runs; at first in the documents folder.
QString folderKey(const FileDialogOptions& options, bool save)
{
    // Every run of other characters becomes one underscore, so a save with "spectrum(*.dat)|*.dat"
    // is kept under "FileDialogs/save_spectrum_dat_dat", apart from an open with the same filter.
    QString name = QString::fromStdString((save ? "save " : "open ") + options.filter);
    name.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
    return "FileDialogs/" + name;
}

QString startFolder(const QString& key)
{
    const QString last = QSettings(kSettingsOrganization, kSettingsApplication).value(key).toString();
    // A remembered folder that has since been removed or replaced by a file is passed over.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder is the last resort, for when no documents folder exists.
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

std::optional<SaveChoice> runFileDialog(QWidget* owner, const FileDialogOptions& options, bool save)
{
    QFileDialog dialog(owner);
    const QString key = folderKey(options, save);
    dialog.setDirectory(startFolder(key));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet; opening accepts only an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // No filter: Qt's own "All Files (*)" rather than an empty choice.
    QStringList filters;
    if (!options.filter.empty()) {
        // The list is split back out so that the index returned below follows the order of the
        // captions.
        filters = QString::fromStdString(QtDialogs::qtNameFilter(options.filter)).split(";;");
        dialog.setNameFilters(filters);
    }
    dialog.setDefaultSuffix(QString::fromStdString(options.defaultExtension));
    if (!options.title.empty())
        dialog.setWindowTitle(QString::fromStdString(options.title));
    if (save && filters.size() > 1) {
        // With several formats on offer, a typed name without extension gets the chosen filter's.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            // Takes the first extension after "(*." in the chosen caption, so "text (*.txt)" gives
            // "txt"; a caption without one leaves the suffix as it was.
            const QRegularExpressionMatch m = QRegularExpression(R"(\(\*\.(\w+))").match(filter);
            if (m.hasMatch())
                dialog.setDefaultSuffix(m.captured(1));
        });
    }
    // Cancelled or empty: nothing is returned and the remembered folder stays as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    QSettings(kSettingsOrganization, kSettingsApplication)
        .setValue(key, QFileInfo(dialog.selectedFiles().front()).absolutePath());
    // With no filter given the list is empty and the index is -1.
    return SaveChoice{dialog.selectedFiles().front().toStdString(),
                      static_cast<int>(filters.indexOf(dialog.selectedNameFilter()))};
}

} // namespace

std::optional<std::string> QtDialogs::openFileName(const FileDialogOptions& options)
{
    const auto choice = runFileDialog(owner_, options, false);
    // The filter index is dropped; only the path is wanted here.
    return choice ? std::optional(choice->path) : std::nullopt;
}

std::optional<std::string> QtDialogs::saveFileName(const FileDialogOptions& options)
{
    const auto choice = runFileDialog(owner_, options, true);
    return choice ? std::optional(choice->path) : std::nullopt;
}

std::optional<SaveChoice> QtDialogs::saveFileChoice(const FileDialogOptions& options)
{
    return runFileDialog(owner_, options, true);
}

void QtDialogs::showAbout()
{
    about_->exec();
}

bool QtDialogs::runMcaSetUp(McaSettings& settings)
{
    return RunMcaSetUpDialog(settings, owner_);
}

bool QtDialogs::runScanSetUp(ScanSettings& settings)
{
    return RunScanSetUpDialog(settings, *this, owner_);
}

CloseAnswer QtDialogs::askSaveBeforeClose()
{
    // Save is the default, so Enter saves.
    const auto answer =
        QMessageBox::question(owner_, QStringLiteral("detkit"), QStringLiteral("Save the spectrum before closing?"),
                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save)
        return CloseAnswer::save;
    if (answer == QMessageBox::Discard)
        return CloseAnswer::discard;
    return CloseAnswer::cancel; // Cancel, Escape or the box's own close
}

bool QtDialogs::askRecoverMeasurement(const std::string& when)
{
    // Escape and the close box recover too: nothing is lost by them, and
    // only a plain No lets the measurement go.
    QMessageBox box(QMessageBox::Question, QStringLiteral("detkit"),
                    QStringLiteral("Recover the unsaved measurement of %1?").arg(QString::fromStdString(when)),
                    QMessageBox::Yes | QMessageBox::No, owner_);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Yes);
    // Every result but No counts as recover, Escape included, since Escape is mapped to Yes.
    return box.exec() != QMessageBox::No;
}

} // namespace detkit

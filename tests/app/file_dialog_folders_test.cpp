// SPDX-License-Identifier: GPL-3.0-or-later
// The real file dialogs, answered by an operator script: each opens in the
// folder it was last used in (kept by QSettings, here in a temporary place),
// at first in the documents folder.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "app/qt_dialogs.h"
#include "support/temporary_settings.h"

namespace detkit {
namespace {

class FileDialogFolders : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath("Documents"));
        ASSERT_TRUE(QDir(home.path()).mkpath("soil"));
        ASSERT_TRUE(QDir(home.path()).mkpath("water"));
    }

    // Runs `dialog`; the operator notes the folder it opened in, then picks
    // `file` (or cancels when it is empty).
    QString openedIn(const std::function<void()>& dialog, const QString& file)
    {
        QString folder;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            folder = d->directory().absolutePath();
            if (file.isEmpty()) {
                d->reject();
            } else {
                d->selectFile(file);
                static_cast<QDialog*>(d)->accept(); // QFileDialog::accept, which checks the name
            }
        });
        dialog();
        return folder;
    }

    QString path(const QString& name) const { return QDir(home.path()).absoluteFilePath(name); }

    test::TemporarySettings settings;
    QTemporaryDir& home = settings.home;
    const FileDialogOptions spectrum{"spectrum(*.dat)|*.dat", "dat"};
    const FileDialogOptions text{"Spectrumn(*.txt)|*.txt", "txt"};
};

TEST_F(FileDialogFolders, EachDialogRemembersItsOwnFolderAcrossRuns)
{
    QWidget owner;
    {
        QtDialogs dialogs(&owner);
        std::optional<std::string> chosen;
        EXPECT_EQ(openedIn([&] { chosen = dialogs.saveFileName(spectrum); }, path("soil/a.dat")), path("Documents"));
        EXPECT_EQ(chosen, path("soil/a.dat").toStdString());
        EXPECT_EQ(openedIn([&] { dialogs.saveFileName(spectrum); }, {}), path("soil"));
        // Cancelling forgets nothing; the other dialogs start where they were.
        EXPECT_EQ(openedIn([&] { dialogs.saveFileName(spectrum); }, path("water/b.dat")), path("soil"));
        EXPECT_EQ(openedIn([&] { dialogs.saveFileName(text); }, path("soil/a.txt")), path("Documents"));
        EXPECT_EQ(openedIn([&] { dialogs.openFileName(spectrum); }, {}), path("Documents"));
    }
    // The next run of the program.
    QtDialogs dialogs(&owner);
    EXPECT_EQ(openedIn([&] { dialogs.saveFileName(spectrum); }, {}), path("water"));
    EXPECT_EQ(openedIn([&] { dialogs.saveFileChoice(text); }, {}), path("soil"));
    // A folder that is gone gives way to the documents folder.
    ASSERT_TRUE(QDir(path("water")).removeRecursively());
    EXPECT_EQ(openedIn([&] { dialogs.saveFileName(spectrum); }, {}), path("Documents"));
}

} // namespace
} // namespace detkit

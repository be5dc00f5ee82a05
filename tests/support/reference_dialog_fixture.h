// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The common ground of the dialogs that make a stored reference file from
// spectra the operator picks ("Calibration…", "Interference references…"):
// a folder of spectra, a folder for what they store, scripted file dialogs
// and a settings file of their own.

#include <gtest/gtest.h>

#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "formats/spectrum_file.h"
#include "support/scripted_dialogs.h"
#include "support/widget_probe.h"

namespace detkit::test {

class ReferenceDialogFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(store.isValid());
    }
    // A 2048-channel spectrum of `realTime` tenths of a second acquired on
    // 2026-12-01, written into the folder of spectra.
    std::string write(const char* name, std::int32_t realTime, const std::vector<std::int32_t>& counts)
    {
        const std::string path = dir.filePath(name).toStdString();
        EXPECT_TRUE(writeSpectrumFile(path, headerOf(2048, realTime, "2026-12-01"), counts).ok);
        return path;
    }
    // The text of a cell of the dialog's table `table`; empty for an empty cell.
    static QString cell(QWidget& w, const char* table, int row, int column)
    {
        const QTableWidgetItem* item = child<QTableWidget>(w, table)->item(row, column);
        return item ? item->text() : QString();
    }

    QTemporaryDir dir;
    QTemporaryDir store;
    ScriptedDialogs dialogs;
    QSettings settings{store.filePath("detkit.conf"), QSettings::IniFormat};
};

} // namespace detkit::test

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window and its "Result details" window on a state with scripted
// dialogs, a manual clock and settings in a temporary place, with the
// operator's steps of a calculation from two spectrum files.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/bq_calic.h"
#include "analysis/re_calic.h"
#include "analysis/result_details_view.h"
#include "app/dava.h"
#include "app/result_details_window.h"
#include "formats/spectrum_file.h"
#include "platform/clock.h"
#include "spectra/file_handlers.h"
#include "support/scripted_dialogs.h"
#include "support/temporary_settings.h"
#include "support/widget_probe.h"

namespace detkit::test {

class ResultDetailsWindowTest : public ::testing::Test {
  protected:
    ResultDetailsWindowTest()
    {
        s.io.clock = &clock;
        s.io.dialogs = &dialogs;
        window.setErrorDisplay([this](const QString& m) { errors << m; });
        // The handlers of the " Bq. Calic" page as the program wires them.
        window.onClick("ReadSpec", [this] { ReadSpecClick(s, f); });
        window.onClick("BGfile", [this] { BGfileClick(s, f); });
        window.onClick("BqCalic", [this] { BqCalicClick(s, f); });
        window.onClick("ExpertMode", [this] { ExpertModeClick(s, f); });
        wireResultDetails(window, *details, s, f);
        window.show();
    }
    ~ResultDetailsWindowTest() override { delete details; } // as the program does, before the main window
    std::string write(const char* name, std::int32_t realTime, double continuum, double peaks)
    {
        const std::string path = files.filePath(name).toStdString();
        EXPECT_TRUE(
            writeSpectrumFile(path, test::headerOf(2048, realTime), test::spectrumLike(2048, continuum, peaks)).ok);
        return path;
    }
    void press(const char* button) { child<QAbstractButton>(window, button)->click(); }
    // The operator's "ReadSpec", "BG File" and "  Bq. Calic" on two files.
    void calculate(const std::string& sample, const std::string& background)
    {
        dialogs.openAnswers = {sample, background};
        press("ReadSpec");
        press("BGfile");
        press("BqCalic");
        ASSERT_EQ(s.ResultsShown, 1) << f.Edit1.text;
    }
    void type(const char* edit, const QString& text)
    {
        auto* e = child<QLineEdit>(*details, edit);
        e->setText(text);
        emit e->editingFinished();
    }
    QTableWidget* table() { return details->findChild<QTableWidget*>("DetailsTable_limits"); }
    // The table's cells as the window shows them.
    std::vector<std::vector<std::string>> shown()
    {
        std::vector<std::vector<std::string>> cells;
        QTableWidget* t = table();
        if (t == nullptr || !t->isVisible())
            return cells;
        for (int r = 0; r < t->rowCount(); ++r) {
            cells.emplace_back();
            for (int c = 0; c < t->columnCount(); ++c)
                cells.back().push_back(t->item(r, c)->text().toStdString());
        }
        return cells;
    }
    std::vector<std::vector<std::string>> expected()
    {
        const ResultDetailsView v = resultDetailsView(s, details->settings());
        return v.ok ? v.sections.at(0).rows : std::vector<std::vector<std::string>>{};
    }
    QString label(const char* name) { return child<QLabel>(*details, name)->text(); }
    // The table shows four filled rows of the current calculation (an empty
    // table would equal an empty expectation).
    void expectTheCalculationShown()
    {
        const auto cells = shown();
        ASSERT_EQ(cells.size(), 4u);
        const char* names[4] = {"Cs-All", "Cs-134", "Cs-137", "K-40"};
        for (std::size_t r = 0; r < 4; ++r) {
            ASSERT_EQ(cells[r].size(), std::size(kDetailsColumns)) << r;
            EXPECT_EQ(cells[r][0], names[r]);
            for (const std::string& cell : cells[r])
                EXPECT_FALSE(cell.empty()) << names[r];
            EXPECT_TRUE(cells[r][7] == "yes" || cells[r][7] == "no") << cells[r][7];
        }
        EXPECT_EQ(cells, expected());
    }

    test::TemporarySettings settings;
    QTemporaryDir files;
    ManualClock clock;
    ScriptedDialogs dialogs;
    std::unique_ptr<SharedState> state = std::make_unique<SharedState>();
    SharedState& s = *state;
    Form f;
    TForm1 window{s, f};
    ResultDetailsWindow* details = new ResultDetailsWindow(s, &window); // the main window owns it
    QStringList errors;
};

} // namespace detkit::test

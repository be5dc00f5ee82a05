// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window shows of its texts beyond what a field can hold: the
// status field's whole message as its tooltip and in the message log, the
// readout's name and comment in the plot's tooltip, the fields of the
// " ROI" and "Eng.Calib" pages.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>

#include "app/dava.h"
#include "app/message_log.h"
#include "app/paint_box_widget.h"
#include "platform/clock.h"
#include "support/scripted_dialogs.h"

namespace detkit {
namespace {

class StatusTexts : public ::testing::Test {
  protected:
    StatusTexts()
    {
        state.io.clock = &clock;
        state.io.dialogs = &dialogs;
        window.show();
    }
    template <class T = QWidget> T* child(const char* name)
    {
        T* w = window.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void say(const std::string& text)
    {
        window.run([&] { form.Edit1.text = text; });
    }

    ManualClock clock{{2015, 2, 9, 14, 5, 33, 0}};
    ScriptedDialogs dialogs;
    SharedState state;
    Form form;
    TForm1 window{state, form};
};

// Fault: "PDF saved to /home/…" was cut by the field and a click put the date over it.
TEST_F(StatusTexts, EveryMessageIsWholeInTheTooltipAndTheLogWithItsTime)
{
    const std::string longText =
        "rebinned from 2048 channels onto 1024 channels of 2.93 keV; the background goes to Mem2";
    say(longText);
    EXPECT_EQ(child<QLineEdit>("Edit1")->toolTip().toStdString(), longText);
    clock.advance(61000);
    say("File Read Error ! header says 2048 channels but the file holds 2560 counts in whole blocks of 512");
    say("File Read Error ! header says 2048 channels but the file holds 2560 counts in whole blocks of 512");

    // A click shows the date: the tooltip follows, the log keeps messages only.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(child<QLineEdit>("Edit1"), &press);
    EXPECT_NE(form.Edit1.text.find("14:06:34"), std::string::npos) << form.Edit1.text;
    EXPECT_EQ(child<QLineEdit>("Edit1")->toolTip().toStdString(), form.Edit1.text);

    const auto& entries = window.messageLog().entries();
    ASSERT_EQ(entries.size(), 2u); // the same message again is no new line
    EXPECT_EQ(entries[0].text, longText);
    EXPECT_EQ(entries[0].time.minute, 5);
    EXPECT_EQ(entries[1].time.minute, 6);
    EXPECT_EQ(window.messageLog().text(), "14:05:33  " + longText + "\n14:06:34  " + entries[1].text + "\n");

    // The log window, from the Help menu, shows them and follows new ones.
    child<QAction>("MessageLog1")->trigger();
    auto* view = child<QPlainTextEdit>("MessageLogText");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->toPlainText().contains(QString::fromStdString(longText)));
    say("PDF saved to /home/operator/reports/2015-02-09 soil sample 17 of the north field.pdf");
    EXPECT_TRUE(view->toPlainText().endsWith("north field.pdf\n"));
}

TEST(MessageLog, KeepsTheLastMessagesOnly)
{
    MessageLog log;
    for (std::size_t i = 0; i < MessageLog::kKept + 5; ++i)
        log.add({}, std::to_string(i));
    ASSERT_EQ(log.entries().size(), MessageLog::kKept);
    EXPECT_EQ(log.entries().front().text, "5");
    EXPECT_EQ(log.entries().back().text, std::to_string(MessageLog::kKept + 4));
}

// Fault: a long comment was cut on the plot with nothing to read it whole.
TEST_F(StatusTexts, TheReadoutsNameAndCommentAreWholeInThePlotsTooltip)
{
    state.DataFileName = "rice from the north field, lot 7.dat";
    setHeaderText(state.WorkingHeader.comment, "harvest 2014, dried, 748 g");
    auto* box = window.paintBox();
    const auto tipAt = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, box->mapToGlobal(at));
        QApplication::sendEvent(box, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(QPoint(16 + 60, 22)).toStdString(),
              "rice from the north field, lot 7.dat\nharvest 2014, dried, 748 g");
    // Elsewhere on the plot it goes (after the tooltip's own short delay).
    tipAt(QPoint(16 + 300, 200));
    QElapsedTimer waited;
    waited.start();
    while (QToolTip::isVisible() && waited.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(QToolTip::isVisible());
}

// Fault: the name field took 9 characters and a region kept 7 silently.
TEST_F(StatusTexts, TheRegionNameFieldTakesWhatARegionKeeps)
{
    EXPECT_EQ(child<QLineEdit>("Element")->maxLength(), 7);
}

// Fault: "H_Ch." was clipped and " 1428.95" showed as 1428.9.
TEST_F(StatusTexts, TheCalibrationPageShowsItsLabelsAndACentroidWhole)
{
    for (const char* name : {"LengCh", "HengCh"}) {
        auto* box = child<QCheckBox>(name);
        const int needed = box->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                           box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) +
                           box->fontMetrics().horizontalAdvance(box->text());
        EXPECT_GE(box->width(), needed) << name;
    }
    window.run([this] {
        form.LowCh.text = "  661.37";
        form.HiCh.text = " 1428.95";
    });
    for (const char* name : {"LowCh", "HiCh"}) {
        auto* edit = child<QLineEdit>(name);
        // The text's width within the field's inner width (frame and margins off).
        const int inner = edit->contentsRect().width() - edit->textMargins().left() - edit->textMargins().right() -
                          2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4;
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), inner) << name;
    }
}

} // namespace
} // namespace detkit

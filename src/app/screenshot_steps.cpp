// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screenshot_steps.h"

#include <QAbstractButton>

#include "app/dava.h"

namespace detkit {

std::optional<std::string> AnsweringDialogs::openFileName(const FileDialogOptions&)
{
    // Each open dialog takes the next answer in turn; once the answers run out, it returns
    // nothing, as a cancel would.
    if (answers_.empty())
        return std::nullopt;
    std::string path = std::move(answers_.front());
    answers_.pop_front();
    return path;
}

namespace {

void press(TForm1& w, const char* name)
{
    if (auto* button = w.findChild<QAbstractButton*>(name))
        button->click();
}

} // namespace

void runScreenshotSteps(TForm1& w, SharedState& s, Dialogs& dialogs, const Options& o)
{
    // The answers are queued in the same order the buttons are pressed below, read file before
    // background file, so each button's dialog gets its own file.
    std::deque<std::string> answers;
    if (!o.screenshotRead.empty())
        answers.push_back(o.screenshotRead);
    if (!o.screenshotBackground.empty())
        answers.push_back(o.screenshotBackground);
    AnsweringDialogs answering(dialogs, std::move(answers));
    // The answering dialogs are swapped in only while the buttons are pressed, then the previous
    // ones are put back, because `answering` is local and ends with this call.
    Dialogs* const own = s.io.dialogs;
    s.io.dialogs = &answering;
    if (!o.screenshotRead.empty())
        press(w, "ReadSpec");
    if (!o.screenshotBackground.empty())
        press(w, "BGfile");
    if (o.calculate)
        press(w, "BqCalic");
    // "Re Calic" is pressed only when --calculate is given as well.
    if (o.calculate && o.recalc)
        press(w, "ExpertMode");
    s.io.dialogs = own;
}

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialogs whose answers a test scripts in advance, so handlers that open file
// choosers or set-up dialogs run without a screen.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "state/dialogs.h"

namespace detkit {

class ScriptedDialogs : public Dialogs {
  public:
    // Answers in order; an empty queue answers "cancel".
    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    // The filter left selected with each save answer that saveFileChoice gives; 0 when none is queued.
    std::deque<int> saveFilterAnswers;
    // The operator's part of the MCA set-up dialog; unset means Cancel.
    std::function<bool(McaSettings&)> mcaSetUp;
    // The operator's part of the scan set-up dialog; unset means Cancel.
    std::function<bool(ScanSettings&)> scanSetUp;

    // Answers to "Save the spectrum before closing?"; an empty queue answers Cancel.
    std::deque<CloseAnswer> closeAnswers;
    // Answers to "Recover the unsaved measurement of <when>?"; an empty queue answers No.
    std::deque<bool> recoverAnswers;
    std::vector<std::string> recoverAsked; // the <when> of each question

    std::vector<FileDialogOptions> openCalls;
    std::vector<FileDialogOptions> saveCalls;
    int aboutShown = 0;
    int mcaSetUpShown = 0;
    int scanSetUpShown = 0;
    int closeAsked = 0;

    std::optional<std::string> openFileName(const FileDialogOptions& options) override
    {
        openCalls.push_back(options);
        return next(openAnswers);
    }
    std::optional<std::string> saveFileName(const FileDialogOptions& options) override
    {
        saveCalls.push_back(options);
        return next(saveAnswers);
    }
    std::optional<SaveChoice> saveFileChoice(const FileDialogOptions& options) override
    {
        auto path = saveFileName(options);
        const int filter = saveFilterAnswers.empty() ? 0 : saveFilterAnswers.front();
        if (!saveFilterAnswers.empty())
            saveFilterAnswers.pop_front();
        if (!path)
            return std::nullopt;
        return SaveChoice{*path, filter};
    }
    void showAbout() override { ++aboutShown; }
    bool runMcaSetUp(McaSettings& settings) override
    {
        ++mcaSetUpShown;
        return mcaSetUp ? mcaSetUp(settings) : false;
    }
    bool runScanSetUp(ScanSettings& settings) override
    {
        ++scanSetUpShown;
        return scanSetUp ? scanSetUp(settings) : false;
    }

    CloseAnswer askSaveBeforeClose() override
    {
        ++closeAsked;
        if (closeAnswers.empty())
            return CloseAnswer::cancel;
        const CloseAnswer a = closeAnswers.front();
        closeAnswers.pop_front();
        return a;
    }

    bool askRecoverMeasurement(const std::string& when) override
    {
        recoverAsked.push_back(when);
        if (recoverAnswers.empty())
            return false;
        const bool a = recoverAnswers.front();
        recoverAnswers.pop_front();
        return a;
    }

  private:
    static std::optional<std::string> next(std::deque<std::optional<std::string>>& q)
    {
        if (q.empty())
            return std::nullopt;
        auto a = q.front();
        q.pop_front();
        return a;
    }
};

} // namespace detkit

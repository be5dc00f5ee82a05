// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/link_status.h"

#include <algorithm>
#include <array>

namespace detkit {

// An exact match against the eight fault messages. Acquiring, Stopped and Cleared are not faults,
// and a fault message with extra text does not match.
bool IsLinkFaultMessage(std::string_view text)
{
    static constexpr std::array<const char*, 8> faults{kNoResponseMessage,    kStartErrorMessage, kStopErrorMessage,
                                                       kClearErrorMessage,    kClockErrorMessage, kSetUpErrorMessage,
                                                       kAnalyserResetMessage, kSpectrumReadError};
    return std::ranges::any_of(faults, [text](const char* m) { return text == m; });
}

void ClearLinkFault(Form& f, const char* text)
{
    // Only a fault is replaced: after a good tick, an Edit1 holding Stopped stays Stopped.
    if (IsLinkFaultMessage(f.Edit1.text))
        f.Edit1.text = text;
}

void ShowCommandOutcome(Form& f, ExchangeResult r, const char* refusedText, const char* takenText)
{
    switch (r) {
    case ExchangeResult::failed:
        f.Edit1.text = kNoResponseMessage;
        return;
    case ExchangeResult::refused:
    // A garbled reply reads as a refusal, not as no answer.
    case ExchangeResult::garbled:
        f.Edit1.text = refusedText;
        return;
    case ExchangeResult::acknowledged:
        if (takenText != nullptr)
            f.Edit1.text = takenText;
        else
            ClearLinkFault(f, "Status");
        return;
    }
}

} // namespace detkit

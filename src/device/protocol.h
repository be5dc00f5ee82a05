// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analyser's operations, each one exchange (or one per spectrum block)
// with analyser 0. Every operation returns 1 on success and 0 on failure; a
// failed exchange (driver failure or time-out) has none of the effects of a
// refusal, which is a reply whose first byte is not "!".

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "device/exchange.h"
#include "device/link_executor.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

enum class ExchangeResult {
    acknowledged, // first reply byte "!"
    refused,      // a reply whose first byte is anything else
    failed,       // driver failure or no reply within the time-out
    garbled,      // a reply that is not one acknowledgement: the link lost step
};

// Sends one command and waits for its acknowledgement.
ExchangeResult CommandExchange(SharedState& s, std::string_view command);
ExchangeResult CommandExchange(const LinkPort& port, std::string_view command);

// "$G;": AcquisitionMode := 1 first; acknowledged: Timer1 on, Acquiring 1;
// refused: Acquiring 0.
int StartMca(SharedState& s, Form& f);
// One command as a request for the link; `take`, when given, has the
// analyser's answer on the UI thread.
LinkRequest CommandRequest(const SharedState& s, std::string command, std::function<void(ExchangeResult)> take = {});

// A set-up as one request: the preset ("$P" n ";"), then the memory size
// when the channel count has one; `take` has both answers, the memory
// size's none when nothing was sent for it.
struct PresetAndSize {
    ExchangeResult preset = ExchangeResult::failed;
    std::optional<ExchangeResult> memory;
    // The worse of the two: what the set-up as a whole got.
    ExchangeResult outcome() const;
};
LinkRequest PresetAndSizeRequest(const SharedState& s, int presetTime, int channels,
                                 std::function<void(const PresetAndSize&)> take);

// What StartMca does with the analyser's answer (AcquisitionMode already 1).
int TakeStartMca(SharedState& s, Form& f, ExchangeResult r);
// "$X;": AcquisitionMode := 0 first; acknowledged: Timer1 at the scan refresh
// interval and on, ScanCount 0, Acquiring 1; refused: Acquiring 0.
int StartScan(SharedState& s, Form& f);
int TakeStartScan(SharedState& s, Form& f, ExchangeResult r);
// "$S;": acknowledged: Timer1 off, Acquiring 0.
int StopAcquisition(SharedState& s, Form& f);
// The same, telling the caller how the exchange went.
ExchangeResult SendStop(SharedState& s, Form& f);
// What SendStop does with the analyser's answer.
ExchangeResult TakeStop(SharedState& s, Form& f, ExchangeResult r);
// "$C;": acknowledged: channels 0 .. ChannelCount - 1 of LiveSpectrum cleared,
// and the analyser's progress counts from zero again.
int ClearMca(SharedState& s);
// What ClearMca and ClearScan do with the analyser's answer: the memory is
// cleared the same way in both modes.
int TakeClear(SharedState& s, ExchangeResult r);
// "$CX;": ScanCount := 0 first; acknowledged: as ClearMca.
int ClearScan(SharedState& s);
// "$P" n ";" with n in 0.1 s; the command is shown in Edit1 before it is sent.
int SendPreset(SharedState& s, Form& f, int presetTime);
// "$M4;" .. "$M32;"; 256 channels send "$M4;" (512, read in pairs). Any other
// count sends nothing and gives 0. Acknowledged, the analyser's memory starts
// empty, so its progress counts from zero again.
int SetMemorySize(SharedState& s, int channels);
// What SetMemorySize does with the analyser's answer.
int TakeMemorySize(SharedState& s, ExchangeResult r);
// "$@C" dddd ";".
int SetCursor(SharedState& s, int channel);
// One of the display commands ("$O;", "$V" k ";", "$V;", "$v;", "$E;", "$e;",
// "$l;", "$r;", "$ ;"): 1 when acknowledged.
int SendDisplayCommand(SharedState& s, std::string_view command);

// Reads the blocks ("$R1;" ..) of `channels` host channels into `counts`:
// channels / 128 blocks, or for 256 channels the analyser's 512 summed in
// pairs. Stops at the first block that fails; `counts` then holds part of a
// spectrum and must not be taken. Needs nothing of SharedState.
TransferResult ReadSpectrumCounts(const LinkPort& port, int channels, std::span<std::int32_t> counts);
// "$R0;" into `status`, which changes only when the read is ok.
TransferResult ReadStatusBlock(const LinkPort& port, detkit::StatusBlock& status);

// Reads ChannelCount channels into LiveSpectrum, then sets MaxCount and
// CountRate (the total count). All or nothing: when any block fails,
// LiveSpectrum, MaxCount and CountRate stay as they were.
TransferResult ReadSpectrumResult(SharedState& s);
// Takes a whole spectrum read aside: its channels in use into LiveSpectrum,
// MaxCount and CountRate (the total) with it.
void TakeSpectrumCounts(SharedState& s, std::span<const std::int32_t> counts);
int ReadSpectrum(SharedState& s);
// "$R0;": replaces StatusBlock with the 310-byte reply; on failure the previous
// StatusBlock stays whole.
int ReadStatus(SharedState& s);

} // namespace detkit

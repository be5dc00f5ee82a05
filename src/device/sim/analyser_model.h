// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analyser behind the simulated link: its command set, its display,
// Poisson counting of a NaI(Tl) spectrum with dead time, scan passes, and the
// blocks it answers reads with. It knows nothing of USB: it is given whole
// commands and the time, and answers with the bytes of the reply.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/sim/analyser_display.h"
#include "device/sim/nai_spectrum.h"
#include "device/sim/passing_source.h"
#include "state/shared_state.h"
#include "state/status_block.h"

namespace detkit {

class AnalyserModel {
  public:
    using Reply = std::vector<std::uint8_t>;
    static constexpr std::uint8_t kRefusal = '?'; // the reply to a command it does not take

    AnalyserModel(std::uint64_t seed, double deadTimeUs, std::int64_t now);

    // Everything back to its state at power-up, at monotonic time `now` (ms).
    void powerUp(std::int64_t now);
    // The reply to `command` ("$" ... ";"), with what the command does done.
    Reply reply(const std::string& command);
    // Brings the counting up to monotonic time `now` (ms).
    void update(std::int64_t now);

    void setSamplePresent(bool present) { sampler_.setSamplePresent(present); }
    void setSampleLines(std::optional<std::vector<GammaLine>> lines) { sampler_.setSampleLines(std::move(lines)); }

    bool acquiring() const { return acquiring_; }
    bool scanMode() const { return scanMode_; }
    int memoryChannels() const { return memoryChannels_; }
    int presetTime() const { return preset_; }
    std::int64_t elapsedMs() const { return elapsedMs_; }
    std::int64_t totalCounts() const { return totalCounts_; }
    const std::string& clockSetting() const { return clockSetting_; } // yymmddhhmm
    const AnalyserDisplay& display() const { return display_; }
    std::span<const std::int32_t> counts() const { return counts_; }
    int completedPasses() const { return completedPasses_; }

  private:
    // One command each, given what follows the command's letters.
    template <void (AnalyserDisplay::*Action)()> Reply onDisplay(std::string_view);
    Reply start(std::string_view);
    Reply startScan(std::string_view);
    Reply stop(std::string_view);
    Reply clear(std::string_view);
    Reply clearScan(std::string_view);
    Reply setPreset(std::string_view digits);
    Reply setMemory(std::string_view blocks);
    Reply setCursor(std::string_view digits);
    Reply setClock(std::string_view digits);
    Reply read(std::string_view block);
    Reply setStep(std::string_view step);
    Reply endScroll(std::string_view);

    Reply statusBlock();
    Reply spectrumBlock(int block) const;
    void countFor(std::int64_t ms);

    double deadTimeUs_; // per recorded event
    SpectrumSampler sampler_;
    PassingSource scanSource_; // what scan passes count
    std::int64_t lastUpdateMs_ = 0;
    bool acquiring_ = false;
    bool scanMode_ = false;
    int memoryChannels_ = 2048;
    int preset_ = 36000; // 0.1 s; one scan pass in scan mode
    std::vector<std::int32_t> counts_ = std::vector<std::int32_t>(kMaxChannels, 0);
    std::vector<std::int32_t> scanBank_ = std::vector<std::int32_t>(kMaxChannels, 0); // last whole pass
    std::int64_t elapsedMs_ = 0;
    std::int64_t totalCounts_ = 0;
    std::int64_t passElapsedMs_ = 0;
    int completedPasses_ = 0;
    int passesToReport_ = 0;
    std::string clockSetting_;
    AnalyserDisplay display_;
};

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
// The poll tick (Timer1Timer) of both modes over status blocks that come from
// the input, served at once by a driver that acknowledges every command.
// Window, cursor, full-scale step, elapsed time, total count, pass flag and
// profile are the analyser's word: no value of theirs may break the tick or
// the redraw it ends with.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <string>

#include "acquisition/acquisition_control.h"
#include "device/commands.h"
#include "device/link.h"
#include "device/sim/simulated_analyser.h"
#include "display/vertical_scale.h"
#include "fuzz_input.h"
#include "harness.h"
#include "one_device_driver.h"
#include "platform/byte_order.h"
#include "platform/clock.h"

namespace detkit::fuzz {

namespace {

constexpr int kChannelChoices[] = {256, 512, 1024, 2048, 4096};
constexpr std::size_t kMaxTicks = 4;

// Count number `i` of spectrum block `block`: a few shapes, extremes included.
std::int32_t countAt(std::uint32_t seed, int block, int i)
{
    const std::uint32_t x = (seed ^ static_cast<std::uint32_t>(block * 131 + i)) * 2654435761u;
    switch (seed & 3) {
    case 0:
        return static_cast<std::int32_t>(x % 1000);
    case 1: {
        constexpr std::int32_t extremes[] = {INT32_MAX, INT32_MIN, -1, 0};
        return extremes[i & 3];
    }
    case 2:
        return static_cast<std::int32_t>(x);
    default:
        return static_cast<std::int32_t>(seed >> 2);
    }
}

class StatusServer final : public OneDeviceDriver {
  public:
    std::vector<std::array<std::uint8_t, StatusBlock::kSize>> statuses;
    std::uint32_t countsSeed = 0;

    DriverStatus purge(DriverHandle, unsigned flags) override
    {
        if ((flags & purgeReceive) != 0)
            pending_.clear();
        return DriverStatus::ok;
    }
    DriverStatus write(DriverHandle, std::span<const std::uint8_t> bytes, std::size_t& written) override
    {
        written = bytes.size();
        const std::string command(bytes.begin(), bytes.end());
        if (command == kReadStatusCommand) {
            pending_.assign(StatusBlock::kSize, 0);
            if (!statuses.empty())
                pending_.assign(statuses[next_ % statuses.size()].begin(), statuses[next_ % statuses.size()].end());
            ++next_;
        } else if (command.starts_with("$R")) {
            const int block = std::atoi(command.c_str() + 2);
            pending_.assign(kSpectrumBlockBytes, 0);
            for (int i = 0; i < ReadBlockChannels; ++i)
                writeLe32(pending_, 4 * static_cast<std::size_t>(i),
                          static_cast<std::uint32_t>(countAt(countsSeed, block, i)));
        } else {
            pending_.assign(1, kAcknowledge);
        }
        return DriverStatus::ok;
    }
    DriverStatus queueStatus(DriverHandle, std::size_t& waiting) override
    {
        waiting = pending_.size();
        return DriverStatus::ok;
    }
    DriverStatus read(DriverHandle, std::span<std::uint8_t> dest, std::size_t& got) override
    {
        got = std::min(dest.size(), pending_.size());
        std::copy_n(pending_.begin(), got, dest.begin());
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(got));
        return DriverStatus::ok;
    }

  private:
    std::vector<std::uint8_t> pending_;
    std::size_t next_ = 0;
};

// Input: channel choice, flags (bit 0 scan mode, bit 1 log scale), preset
// (0.1 s), dead time per event (float bits), counts seed, scan preset, full
// scale step, cursor; then up to four 310-byte status blocks, one per tick.
struct Setting {
    std::uint8_t channelChoice;
    std::uint8_t flags;
    std::int32_t presetTime;
    float deadTimePerEvent;
    std::uint32_t countsSeed;
    std::int16_t scanPreset;
    std::uint8_t fullScaleIndex;
    std::int16_t cursor;
};

Setting takeSetting(FuzzInput& in)
{
    Setting s{};
    s.channelChoice = in.byte();
    s.flags = in.byte();
    s.presetTime = static_cast<std::int32_t>(in.u32());
    s.deadTimePerEvent = std::bit_cast<float>(in.u32());
    s.countsSeed = in.u32();
    s.scanPreset = static_cast<std::int16_t>(in.u16());
    s.fullScaleIndex = in.byte();
    s.cursor = static_cast<std::int16_t>(in.u16());
    return s;
}

SeedBuilder& putSetting(SeedBuilder& b, const Setting& s)
{
    return b.byte(s.channelChoice)
        .byte(s.flags)
        .u32(static_cast<std::uint32_t>(s.presetTime))
        .u32(std::bit_cast<std::uint32_t>(s.deadTimePerEvent))
        .u32(s.countsSeed)
        .u16(static_cast<std::uint16_t>(s.scanPreset))
        .byte(s.fullScaleIndex)
        .u16(static_cast<std::uint16_t>(s.cursor));
}

// A status block as the simulated analyser sends it after `commands`, at
// `atMs` on its clock.
std::vector<std::uint8_t> simulatedStatus(std::initializer_list<std::string_view> commands, std::int64_t atMs)
{
    ManualClock clock;
    SimulatedAnalyserOptions o;
    o.latencyPerExchangeMs = 0;
    o.transferUsPerByte = 0;
    SimulatedAnalyser sim(clock, o);
    std::array<std::string, 1> serials;
    std::int32_t attached = 0;
    DriverHandle h = kNoHandle;
    std::size_t n = 0;
    sim.listSerialNumbers(serials, attached);
    sim.open(serials[0], h);
    for (const std::string_view c : commands)
        sim.write(h, std::span(reinterpret_cast<const std::uint8_t*>(c.data()), c.size()), n);
    clock.advance(atMs);
    sim.purge(h, purgeReceive);
    const std::string_view status = kReadStatusCommand;
    sim.write(h, std::span(reinterpret_cast<const std::uint8_t*>(status.data()), status.size()), n);
    std::vector<std::uint8_t> reply(StatusBlock::kSize);
    sim.read(h, reply, n);
    reply.resize(n);
    return reply;
}

} // namespace

std::vector<std::vector<std::uint8_t>> seeds()
{
    std::vector<std::vector<std::uint8_t>> out;
    // An MCA run to its 2 s preset, at 2048 channels.
    SeedBuilder a;
    putSetting(a, {3, 0, 20, 1.8f, 0, 100, 2, 1024});
    for (const int ms : {500, 1000, 2000})
        a.bytes(simulatedStatus({"$M16;", "$G;"}, ms));
    out.push_back(a.take());
    // 4096 channels with the analyser's display moved: expanded, linear step 5.
    SeedBuilder b;
    putSetting(b, {4, 2, 600, 1.2f, 1, 100, 7, 4000});
    for (const int ms : {300, 600})
        b.bytes(simulatedStatus({"$M32;", "$G;", "$E;", "$E;", "$r;", "$V5;"}, ms));
    out.push_back(b.take());
    // The scan mode: passes of 0.5 s at 1024 channels, one of them reported done.
    SeedBuilder c;
    putSetting(c, {2, 1, 36000, 1.8f, 2, 5, 2, 512});
    for (const int ms : {200, 700, 1200})
        c.bytes(simulatedStatus({"$M8;", "$P5;", "$X;"}, ms));
    out.push_back(c.take());
    // 256 channels and extreme counts.
    SeedBuilder d;
    putSetting(d, {0, 0, 1, 0.0f, 1, 1, 1, 0});
    d.bytes(simulatedStatus({"$G;"}, 100));
    out.push_back(d.take());
    return out;
}

} // namespace detkit::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    detkit::fuzz::ensureGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace detkit;
    fuzz::ensureGuiApplication();
    fuzz::FuzzInput in(std::span(data, size));
    const fuzz::Setting setting = fuzz::takeSetting(in);

    ManualClock clock;
    fuzz::StatusServer driver;
    driver.countsSeed = setting.countsSeed;
    while (!in.empty() && driver.statuses.size() < fuzz::kMaxTicks) {
        std::array<std::uint8_t, StatusBlock::kSize> block{};
        const auto bytes = in.bytes(block.size());
        std::copy(bytes.begin(), bytes.end(), block.begin());
        driver.statuses.push_back(block);
    }

    SharedState* const s = &fuzz::freshState();
    Form f;
    s->io.clock = &clock;
    s->io.driver = &driver;
    fuzz::check(OpenDevice(*s, 0) == 1, "the server opens");
    s->ChannelCount = fuzz::kChannelChoices[setting.channelChoice % 5];
    s->AcquisitionMode = (setting.flags & 1) != 0 ? 0 : 1;
    s->LogScale = (setting.flags & 2) != 0 ? 1 : 0;
    s->McaSettings.presetTime = setting.presetTime;
    s->McaSettings.deadTimePerEvent = setting.deadTimePerEvent;
    s->ScanSettings.scanPreset = setting.scanPreset;
    s->FullScaleIndex = 1 + setting.fullScaleIndex % kFullScaleSteps;
    s->CursorChannel = std::clamp<int>(setting.cursor, 0, s->ChannelCount - 1);
    s->DisplayWindow = {0, s->ChannelCount - 1};
    s->Acquiring = 1;
    f.Timer1.enabled = true;

    for (std::size_t tick = 0; tick < std::max<std::size_t>(driver.statuses.size(), 1); ++tick) {
        Timer1Timer(*s, f);
        fuzz::check(s->FullScaleIndex >= 1 && s->FullScaleIndex <= kFullScaleSteps, "full-scale step on the ladder");
        // The preset end stops the timer; the operator starts again.
        f.Timer1.enabled = true;
        s->Acquiring = 1;
        clock.advance(100);
    }
    return 0;
}

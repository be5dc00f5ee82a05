// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/sim/analyser_model.h"

#include <algorithm>
#include <array>

#include "device/commands.h"
#include "platform/byte_order.h"

namespace detkit {

namespace {

bool allDigits(std::string_view s)
{
    // An empty argument is not digits, so a command with its number left out, such as "$P;", is
    // refused.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Two-digit field of a clock command within [lo, hi].
bool field(std::string_view digits, std::size_t at, int lo, int hi)
{
    // Callers check length and digits first; the two characters at `at` and `at + 1` are read as a
    // decimal number.
    const int v = (digits[at] - '0') * 10 + (digits[at + 1] - '0');
    return v >= lo && v <= hi;
}

} // namespace

AnalyserModel::AnalyserModel(std::uint64_t seed, double deadTimeUs, std::int64_t now)
    : deadTimeUs_(deadTimeUs), sampler_(seed), scanSource_(seed + 2)
{
    powerUp(now);
}

void AnalyserModel::powerUp(std::int64_t now)
{
    lastUpdateMs_ = now;
    acquiring_ = false;
    scanMode_ = false;
    memoryChannels_ = 2048;
    preset_ = 36000;
    std::ranges::fill(counts_, 0);
    std::ranges::fill(scanBank_, 0);
    elapsedMs_ = totalCounts_ = passElapsedMs_ = 0;
    completedPasses_ = passesToReport_ = 0;
    clockSetting_.clear();
    sampler_.setChannels(memoryChannels_);
    scanSource_.setChannels(memoryChannels_);
    scanSource_.restart();
    // A fresh display brings back logarithmic scale and step 2 before setChannels opens the window
    // on all 2048 channels.
    display_ = AnalyserDisplay{};
    display_.setChannels(memoryChannels_);
}

// ---- commands --------------------------------------------------------------

namespace {

struct Command {
    std::string_view name;
    bool prefix; // the name starts the command, what follows is its argument
    // A member pointer lets one table dispatch to any handler, each given the body with the
    // matched name cut off.
    AnalyserModel::Reply (AnalyserModel::*handler)(std::string_view argument);
};

AnalyserModel::Reply ack()
{
    return {kAcknowledge};
}

AnalyserModel::Reply refuse()
{
    return {AnalyserModel::kRefusal};
}

} // namespace

AnalyserModel::Reply AnalyserModel::reply(const std::string& command)
{
    // The first row that fits answers: "V" alone before "V" with a step.
    static constexpr Command kCommands[] = {
        {"G", false, &AnalyserModel::start},
        {"X", false, &AnalyserModel::startScan},
        {"S", false, &AnalyserModel::stop},
        {"C", false, &AnalyserModel::clear},
        {"CX", false, &AnalyserModel::clearScan},
        {"P", true, &AnalyserModel::setPreset},
        {"M", true, &AnalyserModel::setMemory},
        {"@C", true, &AnalyserModel::setCursor},
        {"t", true, &AnalyserModel::setClock},
        {"R", true, &AnalyserModel::read},
        // The display.
        {"O", false, &AnalyserModel::onDisplay<&AnalyserDisplay::setLog>},
        {"V", false, &AnalyserModel::onDisplay<&AnalyserDisplay::stepLower>},
        {"v", false, &AnalyserModel::onDisplay<&AnalyserDisplay::stepHigher>},
        {"V", true, &AnalyserModel::setStep},
        {"E", false, &AnalyserModel::onDisplay<&AnalyserDisplay::expand>},
        {"e", false, &AnalyserModel::onDisplay<&AnalyserDisplay::compress>},
        {"l", false, &AnalyserModel::onDisplay<&AnalyserDisplay::scrollLeft>},
        {"r", false, &AnalyserModel::onDisplay<&AnalyserDisplay::scrollRight>},
        {" ", false, &AnalyserModel::endScroll},
    };
    // The first and last characters are dropped unchecked: "$P100;" gives "P100", which the "P"
    // row answers with "100".
    const std::string_view body = std::string_view(command).substr(1, command.size() - 2); // between "$" and ";"
    for (const Command& c : kCommands)
        if (c.prefix ? body.starts_with(c.name) : body == c.name)
            return (this->*c.handler)(body.substr(c.name.size()));
    return refuse();
}

// One instantiation per display action fits the table's handler type; these rows are exact, so the
// argument is empty, and each is acknowledged.
template <void (AnalyserDisplay::*Action)()> AnalyserModel::Reply AnalyserModel::onDisplay(std::string_view)
{
    (display_.*Action)();
    return ack();
}

AnalyserModel::Reply AnalyserModel::start(std::string_view)
{
    // MCA mode keeps the counts already in memory, so counting resumes on top of them.
    acquiring_ = true;
    scanMode_ = false;
    return ack();
}

AnalyserModel::Reply AnalyserModel::startScan(std::string_view)
{
    acquiring_ = true;
    scanMode_ = true;
    // The first pass starts from empty memory; scanBank_ keeps the last whole pass and
    // completedPasses_ is not reset.
    std::ranges::fill(counts_, 0);
    passElapsedMs_ = 0;
    totalCounts_ = 0;
    scanSource_.restart();
    return ack();
}

AnalyserModel::Reply AnalyserModel::stop(std::string_view)
{
    acquiring_ = false;
    return ack();
}

AnalyserModel::Reply AnalyserModel::clear(std::string_view)
{
    std::ranges::fill(counts_, 0);
    // scanBank_ is left alone here; only clearScan empties it and drops passes not yet reported.
    elapsedMs_ = passElapsedMs_ = totalCounts_ = 0;
    return ack();
}

AnalyserModel::Reply AnalyserModel::clearScan(std::string_view)
{
    clear({});
    std::ranges::fill(scanBank_, 0);
    completedPasses_ = passesToReport_ = 0;
    return ack();
}

AnalyserModel::Reply AnalyserModel::setPreset(std::string_view n)
{
    // Nine digits at most keeps stoi within int; a preset of 0 is taken, and countFor treats it as
    // 1.
    if (!allDigits(n) || n.size() > 9)
        return refuse();
    preset_ = std::stoi(std::string(n));
    return ack();
}

AnalyserModel::Reply AnalyserModel::setMemory(std::string_view n)
{
    // Only these exact strings are sizes, so "04" is refused; counts and scan bank are emptied but
    // elapsedMs_ is kept.
    if (n != "4" && n != "8" && n != "16" && n != "32")
        return refuse();
    memoryChannels_ = std::stoi(std::string(n)) * ReadBlockChannels;
    sampler_.setChannels(memoryChannels_);
    scanSource_.setChannels(memoryChannels_);
    display_.setChannels(memoryChannels_);
    std::ranges::fill(counts_, 0);
    std::ranges::fill(scanBank_, 0);
    totalCounts_ = 0;
    return ack();
}

AnalyserModel::Reply AnalyserModel::setCursor(std::string_view n)
{
    // Exactly four digits, "$@C0100;" meaning channel 100; the display refuses a channel outside
    // the memory and keeps its cursor.
    if (n.size() != 4 || !allDigits(n) || !display_.setCursor(std::stoi(std::string(n))))
        return refuse();
    return ack();
}

// "t" yymmddhhmm: a date and time the clock can hold.
AnalyserModel::Reply AnalyserModel::setClock(std::string_view d)
{
    // The year digits take any value; month, day, hour and minute are range-checked in pairs:
    // "2407151230" is month 7, day 15, 12:30.
    if (d.size() != 10 || !allDigits(d) || !field(d, 2, 1, 12) || !field(d, 4, 1, 31) || !field(d, 6, 0, 23) ||
        !field(d, 8, 0, 59))
        return refuse();
    clockSetting_ = std::string(d);
    return ack();
}

// "R0" the status block, "R1" .. "R32" the blocks of the spectrum.
AnalyserModel::Reply AnalyserModel::read(std::string_view n)
{
    // "R" alone is refused; "R05" is block 5. A block beyond the current memory but within the
    // largest one is still answered from the full-length buffers.
    if (!allDigits(n) || n.size() > 2)
        return refuse();
    const int block = std::stoi(std::string(n));
    if (block == 0)
        return statusBlock();
    if (block > kMaxChannels / ReadBlockChannels)
        return refuse();
    return spectrumBlock(block);
}

AnalyserModel::Reply AnalyserModel::setStep(std::string_view step)
{
    return step.size() == 1 && display_.setStep(step[0] - '0') ? ack() : refuse();
}

AnalyserModel::Reply AnalyserModel::endScroll(std::string_view)
{
    return ack(); // the end of a scroll: nothing to do
}

// ---- blocks ----------------------------------------------------------------

AnalyserModel::Reply AnalyserModel::spectrumBlock(int block) const
{
    // A scan reads the last whole pass; MCA mode the memory as it counts.
    const std::vector<std::int32_t>& source = scanMode_ ? scanBank_ : counts_;
    std::vector<std::uint8_t> bytes(kSpectrumBlockBytes);
    const std::size_t first = static_cast<std::size_t>(block - 1) * ReadBlockChannels;
    for (std::size_t i = 0; i < ReadBlockChannels; ++i)
        writeLe32(bytes, 4 * i, static_cast<std::uint32_t>(source[first + i]));
    return bytes;
}

AnalyserModel::Reply AnalyserModel::statusBlock()
{
    std::vector<std::uint8_t> bytes(StatusBlock::kSize, 0);
    // The profile: the window in 256 slices (one channel each when narrower),
    // scaled so that the highest slice is 255.
    const int first = display_.first();
    const int n = display_.last() - first + 1;
    std::array<std::int64_t, StatusBlock::kProfileSize> slices{};
    for (int i = 0; i < StatusBlock::kProfileSize; ++i) {
        // A 2048-channel window gives 8 channels per slice, slice i covering first + 8i to first +
        // 8i + 7; a narrower window gives each channel a slice and leaves the rest at 0.
        const int lo = n >= StatusBlock::kProfileSize ? first + i * n / StatusBlock::kProfileSize : first + i;
        const int hi = n >= StatusBlock::kProfileSize ? first + (i + 1) * n / StatusBlock::kProfileSize : lo + 1;
        if (n < StatusBlock::kProfileSize && i >= n)
            break;
        for (int c = lo; c < hi && c < kMaxChannels; ++c)
            slices[static_cast<std::size_t>(i)] += counts_[static_cast<std::size_t>(c)];
    }
    // top is at least 1, so empty memory gives an all-zero profile rather than a division by zero;
    // with a top of 1000, a slice of 500 gives 127.
    const std::int64_t top = std::max<std::int64_t>(*std::ranges::max_element(slices), 1);
    for (std::size_t i = 0; i < slices.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(slices[i] * 255 / top, 0, 255));

    writeLe16(bytes, StatusBlock::windowFirstOffset, display_.first());
    writeLe16(bytes, StatusBlock::windowLastOffset, display_.last());
    writeLe16(bytes, StatusBlock::cursorOffset, display_.cursor());
    writeLe16(bytes, StatusBlock::vfsIndexOffset, display_.vfsIndex());
    // Elapsed time goes out in 10 ms units; a scan reports the current pass's time, not the run's.
    const std::int64_t elapsed = (scanMode_ ? passElapsedMs_ : elapsedMs_) / 10;
    writeLe32(bytes, StatusBlock::elapsedOffset, static_cast<std::uint32_t>(elapsed));
    writeLe32(bytes, StatusBlock::totalCountsOffset, static_cast<std::uint32_t>(totalCounts_));
    // Each completed pass is reported by exactly one status read.
    if (passesToReport_ > 0) {
        bytes[StatusBlock::passDoneOffset] = 1;
        --passesToReport_;
    }
    return bytes;
}

// ---- counting --------------------------------------------------------------

void AnalyserModel::update(std::int64_t now)
{
    // lastUpdateMs_ moves on even while stopped, so stopped time is never counted later.
    const std::int64_t dt = now - lastUpdateMs_;
    lastUpdateMs_ = now;
    if (acquiring_ && dt > 0)
        countFor(dt);
}

void AnalyserModel::countFor(std::int64_t ms)
{
    const std::span<std::int32_t> memory = std::span(counts_).first(static_cast<std::size_t>(memoryChannels_));
    if (!scanMode_) {
        totalCounts_ += sampler_.count(static_cast<double>(ms) / 1000.0, deadTimeUs_, memory);
        elapsedMs_ += ms;
        return;
    }
    // A preset of 50 (0.1 s units) makes a 5000 ms pass.
    const std::int64_t passMs = std::max(preset_, 1) * std::int64_t{100};
    // Passes the clock jumped over entirely are counted as done, not simulated.
    const std::int64_t skipped = (passElapsedMs_ + ms) / passMs;
    // 1000 ms into a 5000 ms pass with 20000 ms to count gives skipped 4: three passes are booked
    // uncounted and the last 5000 ms are simulated, ending a pass so scanBank_ holds counted data.
    if (skipped > 2) {
        const std::int64_t whole = skipped - 1;
        completedPasses_ += static_cast<int>(whole);
        passesToReport_ += static_cast<int>(whole);
        ms -= whole * passMs;
        scanSource_.skip(static_cast<double>(whole * passMs) / 1000.0);
    }
    while (ms > 0) {
        // A step never crosses a pass boundary, so each pass gets only its own counts.
        const std::int64_t step = std::min(ms, passMs - passElapsedMs_);
        totalCounts_ += scanSource_.count(static_cast<double>(step) / 1000.0, deadTimeUs_, memory);
        passElapsedMs_ += step;
        elapsedMs_ += step;
        ms -= step;
        if (passElapsedMs_ >= passMs) {
            // The finished pass is copied to scanBank_ before memory empties for the next one.
            std::ranges::copy(counts_, scanBank_.begin());
            std::ranges::fill(counts_, 0);
            totalCounts_ = 0;
            passElapsedMs_ = 0;
            ++completedPasses_;
            ++passesToReport_;
        }
    }
}

} // namespace detkit

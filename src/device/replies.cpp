// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/replies.h"

#include <algorithm>

#include "device/commands.h"
#include "platform/byte_order.h"

namespace detkit {

// Any reply of at least one byte counts, so a one-byte "!" and a long reply that starts with "!"
// acknowledge the same way.
bool IsAcknowledged(std::span<const std::uint8_t> reply)
{
    return !reply.empty() && reply[0] == kAcknowledge;
}

int PlaceSpectrumBlock(std::span<const std::uint8_t> reply, int block, std::span<std::int32_t> spectrum)
{
    // A block below 1 is refused before block - 1 is taken as a size, where it would wrap to a
    // huge offset.
    if (block < 1)
        return 0;
    const std::size_t first = static_cast<std::size_t>(block - 1) * ReadBlockChannels;
    if (first >= spectrum.size())
        return 0;
    // Only whole 4-byte channels count, within one block and the room left: block 3 of a
    // 300-channel spectrum starts at 256 and stores at most 44, and a 10-byte reply gives 2.
    const std::size_t channels =
        std::min({reply.size() / 4, static_cast<std::size_t>(ReadBlockChannels), spectrum.size() - first});
    for (std::size_t i = 0; i < channels; ++i)
        spectrum[first + i] = readLe32(reply, 4 * i);
    return static_cast<int>(channels);
}

std::size_t CopyStatusBlock(std::span<const std::uint8_t> reply, StatusBlock& status)
{
    const std::size_t n = std::min(reply.size(), status.bytes.size());
    std::copy_n(reply.begin(), n, status.bytes.begin());
    return n;
}

SpectrumSummary SummariseSpectrum(std::span<const std::int32_t> channels)
{
    SpectrumSummary result;
    // Summing as unsigned 32 bits makes the wrap on overflow defined, which signed addition would
    // not be.
    std::uint32_t sum = 0;
    for (const std::int32_t c : channels) {
        // maxCount starts at 0, so negative counts never lower it.
        if (c > result.maxCount)
            result.maxCount = c;
        sum += static_cast<std::uint32_t>(c);
    }
    result.total = static_cast<float>(sum);
    return result;
}

std::size_t CombineChannelPairs(std::span<const std::int32_t> from, std::span<std::int32_t> to)
{
    const std::size_t n = std::min(from.size() / 2, to.size());
    for (std::size_t i = 0; i < n; ++i)
        to[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(from[2 * i]) +
                                          static_cast<std::uint32_t>(from[2 * i + 1]));
    return n;
}

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/poll_read.h"

#include <algorithm>

#include "device/protocol.h"

namespace detkit {

McaPollRead ReadMcaPoll(const LinkPort& port, int channels)
{
    McaPollRead read;
    // Clamped to 0 .. kMaxChannels. The status is read only after a whole spectrum; otherwise it
    // keeps driverFailure.
    read.channels = std::clamp(channels, 0, kMaxChannels);
    read.spectrum = ReadSpectrumCounts(port, read.channels, read.counts);
    if (read.spectrum == TransferResult::ok)
        read.status = ReadStatusBlock(port, read.statusBlock);
    return read;
}

} // namespace detkit

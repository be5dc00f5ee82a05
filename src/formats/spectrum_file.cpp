// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/spectrum_file.h"

#include <QFile>

#include <algorithm>

#include "formats/spectrum_header_codec.h"
#include "platform/byte_order.h"
#include "platform/format.h"

namespace detkit {

namespace {

constexpr std::size_t kHeaderSize = SpectrumHeader::kSize;

// Takes the result by value and only sets the failure fields, so the header, counts and n already
// filled in stay in the refusal for --info.
ReadResult refuse(ReadResult r, FileReadStatus status, std::size_t offset, std::string reason)
{
    r.ok = false;
    r.status = status;
    r.offset = offset;
    r.reason = std::move(reason);
    return r;
}

} // namespace

ReadResult parseSpectrumBytes(std::span<const std::uint8_t> bytes)
{
    ReadResult r;
    // A short file's offset is its own size, the point where the header ran out.
    if (bytes.size() < kHeaderSize)
        return refuse(std::move(r), FileReadStatus::shorterThanHeader, bytes.size(),
                      Format("file is %zu bytes, shorter than the 1024-byte header", bytes.size()));

    r.header = decodeHeader(bytes);
    // Forces the two text fields to end in a NUL, so later text reads cannot run past them;
    // decodeHeader takes them as they lie.
    terminateHeaderText(r.header.comment);
    terminateHeaderText(r.header.sampleId);

    // Only the first kFileMaxBytes count: 1024 + 16 × 512 × 4 = 33792 bytes, at most 8192 counts.
    // The division by 4 drops a trailing partial count.
    const auto body = bytes.subspan(kHeaderSize, std::min(bytes.size(), kFileMaxBytes) - kHeaderSize);
    const std::size_t whole = body.size() / 4;
    r.counts.resize(whole);
    for (std::size_t i = 0; i < whole; ++i)
        r.counts[i] = readLe32(body, 4 * i);

    const int channels = r.header.channels;
    // n is whole blocks × 512. For example, 1500 counts give 2 blocks, so n = 1024. With a header
    // of 1024 channels the file is accepted and the other 476 counts are ignored.
    const auto blocks = static_cast<std::int32_t>(whole / kFileBlockCounts);
    r.n = blocks * kFileBlockCounts;
    // The exact 256-channel case, which has no whole block, is let through so that 256-channel
    // saves read back.
    if (channels == 256 && whole == 256)
        r.n = 256;

    if (r.n == 0)
        return refuse(std::move(r), FileReadStatus::noWholeBlock, kHeaderSize,
                      Format("header says %d channels but the file holds %zu counts, not one whole block of 512",
                             channels, whole));
    // More than 4096 means nine blocks or more. The offset marks the first byte past 4096 counts:
    // 1024 + 16384 = 17408.
    if (r.n > kFileMaxCounts)
        return refuse(std::move(r), FileReadStatus::tooManyCounts, kHeaderSize + 4 * std::size_t{kFileMaxCounts},
                      Format("header says %d channels but the file holds more than 4096 counts (%d in whole blocks)",
                             channels, r.n));
    // The fault lies in the header, so the offset points at the channels field rather than at the
    // counts.
    if (channels != r.n)
        return refuse(
            std::move(r), FileReadStatus::channelMismatch, HeaderOffset::channels,
            Format("header says %d channels but the file holds %d counts in whole blocks of 512", channels, r.n));

    r.ok = true;
    r.status = FileReadStatus::accepted;
    return r;
}

ReadResult readSpectrumFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        ReadResult r;
        r.path = path;
        return refuse(std::move(r), FileReadStatus::cannotOpen, 0,
                      "cannot open the file: " + file.errorString().toStdString());
    }
    // Reading stops at kFileMaxBytes, so an oversized file is never loaded whole.
    const QByteArray data = file.read(static_cast<qint64>(kFileMaxBytes));
    ReadResult r = parseSpectrumBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())));
    r.path = path;
    // Past what the reader counts, the file is something else (or a sparse
    // giant): its size says more than a count of blocks would.
    if (r.status == FileReadStatus::tooManyCounts && file.size() > static_cast<qint64>(kFileMaxBytes))
        r.reason = Format("file is %lld bytes, too large for a spectrum file (at most %zu)",
                          static_cast<long long>(file.size()),
                          SpectrumHeader::kSize + 4 * std::size_t{kFileMaxCounts + kFileBlockCounts - 1});
    return r;
}

std::vector<std::uint8_t> encodeSpectrumFile(const SpectrumHeader& header, std::span<const std::int32_t> counts)
{
    // Zero-initialised, with exactly 4 bytes per count after the header.
    std::vector<std::uint8_t> bytes(kHeaderSize + 4 * counts.size());
    const HeaderBytes head = encodeHeader(header);
    std::copy(head.begin(), head.end(), bytes.begin());
    const std::span<std::uint8_t> out(bytes);
    for (std::size_t i = 0; i < counts.size(); ++i)
        writeLe32(out, kHeaderSize + 4 * i, static_cast<std::uint32_t>(counts[i]));
    return bytes;
}

WriteResult writeSpectrumFile(const std::string& path, const SpectrumHeader& header,
                              std::span<const std::int32_t> counts, const ChunkWriter& writeChunk)
{
    WriteResult w;
    // Checked before anything is encoded, so on a mismatch the target is untouched and
    // bytesWritten stays 0.
    if (counts.size() > std::size_t{kFileMaxCounts} || static_cast<int>(counts.size()) != header.channels) {
        w.reason = Format("header says %d channels but %zu counts were given", int{header.channels}, counts.size());
        return w;
    }

    const std::vector<std::uint8_t> bytes = encodeSpectrumFile(header, counts);
    // The header size and a 2048-byte block size let replaceFile hand writeChunk the header, then
    // one 512-count block at a time.
    const ReplaceResult r = replaceFile(path, bytes, {writeChunk, kHeaderSize, std::size_t{kFileBlockCounts} * 4});
    w.bytesWritten = r.bytesWritten;
    if (!r.ok) {
        w.reason = r.reason;
        return w;
    }
    w.ok = true;
    return w;
}

} // namespace detkit

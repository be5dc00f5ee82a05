// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screenshot_file.h"

#include <span>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace detkit {

ReplaceResult savePngFile(const QImage& image, const std::string& path)
{
    // The whole PNG is built in memory first, so a failed encoding returns before the file at
    // `path` is touched.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        ReplaceResult r;
        r.reason = "the picture could not be encoded as PNG";
        return r;
    }
    buffer.close();
    // The PNG bytes are handed to replaceFile, and its result, ok or with a reason, is returned
    // unchanged.
    return replaceFile(
        path, std::span(reinterpret_cast<const std::uint8_t*>(png.constData()), static_cast<std::size_t>(png.size())));
}

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture of the window as a PNG file, written the one way this program
// replaces files: a full disk leaves the old picture as it was, and a pipe
// or a device is refused at once instead of blocking.

#include <string>

#include "platform/replace_file.h"

class QImage;

namespace detkit {

// Encodes `image` as PNG in memory, then replaces `path` with it. Not ok with
// a reason when encoding fails or the file cannot be replaced.
ReplaceResult savePngFile(const QImage& image, const std::string& path);

} // namespace detkit

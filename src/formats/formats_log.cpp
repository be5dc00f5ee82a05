// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/formats_log.h"

namespace detkit {
// Messages below warning level in this category stay off unless logging rules enable them.
Q_LOGGING_CATEGORY(lcFormats, "detkit.formats", QtWarningMsg)
}

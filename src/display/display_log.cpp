// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/display_log.h"

namespace detkit {
// Defines the display category; messages below warnings stay hidden by default.
Q_LOGGING_CATEGORY(lcDisplay, "detkit.display", QtWarningMsg)
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_log.h"

namespace detkit {
// Only warnings and more severe messages show unless otherwise enabled.
Q_LOGGING_CATEGORY(lcApp, "detkit.app", QtWarningMsg)
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/device_log.h"

namespace detkit {
// Warnings and above are on by default; qCDebug messages stay silent.
Q_LOGGING_CATEGORY(lcDevice, "detkit.device", QtWarningMsg)
}

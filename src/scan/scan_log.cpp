// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/scan_log.h"

namespace detkit {
// Messages below warning severity stay off unless logging rules enable them.
Q_LOGGING_CATEGORY(lcScan, "detkit.scan", QtWarningMsg)
}

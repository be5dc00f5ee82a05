// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report_log.h"

namespace detkit {
// Messages below warning level stay off unless logging rules enable them.
Q_LOGGING_CATEGORY(lcReport, "detkit.report", QtWarningMsg)
}

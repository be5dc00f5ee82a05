// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/analysis_log.h"

namespace detkit {
// Only warnings and above print unless logging rules enable lower levels.
Q_LOGGING_CATEGORY(lcAnalysis, "detkit.analysis", QtWarningMsg)
}

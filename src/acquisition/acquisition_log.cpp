// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/acquisition_log.h"

namespace detkit {
// Debug and info messages stay hidden unless logging rules enable them.
Q_LOGGING_CATEGORY(lcAcquisition, "detkit.acquisition", QtWarningMsg)
}

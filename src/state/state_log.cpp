// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/state_log.h"

namespace detkit {
// Defines lcState under the name "detkit.state"; debug and info messages stay off unless enabled
// by a logging rule.
Q_LOGGING_CATEGORY(lcState, "detkit.state", QtWarningMsg)
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The log category "detkit.scan": the scan mode.
// Warnings are shown, the rest only when QT_LOGGING_RULES asks for it.

#include <QLoggingCategory>

namespace detkit {
Q_DECLARE_LOGGING_CATEGORY(lcScan)
}

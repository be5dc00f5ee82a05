// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The log category "detkit.display": the plot and its readouts.
// Warnings are shown, the rest only when QT_LOGGING_RULES asks for it.

#include <QLoggingCategory>

namespace detkit {
Q_DECLARE_LOGGING_CATEGORY(lcDisplay)
}

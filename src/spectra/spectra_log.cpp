// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/spectra_log.h"

namespace detkit {
// Messages below warning level are off unless logging rules turn them on.
Q_LOGGING_CATEGORY(lcSpectra, "detkit.spectra", QtWarningMsg)
}

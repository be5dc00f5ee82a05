// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The container calibrations on disk and from the command line: the folder
// they are kept in, and --make-calibration's options as the analysis takes them.

#include <string>

#include "analysis/container_calibration.h"
#include "app/options.h"

namespace detkit {

// The folder beside the settings file where the calibrations are kept
// (~/.config/detkit/calibration), one file per container as the
// interference sets beside it.
std::string calibrationFolder();

// --make-calibration with its references; a number that is not one is
// refused with one line, as the command's own refusals.
CommandOutput makeCalibrationFromOptions(const Options& options, const std::string& today);

// --max-calibration-age's days; nothing when it is not a whole number >= 0.
std::optional<int> calibrationAgeDays(const std::string& text);

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operator's choices for the result details, kept between runs with
// QSettings: k, the coefficients' relative uncertainty, the limit category
// (with the figure of "User-defined") and the last sample mass typed. The
// arithmetic never reads them: the window passes them in.

#include <optional>

#include "analysis/result_details.h"

class QSettings;

namespace detkit {

// Stored values that make no sense (a k of 0, an unknown category) give way
// to the defaults, one by one.
ResultDetailsSettings loadResultSettings(const QSettings& store);
void saveResultSettings(QSettings& store, const ResultDetailsSettings& settings);

// The mass typed last, kg; nothing when none was or it is not above 0.
std::optional<float> loadLastSampleMass(const QSettings& store);
void saveLastSampleMass(QSettings& store, float massKg);

} // namespace detkit

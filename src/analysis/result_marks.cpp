// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/result_marks.h"

#include <cmath>

#include "platform/format.h"

namespace detkit {

namespace {

std::string markOf(const CharacteristicLimits& l)
{
    if (l.detected)
        return "detected";
    if (!l.detectionLimit || !std::isfinite(*l.detectionLimit))
        return "n.d.";
    const double y = *l.detectionLimit;
    return "n.d. < " + (std::fabs(y) < 1e6 ? Format("%.1f", y) : Format("%.3g", y));
}

} // namespace

std::string verdictLine(const ResultDetails& d)
{
    return "Cs-134 + Cs-137 (" + d.category + "): " + d.verdict;
}

std::optional<ResultMarks> resultMarksOf(const ResultDetails& d)
{
    if (!d.ok)
        return std::nullopt;
    ResultMarks m;
    // Mark i belongs to detail row i: Cs-All, Cs-134, Cs-137, K-40.
    for (std::size_t i = 0; i < d.rows.size(); ++i)
        m.rows[i] = markOf(d.rows[i].limits);
    m.verdict = verdictLine(d);
    return m;
}

std::optional<ResultMarks> resultMarks(const SharedState& s, const ResultDetailsSettings& settings)
{
    return resultMarksOf(resultDetails(s, settings));
}

} // namespace detkit

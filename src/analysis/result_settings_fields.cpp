// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/result_settings_fields.h"

#include <cmath>

#include "platform/convert.h"

namespace detkit {

namespace {

// A typed number; nothing for anything else.
std::optional<double> typedNumber(const std::string& text)
{
    // StrToFloat throws ConversionError on text it cannot read; catching it turns that into no
    // value, so a bad field is refused and never throws out of the parse.
    try {
        return StrToFloat(text);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

bool blank(const std::string& text)
{
    // Only spaces and tabs count as blank; an empty string is blank too, since npos is returned.
    return text.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

ResultSettingsParse parseResultSettings(const ResultSettingsFields& fields, const ResultDetailsSettings& current)
{
    // All three numbers are converted before any check. The checks then run in the order k,
    // uncertainty, category, user limit, so the first failure is the one reported.
    const std::optional<double> k = typedNumber(fields.k);
    const std::optional<double> urel = typedNumber(fields.coefficientUncertainty);
    const std::optional<double> user = typedNumber(fields.userLimit);
    // The negated comparisons make NaN fail along with out-of-range values.
    if (!k || !(*k > 0) || !(*k < 10))
        return {std::nullopt, "k must be a number above 0 and below 10"};
    if (!urel || !(*urel >= 0) || !(*urel < 100))
        return {std::nullopt, "the coefficient uncertainty must be a percentage from 0 to below 100"};
    if (!limitCategoryNamed(fields.category))
        return {std::nullopt, "no limit category \"" + fields.category + "\""};
    // Only this field needs the finiteness check; the upper bounds on k and the uncertainty
    // already exclude infinity.
    if (!user || !(*user > 0) || !std::isfinite(*user))
        return {std::nullopt, "the user-defined limit must be a number of Bq/kg above 0"};
    // The result starts as a copy of current, so nothing changes unless every check passed; one k
    // sets both kAlpha and kBeta.
    ResultDetailsSettings next = current;
    next.limits.kAlpha = next.limits.kBeta = *k;
    // The percentage becomes a fraction: 5 gives 0.05.
    next.limits.coefficientUrel = *urel / 100;
    next.category = fields.category;
    next.userLimit = *user;
    return {next, {}};
}

CountingTargetParse parseCountingTarget(const std::string& text)
{
    // A blank field is accepted with no target, meaning a quarter of the limit.
    if (blank(text))
        return {true, std::nullopt, {}};
    const std::optional<double> t = typedNumber(text);
    if (!t || !(*t > 0) || !std::isfinite(*t))
        return {false, std::nullopt, "The target must be a number of Bq/kg above 0"};
    return {true, *t, {}};
}

} // namespace detkit

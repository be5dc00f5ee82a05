// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/result_settings.h"

#include <cmath>

#include <QSettings>

#include "spectra/sample_record.h"

namespace detkit {

namespace {

// The five keys all live under "ResultDetails/" in the QSettings store, and load and save share
// them, so renaming one drops its stored value on the next run.
constexpr const char* kK = "ResultDetails/k";
constexpr const char* kCoefficientUncertainty = "ResultDetails/coefficientUncertaintyPercent";
constexpr const char* kCategory = "ResultDetails/limitCategory";
constexpr const char* kUserLimit = "ResultDetails/userLimitBqPerKg";
constexpr const char* kLastMass = "ResultDetails/lastMassKg";

// A stored number, when it is one and `fits` it.
template <class Fits> std::optional<double> storedNumber(const QSettings& store, const char* key, Fits fits)
{
    bool ok = false;
    const double x = store.value(key).toDouble(&ok);
    return ok && std::isfinite(x) && fits(x) ? std::optional(x) : std::nullopt;
}

} // namespace

ResultDetailsSettings loadResultSettings(const QSettings& store)
{
    ResultDetailsSettings s;
    // A stored k outside (0, 10) is ignored and the default stays; one stored k sets both kAlpha
    // and kBeta, while saving writes kAlpha alone.
    if (const auto k = storedNumber(store, kK, [](double x) { return x > 0 && x < 10; }))
        s.limits.kAlpha = s.limits.kBeta = *k;
    // The value is stored as a percent: 5 loads as a coefficientUrel of 0.05, and 100 or more is
    // refused.
    if (const auto u = storedNumber(store, kCoefficientUncertainty, [](double x) { return x >= 0 && x < 100; }))
        s.limits.coefficientUrel = *u / 100;
    // Only a name that limitCategoryNamed accepts replaces the default category.
    const std::string category = store.value(kCategory).toString().toStdString();
    if (limitCategoryNamed(category))
        s.category = category;
    if (const auto limit = storedNumber(store, kUserLimit, [](double x) { return x > 0; }))
        s.userLimit = *limit;
    return s;
}

void saveResultSettings(QSettings& store, const ResultDetailsSettings& settings)
{
    store.setValue(kK, settings.limits.kAlpha);
    store.setValue(kCoefficientUncertainty, settings.limits.coefficientUrel * 100);
    store.setValue(kCategory, QString::fromStdString(settings.category));
    store.setValue(kUserLimit, settings.userLimit);
}

std::optional<float> loadLastSampleMass(const QSettings& store)
{
    // The range check runs on the value after it is narrowed to float, so a double too large for
    // float becomes infinite and is refused, as are 0 and negatives.
    const auto m = storedNumber(store, kLastMass, [](double x) {
        const auto asFloat = static_cast<float>(x);
        return asFloat > 0 && std::isfinite(asFloat);
    });
    return m ? std::optional(static_cast<float>(*m)) : std::nullopt;
}

void saveLastSampleMass(QSettings& store, float massKg)
{
    store.setValue(kLastMass, QString::fromStdString(sampleMassText(massKg))); // "0.748", not its float's digits
}

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of a container's calibration: coefficients from reference
// measurements, their use and the warnings; the file and the command are in
// container_calibration_file.cpp.
#include "analysis/container_calibration.h"

#include <cmath>
#include <numbers>

#include "analysis/activity_evaluation.h"
#include "analysis/quality_checks.h"
#include "platform/format.h"

namespace detkit {

namespace {

// Turns reference spectra and a background, all measured in one container, into a conversion
// coefficient for each analysis window, then hands the result to the analysis and reports it.
// makeContainerCalibration checks the background, then takes each reference in turn: it checks the
// spectrum, carries the certified activity to the spectrum's date with referenceActivity, sums the
// reference and background counts in the window, and divides activity by net rate. Windows with no
// reference fall back to the factory table, with Cs-134 scaled from a measured Cs-All, and set 1
// is derived from set 0. calibrationInUse flattens the calibration for the analysis,
// calibrationWarnings checks it against a sample, and calibrationSummary prints it.
constexpr int kAnalysisChannels = 2048;
// Names of windows 0, 1 and 2 in the column order of the sets; used only in the printed summary.
constexpr const char* kWindowNames[3] = {"K-40", "Cs-All", "Cs-134"};
// A net rate known worse than this is no calibration.
constexpr double kLargestRateUrel = 0.5;

// A refusal has no calibration and carries the reason; callers return it at the first problem, so
// later references are never examined.
CalibrationOutcome refused(const std::string& reason)
{
    return {std::nullopt, reason};
}

// Window w of the analysis as channels of the 2048-channel spectrum: each
// compressed channel j is channels 2j and 2j + 1 as loaded.
ChannelWindow loadedWindow(std::size_t w)
{
    // Example: a compressed window of channels 10 to 20 becomes loaded channels 20 to 41, so the
    // high end takes both halves of its last compressed channel.
    return {2 * AnalysisWindows[w].lowCh, 2 * AnalysisWindows[w].highCh + 1};
}

std::size_t windowOf(CalibrationKind kind)
{
    // KCl counts in the K-40 column (0), Cs-137 in Cs-All (1), and every other kind, here Cs-134,
    // in column 2.
    return kind == CalibrationKind::kcl ? 0 : kind == CalibrationKind::cs137 ? 1 : 2;
}

const char* nuclideOf(CalibrationKind kind)
{
    // Names the nuclide, not the window: Cs-137 gives "Cs-137" although its window is called
    // Cs-All.
    return kind == CalibrationKind::kcl ? "K-40" : kind == CalibrationKind::cs137 ? "Cs-137" : "Cs-134";
}

std::string spectrumProblem(const ReferenceSpectrum& s, const std::string& what)
{
    // Empty text when the spectrum is usable, otherwise the first problem found; a NaN real time
    // fails the !(> 0) test as well.
    if (s.counts.size() != kAnalysisChannels)
        return "the " + what + " has " + std::to_string(s.counts.size()) + " channels; the analysis windows need 2048";
    if (!(s.realTime > 0) || !std::isfinite(s.realTime))
        return "the " + what + " has no real time";
    return {};
}

bool positive(double x)
{
    return x > 0 && std::isfinite(x);
}

// The activity of a reference on its spectrum's date, with its u_rel.
std::optional<std::pair<double, double>> referenceActivity(const CalibrationReference& r, std::string& reason)
{
    const std::string name = nuclideOf(r.kind);
    // KCl needs only a mass, converted to grams and multiplied by the K-40 activity per gram of
    // KCl; no date is read and no decay correction is applied.
    if (r.kind == CalibrationKind::kcl) {
        if (!positive(r.massKg)) {
            reason = "the KCl mass must be a number of kg above 0";
            return std::nullopt;
        }
        return std::pair{r.massKg * 1000 * k40BqPerGramKcl(), kclActivityUrel()};
    }
    // The negated tests refuse NaN as well; uRel may be 0 but must stay below 1.
    if (!positive(r.bq) || !(r.uRel >= 0 && r.uRel < 1)) {
        reason = "the " + name + " reference needs an activity above 0 Bq and a relative uncertainty from 0 to 1";
        return std::nullopt;
    }
    if (r.spectrum.date.empty()) {
        reason = "the " + name + " reference spectrum holds no acquisition date to decay-correct its activity to";
        return std::nullopt;
    }
    // Any kind that is neither KCl nor Cs-137 takes the Cs-134 half-life.
    const double halfLife = r.kind == CalibrationKind::cs137 ? kCs137HalfLifeYears : kCs134HalfLifeYears;
    const std::optional<double> a = decayCorrected(r.bq, halfLife, r.date, r.spectrum.date);
    // decayCorrected returns nothing only when daysBetween cannot read one of the two dates.
    if (!a) {
        reason = "the " + name + " reference date \"" + r.date + "\" is not a date YYYY-MM-DD";
        return std::nullopt;
    }
    return std::pair{*a, r.uRel};
}

} // namespace

double k40BqPerGramPotassium()
{
    // The half-life is converted to seconds, so ln 2 / T is a decay constant in 1/s; multiplied by
    // the K-40 atoms per gram (abundance times N_A over the molar mass), it gives Bq per gram.
    const double seconds = kK40HalfLifeYears * kDaysPerYear * 86400;
    return std::numbers::ln2 / seconds * kK40Abundance * kAvogadro / kPotassiumMolarMass;
}

double k40BqPerGramKcl()
{
    // Scales by potassium's mass fraction in KCl, 39.0983 / 74.551.
    return k40BqPerGramPotassium() * kPotassiumMolarMass / kKclMolarMass;
}

double kclActivityUrel()
{
    // The relative uncertainties of abundance and half-life add in quadrature; the molar masses
    // and Avogadro's constant contribute nothing.
    return std::hypot(kK40AbundanceU / kK40Abundance, kK40HalfLifeU / kK40HalfLifeYears);
}

double decayFactor(double halfLifeYears, double days)
{
    // Example: 30 years' worth of days with a 30-year half-life gives exp(-ln 2) = 0.5.
    return std::exp(-std::numbers::ln2 * days / (halfLifeYears * kDaysPerYear));
}

std::optional<double> decayCorrected(double activity, double halfLifeYears, const std::string& referenceDate,
                                     const std::string& measuredDate)
{
    const std::optional<int> days = daysBetween(referenceDate, measuredDate);
    if (!days)
        return std::nullopt;
    return activity * decayFactor(halfLifeYears, *days);
}

CalibrationOutcome makeContainerCalibration(const ReferenceSpectrum& background,
                                            const std::vector<CalibrationReference>& references,
                                            const std::string& container, const std::string& made, double defaultUrel)
{
    // Checks run from the cheapest to the dearest, and each stops at the first refusal.
    if (references.empty())
        return refused("no reference: give a Cs-137 source, KCl or a Cs-134 source");
    if (container.empty())
        return refused("the calibration needs the container's name");
    if (const std::string p = spectrumProblem(background, "background"); !p.empty())
        return refused(p);
    ContainerCalibration c;
    c.container = container;
    c.made = made;
    c.background = background.fileName;
    c.backgroundDate = background.date;
    // One slot per window; a filled slot means its window already has a reference, which is how a
    // duplicate is caught.
    std::array<std::optional<CalibratedCoefficient>, 3> measured;
    for (const CalibrationReference& r : references) {
        const std::string name = nuclideOf(r.kind);
        const std::size_t w = windowOf(r.kind);
        // A second reference of the same kind refuses the whole calibration; neither reference is
        // chosen over the other.
        if (measured[w])
            return refused("the " + name + " reference is given twice");
        if (const std::string p = spectrumProblem(r.spectrum, name + " reference"); !p.empty())
            return refused(p);
        std::string reason;
        const auto activity = referenceActivity(r, reason);
        if (!activity)
            return refused(reason);
        const ChannelWindow window = loadedWindow(w);
        const double ng = windowSum(r.spectrum.counts, window);
        const double n0 = windowSum(background.counts, window);
        const double tg = r.spectrum.realTime;
        const double t0 = background.realTime;
        const double rate = ng / tg - n0 / t0;
        // Counts are Poisson, so u(n/t) = sqrt(n)/t; the gross and background terms add in
        // quadrature because the two counts are independent.
        const double rateU = std::sqrt(ng / (tg * tg) + n0 / (t0 * t0));
        // Example: ng = 1000 over 100 s and n0 = 900 over 100 s give a rate of 1 count/s with u =
        // sqrt(0.1 + 0.09) = 0.436, which is 44 % and passes. A rate of 0 or below, or NaN, is
        // refused.
        if (!(rate > 0) || !(rateU <= kLargestRateUrel * rate))
            return refused("the " + name + " reference shows no clear net counts in its window (channels " +
                           std::to_string(window[0]) + "-" + std::to_string(window[1]) + ") above the background");
        // For k = A / rate, the relative uncertainties of the activity and of the net rate add in
        // quadrature.
        const double uRel = std::hypot(activity->second, rateU / rate);
        measured[w] = CalibratedCoefficient{activity->first / rate, uRel, kOriginMeasured};
        c.sources.push_back(
            {name, r.spectrum.fileName, r.spectrum.date, r.kind == CalibrationKind::kcl ? std::string() : r.date,
             r.kind == CalibrationKind::kcl ? r.massKg : 0, activity->first, activity->second, rate, rateU});
        // YYYY-MM-DD texts order as their dates do, so c.measured ends as the latest reference
        // date; it stays empty only when every reference date is empty.
        if (r.spectrum.date > c.measured)
            c.measured = r.spectrum.date;
    }
    // A window with no reference takes its factory set-0 coefficient, defaultUrel and the origin
    // "factory".
    const auto& factory = ActivityCoefficients;
    for (std::size_t w = 0; w < 3; ++w)
        c.sets[0][w] = measured[w].value_or(CalibratedCoefficient{factory[0][w], defaultUrel, kOriginFactory});
    // Cs-134 is counted with the caesium window's efficiency changed in the
    // same proportion, when it was not measured itself.
    if (!measured[2] && measured[1])
        c.sets[0][2] = {factory[0][2] * measured[1]->k / factory[0][1], measured[1]->uRel, kOriginScaled};
    // Set 1 keeps set 0's ratio to the factory: k1 = k0 × factory1 / factory0 with the same u_rel.
    // For example, k0 = 110 against factory0 = 100 and factory1 = 120 gives 132. Everything not
    // purely factory becomes "scaled", so a measured set-0 coefficient is marked scaled in set 1.
    for (std::size_t w = 0; w < 3; ++w) {
        const CalibratedCoefficient& k0 = c.sets[0][w];
        c.sets[1][w] = {k0.k * factory[1][w] / factory[0][w], k0.uRel,
                        k0.origin == kOriginFactory ? kOriginFactory : kOriginScaled};
    }
    return {c, {}};
}

std::string calibrationDate(const ContainerCalibration& c)
{
    // Falls back to the day the calibration was made when no reference date was recorded.
    return c.measured.empty() ? c.made : c.measured;
}

CalibrationInUse calibrationInUse(const ContainerCalibration& c, const std::string& file)
{
    // Both sets' coefficients are copied but only set 0's u_rel, which set 1 shares by
    // construction.
    CalibrationInUse u;
    u.active = true;
    for (std::size_t s = 0; s < 2; ++s)
        for (std::size_t w = 0; w < 3; ++w)
            u.coefficients[s][w] = c.sets[s][w].k;
    for (std::size_t w = 0; w < 3; ++w)
        u.uRel[w] = c.sets[0][w].uRel;
    u.container = c.container;
    u.date = calibrationDate(c);
    u.file = file;
    return u;
}

std::vector<std::string> calibrationWarnings(const CalibrationInUse& c, const std::string& sampleContainer,
                                             const std::string& sampleDate, int maxAgeDays)
{
    std::vector<std::string> out;
    if (!c.active)
        return out;
    // The names are compared exactly as text; an empty sample container never matches a named
    // calibration.
    if (c.container != sampleContainer)
        out.push_back("The calibration is of the container \"" + c.container + "\", the sample is in " +
                      (sampleContainer.empty() ? std::string("no named container") : "\"" + sampleContainer + "\""));
    // No age warning is given when either date cannot be read or maxAgeDays is negative. The age
    // is counted from the calibration date to the sample date.
    const std::optional<int> age = daysBetween(c.date, sampleDate);
    if (maxAgeDays >= 0 && age && *age > maxAgeDays)
        out.push_back(Format("The calibration (%s) is %d days older than the sample; more than %d: calibrate again",
                             c.date.c_str(), *age, maxAgeDays));
    return out;
}

std::string calibrationSummary(const ContainerCalibration& c)
{
    std::string out = "calibration of \"" + c.container + "\"" +
                      (c.measured.empty() ? std::string() : ", measured " + c.measured) + "\n";
    for (const CalibrationSource& s : c.sources)
        out += Format("%-7s %.6g Bq on %s (u_rel %.4f)%s, net %.6g +/- %.3g count/s\n", s.nuclide.c_str(), s.activity,
                      s.measured.empty() ? "-" : s.measured.c_str(), s.activityUrel,
                      s.massKg > 0 ? Format(", KCl %.6g kg", s.massKg).c_str() : "", s.netRate, s.netRateU);
    for (std::size_t set = 0; set < 2; ++set)
        for (std::size_t w = 0; w < 3; ++w) {
            const CalibratedCoefficient& k = c.sets[set][w];
            // The printed +/- is the absolute uncertainty k × u_rel; the ratio divides by the
            // factory coefficient of the same set and window.
            out += Format("set %zu %-7s %10.5g +/- %8.3g Bq per count/s  %-8s  ratio to factory %.4f\n", set,
                          kWindowNames[w], k.k, k.k * k.uRel, k.origin.c_str(), k.k / ActivityCoefficients[set][w]);
        }
    return out;
}

} // namespace detkit

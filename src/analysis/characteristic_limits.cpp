// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/characteristic_limits.h"

#include <algorithm>
#include <cmath>

namespace detkit {

namespace {

bool finite(double x)
{
    return std::isfinite(x);
}

// Only activity, uncertainty and decision threshold are tested here. The detection limit is
// already optional and stays empty on its own failure.
std::optional<CharacteristicLimits> checked(const CharacteristicLimits& r)
{
    if (!finite(r.activity) || !finite(r.uncertainty) || !finite(r.decisionThreshold))
        return std::nullopt;
    return r;
}

// k_beta u_rel(w) >= 1, allowing for the rounding of u_rel^2 given as 1/k^2.
bool determinable(const UncertaintyModel& model, double kBeta)
{
    // c is u_rel(w)^2. Example with kBeta 1.645: u_rel 0.6 gives 2.706 × 0.36 = 0.974, which is
    // determinable; u_rel 0.61 gives 1.007, which is not. The 1e-12 margin treats c = 1/k^2
    // exactly as not determinable.
    return kBeta * kBeta * model.c < 1.0 - 1e-12;
}

double phi(double x)
{
    // The standard normal distribution function, written through erfc.
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

} // namespace

bool usable(const WindowMeasurement& m)
{
    // Zero counts are accepted and zero times are not, because every rate divides by a time.
    return m.grossTime > 0 && m.backgroundTime > 0 && m.grossCounts >= 0 && m.backgroundCounts >= 0 && m.w > 0 &&
           m.uRelW >= 0 && finite(m.grossCounts) && finite(m.backgroundCounts) && finite(m.grossTime) &&
           finite(m.backgroundTime) && finite(m.w) && finite(m.uRelW);
}

double activityOf(const WindowMeasurement& m, double rateShift)
{
    // Example: 1000 gross counts in 1000 s, 500 background counts in 1000 s and w = 2 give 2 × (1
    // − 0.5) = 1.
    return m.w * (m.grossCounts / m.grossTime - m.backgroundCounts / m.backgroundTime) - m.w * rateShift;
}

double uncertaintyOf(const WindowMeasurement& m, double y, double extraRateVariance)
{
    // Poisson counts give each rate the variance N/t^2. For the example above this is 0.0015,
    // times w^2 = 4 gives 0.006; with y = 1 and u_rel 0.1, adding 0.01 gives u = 0.126.
    const double counting =
        m.grossCounts / (m.grossTime * m.grossTime) + m.backgroundCounts / (m.backgroundTime * m.backgroundTime);
    return std::sqrt(m.w * m.w * (counting + extraRateVariance) + y * y * m.uRelW * m.uRelW);
}

// u~^2(y~) = w^2 ((r_0 + s)/t_g + r_0/t_0 + v) + y~ w/t_g + y~^2 u_rel^2.
UncertaintyModel windowModel(const WindowMeasurement& m, double rateShift, double extraRateVariance)
{
    // a is the variance at a true value of zero, when the gross rate is expected to be the
    // background rate plus the shift. b carries the gross counts a true value adds, and c the
    // relative uncertainty of w.
    const double r0 = m.backgroundCounts / m.backgroundTime;
    return {m.w * m.w * ((r0 + rateShift) / m.grossTime + r0 / m.backgroundTime + extraRateVariance), m.w / m.grossTime,
            m.uRelW * m.uRelW};
}

RowEstimate windowEstimate(const WindowMeasurement& m, double rateShift, double extraRateVariance)
{
    const double y = activityOf(m, rateShift);
    return {y, uncertaintyOf(m, y, extraRateVariance), windowModel(m, rateShift, extraRateVariance)};
}

RowEstimate differenceEstimate(const RowEstimate& total, const RowEstimate& part)
{
    // u~_total^2(y~ + p) + u_p^2 expanded in y~.
    const UncertaintyModel& t = total.model;
    // The total's model is taken at y~ + p, so the part's activity shifts b and folds into a
    // together with the part's variance.
    const double p = part.y;
    return {total.y - part.y,
            std::sqrt(total.u * total.u + part.u * part.u),
            {t.a + t.b * p + t.c * p * p + part.u * part.u, t.b + 2.0 * t.c * p, t.c}};
}

RowEstimate differenceEstimate(const RowEstimate& total, const RowEstimate& part, double covariance)
{
    RowEstimate r = differenceEstimate(total, part);
    // A zero covariance leaves the plain difference. Clipping at zero keeps the square root real
    // when the covariance outweighs both variances.
    if (covariance != 0) {
        r.u = std::sqrt(std::max(total.u * total.u + part.u * part.u - 2.0 * covariance, 0.0));
        r.model.a -= 2.0 * covariance;
    }
    return r;
}

std::optional<CharacteristicLimits> limitsOfRow(const RowEstimate& r, const LimitSettings& k)
{
    return checked(limitsOf(r.y, r.u, r.model, k));
}

double UncertaintyModel::at(double trueValue) const
{
    // A negative variance, possible after a covariance is subtracted, reads as zero uncertainty.
    const double v = a + b * trueValue + c * trueValue * trueValue;
    return v > 0 ? std::sqrt(v) : 0.0;
}

std::optional<double> detectionLimitByIteration(double decisionThreshold, const UncertaintyModel& model, double kBeta)
{
    if (!determinable(model, kBeta))
        return std::nullopt;
    // Start above zero: with no background 0 is a fixed point too, the wrong one.
    double y = std::max(2.0 * decisionThreshold, kBeta * kBeta * model.b);
    // Reached when the start is zero or NaN.
    if (!(y > 0))
        y = decisionThreshold > 0 ? decisionThreshold : 1.0;
    // Fixed-point steps y = y* + kβ·u~(y), at most 1000 of them. The loop stops once a step
    // changes y by no more than 1e-13 relative; if it never settles, the last iterate is returned.
    for (int i = 0; i < 1000; ++i) {
        const double next = decisionThreshold + kBeta * model.at(y);
        if (std::abs(next - y) <= 1e-13 * std::abs(next)) {
            y = next;
            break;
        }
        y = next;
    }
    return finite(y) ? std::optional<double>(y) : std::nullopt;
}

std::optional<double> detectionLimitClosedForm(double decisionThreshold, const UncertaintyModel& model, double kBeta)
{
    const double k2 = kBeta * kBeta;
    // Squaring y# − y* = kβ·u~(y#) gives (1 − k²c)y#² − (2y* + k²b)y# + y*² − k²a = 0, and the
    // larger root is taken. Example: a = 1, b = c = 0, kβ = 2, y* = 2 gives (4 + 4)/2 = 4, which
    // equals 2 + 2·1.
    const double qa = 1.0 - k2 * model.c;
    if (!determinable(model, kBeta))
        return std::nullopt;
    const double qb = 2.0 * decisionThreshold + k2 * model.b;
    const double qc = decisionThreshold * decisionThreshold - k2 * model.a;
    const double disc = qb * qb - 4.0 * qa * qc;
    // A negative discriminant leaves no real detection limit.
    if (disc < 0)
        return std::nullopt;
    return (qb + std::sqrt(disc)) / (2.0 * qa);
}

CharacteristicLimits limitsOf(double y, double u, const UncertaintyModel& model, const LimitSettings& k)
{
    CharacteristicLimits r;
    r.activity = y;
    r.uncertainty = u;
    r.decisionThreshold = k.kAlpha * model.at(0.0);
    // The iteration is used here; the closed form serves the counting-time search.
    r.detectionLimit = detectionLimitByIteration(r.decisionThreshold, model, k.kBeta);
    // Strictly above the threshold: an activity equal to it is not detected.
    r.detected = y > r.decisionThreshold;
    if (r.detected && u > 0)
        r.interval = coverageInterval(y, u, k.gamma);
    return r;
}

std::optional<CharacteristicLimits> windowLimits(const WindowMeasurement& m, const LimitSettings& k)
{
    if (!usable(m))
        return std::nullopt;
    return limitsOfRow(windowEstimate(m), k);
}

std::optional<CharacteristicLimits> differenceLimits(const WindowMeasurement& total, const WindowMeasurement& part,
                                                     const LimitSettings& k)
{
    if (!usable(total) || !usable(part))
        return std::nullopt;
    return limitsOfRow(differenceEstimate(windowEstimate(total), windowEstimate(part)), k);
}

// Acklam's rational approximation, polished with one Halley step.
double normalQuantile(double p)
{
    // Outside (0,1) the result is an infinity. A NaN fails both tests and gives +infinity.
    if (!(p > 0 && p < 1))
        return p <= 0 ? -INFINITY : INFINITY;
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                                   1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                   6.680131188771972e+01, -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                   -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                   3.754408661907416e+00};
    constexpr double low = 0.02425;
    double x;
    // The lower tail, the central region and the upper tail, which mirrors the lower.
    if (p < low) {
        const double q = std::sqrt(-2 * std::log(p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else if (p <= 1 - low) {
        const double q = p - 0.5;
        const double r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    } else {
        const double q = std::sqrt(-2 * std::log(1 - p));
        x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    // One correction step measured against the erfc-based phi, so the result agrees with
    // coverageInterval's own distribution function.
    const double e = phi(x) - p;
    const double u = e * std::sqrt(2 * M_PI) * std::exp(x * x / 2);
    return x - u / (1 + x * u / 2);
}

std::array<double, 2> coverageInterval(double y, double u, double gamma)
{
    // The interval is asymmetric near zero. Example: y = 10, u = 1, gamma 0.05 gives omega ≈ 1 and
    // bounds ≈ 8.04 and 11.96.
    const double omega = phi(y / u);
    return {y - normalQuantile(omega * (1 - gamma / 2)) * u, y + normalQuantile(1 - omega * gamma / 2) * u};
}

const LimitCategory* limitCategoryNamed(const std::string& name)
{
    // Exact name match; the first category with that name wins, and nullptr means none.
    for (const LimitCategory& c : LimitCategories)
        if (name == c.name)
            return &c;
    return nullptr;
}

std::string screeningVerdict(double limit, const CharacteristicLimits& r)
{
    const std::optional<double>& yd = r.detectionLimit;
    if (!yd || !(*yd <= limit))
        return kDetectionLimitTooHigh; // never a verdict from a run that cannot see the limit
    // Tested before the limit/4 rule, so a clear exceedance is reported even when the run saw the
    // limit only barely.
    if (r.detected && r.interval && (*r.interval)[0] > limit)
        return kAboveLimit;
    // Example with limit 100: a detection limit of 30 exceeds 25, so there is no verdict of below
    // or not detected.
    if (*yd > limit / 4)
        return kDetectionLimitTooHigh;
    if (!r.detected)
        return kNotDetected;
    const double high = r.interval ? (*r.interval)[1] : r.activity;
    // Example with limit 100: an upper end of 60 needs a confirmatory test, while 40 is below the
    // limit.
    if (high >= limit / 2)
        return kNeedsConfirmatoryTest;
    return kBelowLimit;
}

std::string screeningVerdict(double limit, double y, double u, double decisionThreshold,
                             std::optional<double> detectionLimit, double gamma)
{
    // The same fields as limitsOf fills, but with the caller's threshold and detection limit
    // instead of a model.
    CharacteristicLimits r;
    r.activity = y;
    r.uncertainty = u;
    r.decisionThreshold = decisionThreshold;
    r.detectionLimit = detectionLimit;
    r.detected = y > decisionThreshold;
    if (r.detected && u > 0)
        r.interval = coverageInterval(y, u, gamma);
    return screeningVerdict(limit, r);
}

std::optional<double> countingTimeFor(double target, const WindowMeasurement& background, const LimitSettings& k)
{
    // windowModel does not use gross counts, so the background alone sets the expected detection
    // limit for a gross time tg.
    const auto detectionLimitAt = [&](double tg) {
        WindowMeasurement m = background;
        m.grossTime = tg;
        const UncertaintyModel model = windowModel(m);
        return detectionLimitClosedForm(k.kAlpha * model.at(0.0), model, k.kBeta);
    };
    WindowMeasurement probe = background;
    // Placeholder gross time and counts, so that usable() judges only the background fields.
    probe.grossTime = 1.0;
    probe.grossCounts = 0;
    if (!usable(probe) || !(target > 0))
        return std::nullopt;
    // y# falls as t_g grows; bisect on the logarithm of the time.
    double lo = 1e-3;
    double hi = 1e9;
    // If even 1e9 s cannot reach the target, no counting time will.
    const std::optional<double> best = detectionLimitAt(hi);
    if (!best || *best > target)
        return std::nullopt;
    const std::optional<double> worst = detectionLimitAt(lo);
    // Already met at the shortest time searched.
    if (worst && *worst <= target)
        return lo;
    // Geometric bisection that keeps hi meeting the target and lo not, for up to 200 halvings or
    // until hi/lo is within 1e-12 of 1.
    for (int i = 0; i < 200 && hi / lo > 1 + 1e-12; ++i) {
        const double mid = std::sqrt(lo * hi);
        const std::optional<double> y = detectionLimitAt(mid);
        (y && *y <= target ? hi : lo) = mid;
    }
    // hi is the shortest time found that still reaches the target.
    return hi;
}

} // namespace detkit

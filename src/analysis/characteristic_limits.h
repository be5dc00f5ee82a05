// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Characteristic limits of a net count-rate measurement, ISO 11929 style:
// the decision threshold y* (above it the net effect is real), the detection
// limit y# (the smallest true activity found with probability 1 - beta), the
// coverage interval, and a verdict against a food limit. Double precision
// throughout; these are additions beside the result block, never part of it.

#include <array>
#include <optional>
#include <string>

namespace detkit {

struct LimitSettings {
    double kAlpha = 1.645;         // quantile for alpha = 0.05
    double kBeta = 1.645;          // quantile for beta = 0.05
    double gamma = 0.05;           // 1 - coverage probability of the interval
    double coefficientUrel = 0.05; // relative uncertainty of a conversion coefficient
    double massUrel = 0.0;         // relative uncertainty of the sample mass
};

// One window: gross counts n_g over the sample's time t_g, background counts
// n_0 over the background's time t_0, w in Bq/kg per count/s, u_rel(w).
struct WindowMeasurement {
    double grossCounts = 0;
    double grossTime = 0; // s
    double backgroundCounts = 0;
    double backgroundTime = 0; // s
    double w = 0;
    double uRelW = 0;
};

// The standard uncertainty of an estimate as a function of the true value:
// u~^2(y~) = a + b y~ + c y~^2. Every row here fits this form.
struct UncertaintyModel {
    double a = 0;
    double b = 0;
    double c = 0;
    double at(double trueValue) const;
};

struct CharacteristicLimits {
    double activity = 0;                           // y
    double uncertainty = 0;                        // u(y)
    double decisionThreshold = 0;                  // y*
    std::optional<double> detectionLimit;          // y#; none when not determinable
    std::optional<std::array<double, 2>> interval; // only when detected
    bool detected = false;                         // y > y*
};

// A direct window, y = w (n_g/t_g - n_0/t_0):
//   u^2(y)   = w^2 (n_g/t_g^2 + n_0/t_0^2) + y^2 u_rel^2(w)
//   u~^2(y~) = w^2 ((y~/w + r_0)/t_g + r_0/t_0) + y~^2 u_rel^2(w)
// Nothing when a time is not positive or a figure is not finite.
std::optional<CharacteristicLimits> windowLimits(const WindowMeasurement& m, const LimitSettings& k);

// A difference of two rows y = y_total - y_part from disjoint windows (Cs-137
// = Cs-All - Cs-134, K-40 less Cs-134). Counts of disjoint windows are
// independent and the two coefficients are taken as independent, so
//   u^2(y) = u^2(y_total) + u^2(y_part)
//   u~^2(y~) = u~_total^2(y~ + y_part) + u^2(y_part)
// (the total window's model at the true value plus the part's estimate).
std::optional<CharacteristicLimits> differenceLimits(const WindowMeasurement& total, const WindowMeasurement& part,
                                                     const LimitSettings& k);

// One row's estimate y, its uncertainty u(y) and the model u~(y~) the
// limits are found from.
struct RowEstimate {
    double y = 0;
    double u = 0;
    UncertaintyModel model;
};

// Whether a window's times are positive and every figure finite and in range.
bool usable(const WindowMeasurement& m);

// A window whose net rate is reduced by `rateShift` (count/s) known to within
// a variance `extraRateVariance` ((count/s)^2) that does not change with the
// true value (a stripped interference, see interference.h); both 0 give the
// plain window exactly:
//   y = w (n_g/t_g - n_0/t_0 - s)
//   u^2(y) = w^2 (n_g/t_g^2 + n_0/t_0^2 + v) + y^2 u_rel^2(w)
//   u~^2(y~) = w^2 ((y~/w + r_0 + s)/t_g + r_0/t_0 + v) + y~^2 u_rel^2(w)
double activityOf(const WindowMeasurement& m, double rateShift = 0);
double uncertaintyOf(const WindowMeasurement& m, double y, double extraRateVariance = 0);
UncertaintyModel windowModel(const WindowMeasurement& m, double rateShift = 0, double extraRateVariance = 0);
RowEstimate windowEstimate(const WindowMeasurement& m, double rateShift = 0, double extraRateVariance = 0);

// total - part, the model of differenceLimits below.
RowEstimate differenceEstimate(const RowEstimate& total, const RowEstimate& part);
// The same when the two estimates are correlated, `covariance` ((Bq/kg)^2)
// not changing with the true value: u^2 = u_t^2 + u_p^2 - 2 cov, and the
// model gains -2 cov. A covariance of 0 gives the plain difference exactly.
RowEstimate differenceEstimate(const RowEstimate& total, const RowEstimate& part, double covariance);

// The limits of a row; nothing when a figure is not finite.
std::optional<CharacteristicLimits> limitsOfRow(const RowEstimate& r, const LimitSettings& k);

// y* = k_alpha u~(0); y# = y* + k_beta u~(y#) by fixed-point iteration;
// none when k_beta^2 c >= 1 (the uncertainty grows as fast as the value).
CharacteristicLimits limitsOf(double y, double u, const UncertaintyModel& model, const LimitSettings& k);
std::optional<double> detectionLimitByIteration(double decisionThreshold, const UncertaintyModel& model, double kBeta);
// The same root in closed form: (y - y*)^2 = k_beta^2 (a + b y + c y^2).
std::optional<double> detectionLimitClosedForm(double decisionThreshold, const UncertaintyModel& model, double kBeta);

// The probabilistically symmetric coverage interval: with w = Phi(y/u),
// low = y - Phi^-1(w (1 - gamma/2)) u, high = y + Phi^-1(1 - w gamma/2) u.
std::array<double, 2> coverageInterval(double y, double u, double gamma);
double normalQuantile(double p); // Phi^-1, for 0 < p < 1

// Limits for caesium in food, Bq/kg of Cs-134 + Cs-137 together.
struct LimitCategory {
    const char* name;
    double bqPerKg; // 0 for "User-defined": the operator's figure
};
inline constexpr std::array<LimitCategory, 5> LimitCategories = {{
    {"General foods 100", 100},
    {"Milk 50", 50},
    {"Infant foods 50", 50},
    {"Drinking water 10", 10},
    {"User-defined", 0},
}};
const LimitCategory* limitCategoryNamed(const std::string& name);

inline constexpr const char* kBelowLimit = "Below limit";
inline constexpr const char* kAboveLimit = "Above limit";
inline constexpr const char* kNotDetected = "Not detected (< y#)";
inline constexpr const char* kDetectionLimitTooHigh = "Detection limit too high for screening (y# > limit/4)";
inline constexpr const char* kNeedsConfirmatoryTest = "Needs confirmatory test";

// The screening verdict for one row against `limit` (Bq/kg), in this order:
// no y# or y# above the limit: no verdict but "too high"; detected with the
// whole interval above the limit: "Above limit"; y# above limit/4: "too
// high"; not detected: "Not detected"; interval reaching limit/2: "Needs
// confirmatory test"; otherwise "Below limit".
std::string screeningVerdict(double limit, const CharacteristicLimits& r);
// The same from the published figures of a row.
std::string screeningVerdict(double limit, double y, double u, double decisionThreshold,
                             std::optional<double> detectionLimit, double gamma);

// The counting time of the sample for which y# reaches `target`, with the
// background measurement as it is; nothing when no counting time does.
std::optional<double> countingTimeFor(double target, const WindowMeasurement& background, const LimitSettings& k);

} // namespace detkit

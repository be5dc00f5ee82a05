// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/calibration_fit.h"

#include <cmath>
#include <initializer_list>

#include "formats/spectrum_record.h"

namespace detkit {

namespace {

// The polynomial through the points at the given indexes (Lagrange), as
// coefficients low order first.
std::vector<double> polynomialThrough(std::span<const CalibrationPoint> p, std::initializer_list<std::size_t> at)
{
    // There is one coefficient per point, so two points give a line and three give a parabola.
    std::vector<double> c(at.size(), 0.0);
    for (const std::size_t i : at) {
        // Basis polynomial of point i: product over the others of (x - xj) / (xi - xj).
        std::vector<double> basis{1.0};
        double denominator = 1.0;
        for (const std::size_t j : at) {
            if (j == i)
                continue;
            // Multiplies the basis by (x - xj): each term moves up one power and minus xj times it
            // stays, so {1} times (x - 3) gives {-3, 1}.
            std::vector<double> next(basis.size() + 1, 0.0);
            for (std::size_t k = 0; k < basis.size(); ++k) {
                next[k] -= basis[k] * p[j].channel;
                next[k + 1] += basis[k];
            }
            basis = next;
            // Equal channels would make this zero, so the chosen points must have distinct
            // channels.
            denominator *= p[i].channel - p[j].channel;
        }
        for (std::size_t k = 0; k < basis.size(); ++k)
            c[k] += p[i].energy * basis[k] / denominator;
    }
    return c;
}

} // namespace

std::vector<double> parabolaThroughEnds(std::span<const CalibrationPoint> points)
{
    // Two points give their line and fewer give no coefficients.
    if (points.size() < 3)
        return points.size() == 2 ? polynomialThrough(points, {0, 1}) : std::vector<double>{};
    // The middle point is at index size / 2, so five points use 0, 2 and 4.
    return polynomialThrough(points, {0, points.size() / 2, points.size() - 1});
}

CalibrationFit fitLineOrParabola(std::span<const CalibrationPoint> p)
{
    CalibrationFit fit;
    if (p.size() < 2)
        return fit;
    // Written as !(d <= tolerance) so that a NaN energy counts as a miss. It records the first
    // missed point in fit.worst, so after both tries worst refers to the last curve tested.
    auto fits = [&](const std::vector<double>& c) {
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (!(std::fabs(calibrationEnergy(c, p[i].channel) - p[i].energy) <= p[i].tolerance)) {
                fit.worst = i;
                return false;
            }
        }
        return true;
    };
    // The parabola is tried only when the line misses and there are three or more points; when
    // both miss, coefficients stays empty.
    if (auto line = polynomialThrough(p, {0, p.size() - 1}); fits(line))
        fit.coefficients = std::move(line);
    else if (p.size() >= 3)
        if (auto parabola = parabolaThroughEnds(p); fits(parabola))
            fit.coefficients = std::move(parabola);
    return fit;
}

} // namespace detkit

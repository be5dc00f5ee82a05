// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An energy calibration found from energies the file lists (a CSV energy
// column, the channel edges of an N42 file): a line, else a parabola, that
// passes every listed energy within that energy's own tolerance.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace detkit {

struct CalibrationPoint {
    double channel;   // channel position (i for the middle of channel i)
    double energy;    // keV
    double tolerance; // keV: how far the listed energy may be from the curve
};

struct CalibrationFit {
    std::optional<std::vector<double>> coefficients; // low order first; none when nothing fits
    std::size_t worst = 0;                           // the first point that the last curve tried misses
};

// The line through the first and last points, else the parabola through the
// first, middle and last; at least two points, channels rising.
CalibrationFit fitLineOrParabola(std::span<const CalibrationPoint> points);

// The parabola through the first, middle and last points, whether or not the
// others lie on it: the header's calibration when the edges follow no curve.
std::vector<double> parabolaThroughEnds(std::span<const CalibrationPoint> points);

} // namespace detkit

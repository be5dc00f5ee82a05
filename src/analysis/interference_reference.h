// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A reference set for the interference correction: the spill-over ratios of
// each interferer (K-40 from reagent KCl, required; the uranium series through
// Bi-214 and the thorium series through Ac-228, optional) into the two caesium
// windows and into each other's windows, measured in one container geometry,
// with the date of the reference measurement. Kept as a small JSON file, one
// per container/geometry, written only through replaceFile. Version 1 files
// (no cross ratios, no thorium) are still read.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/interference.h"

namespace detkit {

inline constexpr const char* kK40Interferer = "K-40";
inline constexpr const char* kUSeriesInterferer = "U-series";
inline constexpr const char* kThSeriesInterferer = "Th-series";

struct InterfererRatios {
    std::string name;          // kK40Interferer, kUSeriesInterferer or kThSeriesInterferer
    ChannelWindow window;      // the interferer's own window
    SpillRatio csAll;          // into the Cs-All window
    SpillRatio cs134;          // into the Cs-134 window
    std::string referenceFile; // file name of the reference spectrum, for the record
    // Into the other interferers' windows, by name: S[this][other]. Empty in a version-1 file.
    std::map<std::string, SpillRatio> cross{};
    // The net rate (count/s) in its own window on the reference, with its u:
    // the ratios' shared denominator. None in a version-1 file.
    std::optional<SpillRatio> ownRate{};
};

struct InterferenceReference {
    std::string geometry;       // container/geometry the references were counted in
    std::string referenceDate;  // YYYY-MM-DD, acquisition of the K-40 reference; empty when unknown
    std::string backgroundDate; // the same for the references' background
    ChannelWindow csAllWindow = kCsAllWindow;
    ChannelWindow cs134Window = kCs134Window;
    std::vector<InterfererRatios> interferers; // K-40, U-series, Th-series, those given
    int version = 2;                           // of the file it was read from

    const InterfererRatios* find(const std::string& name) const;
};

// The set as the stripping takes it, in the set's order. A cross ratio the
// set lacks (a version-1 file with two references) counts as 0: the old
// stripping, which subtracts the uranium series twice; crossRatiosMissing says so.
std::vector<ReferenceRatios> strippingRatios(const InterferenceReference& r);
bool crossRatiosMissing(const InterferenceReference& r);

// A spectrum as the reference needs it: 2048 channels, its real time (s) and
// its acquisition date (YYYY-MM-DD or empty).
struct ReferenceSpectrum {
    std::span<const std::int32_t> counts;
    double realTime = 0;
    std::string date;
    std::string fileName;
};

// Sum of counts over a window, channels clamped to the spectrum.
double windowSum(std::span<const std::int32_t> counts, ChannelWindow window);

struct ReferenceOutcome {
    std::optional<InterferenceReference> reference;
    std::string reason; // why there is none
};

// The ratios of a K-40 reference (and a U-series and a Th-series one, when
// given) against one background, into the caesium windows and into each
// other's windows. Refused, with the reason, when a spectrum has not 2048
// channels or no real time, a reference shows no net counts in its own
// window, or the references' cross ratios make a singular system.
ReferenceOutcome makeInterferenceReference(const ReferenceSpectrum& k40, const ReferenceSpectrum& background,
                                           const std::optional<ReferenceSpectrum>& uSeries, const std::string& geometry,
                                           const std::optional<ReferenceSpectrum>& thSeries = std::nullopt);

// The same from files of any format the analysis reads; an empty path: no such reference.
ReferenceOutcome makeInterferenceReferenceFromFiles(const std::string& k40Path, const std::string& backgroundPath,
                                                    const std::string& uSeriesPath, const std::string& geometry,
                                                    const std::string& thSeriesPath = {});

// The file's text (JSON), and back. Reading refuses, with what is wrong, a
// file that is not JSON, not a reference set, lacks K-40 or any figure, or
// holds a window or ratio out of range.
std::string interferenceReferenceJson(const InterferenceReference& r);
ReferenceOutcome parseInterferenceReference(const std::string& text);

// Written through replaceFile; returns the reason of a failure, empty on success.
std::string writeInterferenceReference(const std::string& path, const InterferenceReference& r);
// Refusals are prefixed with the path.
ReferenceOutcome readInterferenceReference(const std::string& path);

// The stored sets, one file per container/geometry name in `folder`.
std::string referenceSetPath(const std::string& folder, const std::string& geometry);
std::vector<std::string> storedGeometries(const std::string& folder);

} // namespace detkit

#pragma once
// A reference set for the interference correction: the spill-over ratios of
// each interferer (K-40 from reagent KCl, required; the uranium series through
// Bi-214, optional) into the two caesium windows, measured in one container
// geometry, with the date of the reference measurement. Kept as a small JSON
// file, one per container/geometry, written only through replaceFile.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/interference.h"

namespace detkit {

inline constexpr const char* kK40Interferer = "K-40";
inline constexpr const char* kUSeriesInterferer = "U-series";

struct InterfererRatios {
    std::string name;          // kK40Interferer or kUSeriesInterferer
    ChannelWindow window;      // the interferer's own window
    SpillRatio csAll;          // into the Cs-All window
    SpillRatio cs134;          // into the Cs-134 window
    std::string referenceFile; // file name of the reference spectrum, for the record
};

struct InterferenceReference {
    std::string geometry;       // container/geometry the references were counted in
    std::string referenceDate;  // YYYY-MM-DD, acquisition of the K-40 reference; empty when unknown
    std::string backgroundDate; // the same for the references' background
    ChannelWindow csAllWindow = kCsAllWindow;
    ChannelWindow cs134Window = kCs134Window;
    std::vector<InterfererRatios> interferers; // K-40 first

    const InterfererRatios* find(const std::string& name) const;
};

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

// The ratios of a K-40 reference (and a U-series one, when given) against one
// background. Refused, with the reason, when a spectrum has not 2048 channels
// or no real time, or a reference shows no net counts in its own window.
ReferenceOutcome makeInterferenceReference(const ReferenceSpectrum& k40, const ReferenceSpectrum& background,
                                           const std::optional<ReferenceSpectrum>& uSeries,
                                           const std::string& geometry);

// The same from files of any format the analysis reads.
ReferenceOutcome makeInterferenceReferenceFromFiles(const std::string& k40Path, const std::string& backgroundPath,
                                                    const std::string& uSeriesPath, const std::string& geometry);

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

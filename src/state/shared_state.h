// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// All state the main window shares between its handlers, in one aggregate
// owned by the window. Members carry the forms' names; record fields are in
// lower camel case. Times are int32 in 0.1 s, counts int32, as stored.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/canvas.h"
#include "state/spectrum_header.h"
#include "state/status_block.h"

namespace detkit {

class Clock;
class Dialogs;
class UsbSerialDriver;

inline constexpr int kMaxChannels = 4096;
using Spectrum = std::array<std::int32_t, kMaxChannels>;

// A driver's handle to an opened analyser; 0 is no handle.
using DriverHandle = std::int32_t;
inline constexpr DriverHandle kNoHandle = 0;

struct SharedState;

// What the characteristic limits say about the result block: beside each row
// (Cs-All, Cs-134, Cs-137, K-40) whether it was detected, under the block the
// verdict for Cs-134 + Cs-137. The analysis works them out; the plot and the
// report only lay them out.
struct ResultMarks {
    std::array<std::string, 4> rows; // "n.d. < 12.3", "detected"
    std::string verdict;             // "Cs-134 + Cs-137 (General foods 100): Below limit"
    bool operator==(const ResultMarks&) const = default;
};

// What the handlers talk to: injected by the window (real) or a test (scripted).
struct Services {
    Clock* clock = nullptr;
    UsbSerialDriver* driver = nullptr;
    Dialogs* dialogs = nullptr;
    // The marks of the result block for the state as it is, with the
    // operator's limit settings; unset or nothing: no marks are known.
    std::function<std::optional<ResultMarks>(const SharedState&)> resultMarks;
};

struct AcquisitionTimes {
    std::int32_t presetTime = 36000; // 0.1 s
    std::int32_t realTime = 0;       // 0.1 s
    std::int32_t liveTime = 0;       // 0.1 s
    std::int32_t deadTime = 0;       // 0.1 %
};

// Elapsed seconds and total counts of the last two ticks, for the count rate.
struct RateTracker {
    float previousElapsed = 0;
    float currentElapsed = 0;
    float previousTotal = 0;
    float currentTotal = 0;
};

// The analyser's elapsed time (0.01 s) and total count as the host last took
// them. A read below them without a Clear from this host comes from an
// analyser that lost its memory (re-plugged, power lost): not to be taken.
struct AnalyserProgress {
    std::int32_t elapsed = 0;
    std::int32_t totalCounts = 0;
};

struct McaSettings {
    static constexpr std::size_t kTextMax = 31; // characters of comment and sample ID
    std::int32_t channels = 2048;
    std::int32_t presetTime = 36000; // 0.1 s
    std::int32_t lowerLevel = 0;     // channel
    float deadTimePerEvent = 1.8f;   // µs
    std::string comment;
    std::string sampleId;
};

struct ScanSettings {
    std::int32_t channels = 2048;       // per bank
    std::int32_t scanPreset = 10;       // 0.1 s, one scan pass
    std::int32_t refreshInterval = 100; // ms
};

struct DisplayWindow {
    std::int32_t first = 0; // inclusive
    std::int32_t last = 2047;
    bool operator==(const DisplayWindow&) const = default;
};

struct RoiEntry {
    std::int32_t used = 0;
    std::int32_t on = 0;
    std::string name = "Xx-NN"; // at most 7 characters
    std::int32_t lowCh = 0;
    std::int32_t highCh = 0;
    std::int32_t color = 0;
    std::int32_t gross = 0;
    std::int32_t net = 0;
};

struct EnergyCalibration {
    std::int32_t Valid = 0;
    std::string UnitName; // at most 7 characters
    float LowCh = 0;
    float HiCh = 0;
    float LoEng = 0;
    float HiEng = 0;
    float Slope = 0;  // energy per channel
    float Offset = 0; // energy of channel 0
};

struct ActivityCount {
    std::int32_t grossCounts = 0;
    std::int32_t netCounts = 0;
};

struct MemorySlot {
    Spectrum counts{};
    SpectrumHeader header;
    std::string name;
    std::string path; // the whole path of the file read into it; empty: none
};

// What tells one sample spectrum from another: the file it came from, the
// total of its counts and its times. Two spectra with the same identity are
// the same measurement, whichever way they came into memory 1.
struct SampleIdentity {
    std::string path;
    std::int64_t totalCounts = 0;
    std::int32_t realTime = 0;           // 0.1 s
    std::int32_t liveTime = 0;           // 0.1 s
    std::array<std::int16_t, 6> start{}; // year, month, day, hour, minute, second
    bool operator==(const SampleIdentity&) const = default;
};

// A memory as the activity calculation took it and as it left it: a second
// calculation on memories it processed starts again from the spectra loaded.
struct AnalysisSource {
    std::int32_t valid = 0;
    MemorySlot loaded;
    MemorySlot processed;
};

struct SnapshotOverlay {
    std::array<std::int32_t, kMaxChannels> top{}; // plot rows per column
    std::array<std::int32_t, kMaxChannels> bottom{};
    std::int32_t shown = 0;
    // The channels the plot showed when it was taken: its columns are drawn
    // at those channels under whatever window is on display later.
    detkit::DisplayWindow window;
};

// The seven off-screen surfaces of the plot and the paint box they are put on.
struct PlotSurfaces {
    static constexpr int kPlotWidth = 512;
    static constexpr int kPlotHeight = 312;
    static constexpr int kStripWidth = 16;
    static constexpr int kStripHeight = 317;
    static constexpr int kRulerHeight = 35;
    static constexpr int kPaintBoxWidth = 528;
    static constexpr int kPaintBoxHeight = 336;

    PlotSurfaces();
    // Off: no window shows them, every surface is inert (see Canvas::setInert).
    void setDrawn(bool drawn);

    Canvas PlotImage;
    Canvas PlotBackground;
    Canvas PlotBlank;
    Canvas ScaleStripImage;
    Canvas ScaleStripBackground;
    Canvas RulerImage;
    Canvas RulerBackground;
    // What PaintBox1 shows; the window only blits it.
    Canvas PaintBox;

    std::array<std::int32_t, kPlotWidth> TraceTop{};
    std::array<std::int32_t, kPlotWidth> TraceBottom{};
};

// The standard beaker's sample mass, kg.
inline constexpr float kDefaultSampleMassKg = 0.748f;

// The conversion coefficients of the sample container's own calibration
// while one is in use; inactive, the factory coefficients hold.
struct CalibrationInUse {
    bool active = false;
    std::array<std::array<double, 3>, 2> coefficients{}; // Bq per count/s, as the factory table
    std::array<double, 3> uRel{};                        // u_rel of set 0's, per window
    std::string container;
    std::string date; // YYYY-MM-DD of the reference measurement
    std::string file;
    int maxAgeDays = 365; // older than the sample by more: a warning
};

enum MemoryView : int { viewMca = 0, viewMem1 = 1, viewMem2 = 2, viewMem3 = 3 };

struct SharedState {
    SharedState();

    Services io;

    // Analyser link.
    std::array<DriverHandle, 5> DeviceTable{};
    std::int32_t DeviceCount = 0;
    std::int32_t DeviceOpen = 0;
    std::string AnalyserSerial; // of the analyser last opened, as its listing gave it

    // Acquisition.
    std::int32_t Acquiring = 0;
    // The spectrum on display holds counts acquired since the last save or
    // Clear: closing must not drop them without asking.
    std::int32_t UnsavedAcquisition = 0;
    std::int32_t AcquisitionMode = 1; // 1 MCA, 0 scan
    std::int32_t ChannelCount = 2048;
    Spectrum LiveSpectrum{};
    detkit::AcquisitionTimes AcquisitionTimes;
    float CountRate = 0; // kcps (the total count right after a read)
    std::int32_t MaxCount = 0;
    std::int32_t ScanCount = 0;
    detkit::RateTracker RateTracker;
    detkit::StatusBlock StatusBlock;
    detkit::AnalyserProgress AnalyserProgress;
    detkit::McaSettings McaSettings;
    std::int32_t SpcLld = 0;
    detkit::ScanSettings ScanSettings;

    // View.
    detkit::DisplayWindow DisplayWindow;
    std::int32_t CursorChannel = 1024;
    float PeakCentroid = 0;
    std::int32_t FullScaleIndex = 2;
    std::int32_t LogScale = 1;
    Color TextColor = clWhite;
    Color TraceColor = clLime;
    PlotSurfaces surfaces;

    // Regions, calibration, analysis.
    std::array<RoiEntry, 16> RoiTable{};
    detkit::EnergyCalibration EnergyCalibration;
    std::int32_t BackgroundChosen = 0;
    std::string BackgroundPath;
    std::array<ActivityCount, 3> ActivityCounts{};
    std::int32_t CoefficientSet = 0;
    // The sample weighed by the operator (kg) and its container; 0.748 kg,
    // the standard beaker, when nobody types one.
    float SampleMassKg = kDefaultSampleMassKg;
    std::string SampleContainer;
    CalibrationInUse Calibration;
    // The spectrum file whose side file keeps the two (empty: none yet), and
    // the last word about that side file (a corrupt one, a failed write).
    std::string SampleFilePath;
    std::string SampleRecordNote;
    std::int32_t ResultsShown = 0;
    Spectrum SmoothScratch{};
    std::array<AnalysisSource, 2> AnalysisSources{}; // memories 1 and 2
    // Memory 1 as the last calculation loaded it and as it left it: the
    // results shown belong to a sample of one of these identities only.
    std::array<SampleIdentity, 2> CalculatedSample{};

    // Spectra on file and in memory.
    SpectrumHeader McaHeader;
    SpectrumHeader WorkingHeader;
    std::string FilePath;                       // whole path of the last file dialog
    std::string DataFileName;                   // name of the spectrum on display
    std::array<MemorySlot, 3> Memory{};         // Mem1..Mem3 at 0..2
    std::array<SnapshotOverlay, 4> Snapshots{}; // MCA, Mem1, Mem2, Mem3

    MemorySlot& mem(int slot) { return Memory.at(static_cast<std::size_t>(slot - 1)); }
    const MemorySlot& mem(int slot) const { return Memory.at(static_cast<std::size_t>(slot - 1)); }
};

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/scan_setup_fields.h"

#include "platform/convert.h"
#include "platform/format.h"
#include "state/shared_state.h"

namespace detkit {

namespace {

// These texts open each error message, so they name the fields as the dialog labels them.
constexpr const char* kPresetLabel = "PreSet Time";
constexpr const char* kRefreshLabel = "ReFlesh Timer";

// One positive decimal field; a failure names the field and says what it needs.
int positiveField(const char* label, const std::string& text, const char* unit)
{
    int value = 0;
    try {
        // StrToInt's own ConversionError is thrown again with the label in front, so the operator
        // sees which field failed.
        value = StrToInt(text);
    } catch (const ConversionError& e) {
        throw ConversionError(std::string(label) + ": " + e.what());
    }
    // Zero and negatives are refused: for the text "0" in the preset field the message reads
    // "PreSet Time: '0' is too small; it must be 1 or more (x 100 msec)".
    if (value < 1)
        throw ConversionError(std::string(label) + ": '" + text + "' is too small; it must be 1 or more " + unit);
    return value;
}

} // namespace

bool IsScanChannelChoice(int channels)
{
    return channels == 512 || channels == 1024 || channels == 2048;
}

ScanSetUpFields LoadScanSetUp(ScanSettings& settings)
{
    if (settings.channels > kScanMaxChannels)
        settings.channels = kScanMaxChannels;
    ScanSetUpFields f;
    // A bank size the dialog does not offer, such as 300, shows 2048 checked, while
    // settings.channels keeps 300 until a confirmed store writes 2048.
    f.channels = IsScanChannelChoice(settings.channels) ? settings.channels : kScanMaxChannels;
    f.VIREPreSetTime = Format("%d", settings.scanPreset);
    f.DispRefTimer = Format("%d", settings.refreshInterval);
    return f;
}

void StoreScanSetUp(const ScanSetUpFields& fields, ScanSettings& settings)
{
    const int preset = positiveField(kPresetLabel, fields.VIREPreSetTime, "(x 100 msec)");
    const int refresh = positiveField(kRefreshLabel, fields.DispRefTimer, "msec");
    // A channels value of 0 (no radio button checked) keeps the stored bank size, while the preset
    // and the refresh period still change.
    if (IsScanChannelChoice(fields.channels))
        settings.channels = fields.channels;
    settings.scanPreset = preset;
    settings.refreshInterval = refresh;
}

} // namespace detkit

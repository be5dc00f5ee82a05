// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/preset_progress.h"

#include <algorithm>

#include "platform/format.h"

namespace detkit {

std::string clockText(std::int64_t seconds)
{
    // Negative times show as 0:00:00; 3725 s gives "1:02:05".
    seconds = std::max<std::int64_t>(seconds, 0);
    return Format("%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
}

std::string PresetProgressText(std::int32_t elapsed, std::int32_t presetTime)
{
    const std::int64_t done = std::max<std::int64_t>(elapsed, 0);
    if (presetTime <= 0)
        return "Elapsed " + clockText(done / 100);
    // Both figures are rounded up: a preset of 1000 (100 s) with elapsed 2550 leaves 7450
    // hundredths, shown as 75 s. Once elapsed passes the preset the remainder goes negative, and
    // clockText holds it at 0:00:00.
    const std::int64_t left = std::int64_t{presetTime} * 10 - done; // 0.01 s
    return "Preset " + clockText((std::int64_t{presetTime} + 9) / 10) + ", " + clockText((left + 99) / 100) + " left";
}

void ShowPresetProgress(Form& f, std::int32_t elapsed, std::int32_t presetTime)
{
    f.PresetProgress.text = PresetProgressText(elapsed, presetTime);
}

void ShowPresetReached(Form& f, std::int32_t presetTime)
{
    // The preset is rounded up to whole seconds, as in the progress text.
    f.PresetProgress.text = "Preset " + clockText((std::int64_t{presetTime} + 9) / 10) + " reached";
    f.Edit1.text = kPresetReachedMessage;
}

} // namespace detkit

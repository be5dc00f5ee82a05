// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/calibration_command.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "app/qt_dialogs.h"
#include "platform/convert.h"

namespace detkit {

namespace {

// A typed figure, or the one line that refuses it.
bool numberOf(const std::string& text, const std::string& what, double& into, std::string& refusal)
{
    // StrToFloat throws ConversionError on text that is no number; `into` is then left unchanged
    // and `refusal` gets one line naming the option and the text.
    try {
        into = StrToFloat(text);
        return true;
    } catch (const ConversionError&) {
        refusal = "detkit: " + what + " needs a number, not '" + text + "'\n";
        return false;
    }
}

} // namespace

std::string calibrationFolder()
{
    const QSettings settings(kSettingsOrganization, kSettingsApplication);
    // The calibration folder is the "calibration" subfolder of the directory holding the settings
    // file.
    return QDir(QFileInfo(settings.fileName()).absolutePath()).filePath("calibration").toStdString();
}

CommandOutput makeCalibrationFromOptions(const Options& options, const std::string& today)
{
    MakeCalibrationRequest r{
        options.calibrationBackground, options.calibrationOut, options.container.value_or(""), today, {}};
    std::string refusal;
    // The references are read in the order Cs-137, KCl, Cs-134; a non-empty list is indexed up to
    // [1] for KCl and up to [3] for a source, so it must hold that many values.
    for (const auto& [values, kind, option] : {std::tuple{&options.cs137, CalibrationKind::cs137, "--cs137"},
                                               std::tuple{&options.kcl, CalibrationKind::kcl, "--kcl"},
                                               std::tuple{&options.cs134, CalibrationKind::cs134, "--cs134"}}) {
        if (values->empty())
            continue;
        CalibrationFile f;
        f.kind = kind;
        f.path = (*values)[0];
        if (kind == CalibrationKind::kcl) {
            if (!numberOf((*values)[1], std::string(option) + " MASS_KG", f.massKg, refusal))
                return {1, {}, refusal};
        } else {
            if (!numberOf((*values)[1], std::string(option) + " BQ", f.bq, refusal) ||
                !numberOf((*values)[2], std::string(option) + " U_REL", f.uRel, refusal))
                return {1, {}, refusal};
            f.date = (*values)[3];
        }
        r.references.push_back(f);
    }
    return makeCalibrationCommand(r);
}

std::optional<int> calibrationAgeDays(const std::string& text)
{
    try {
        const int days = StrToInt(text);
        // Negative whole numbers are refused like text: "-3" gives nothing, "30" gives 30.
        return days >= 0 ? std::optional(days) : std::nullopt;
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

} // namespace detkit

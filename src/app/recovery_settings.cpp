// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/recovery_settings.h"

#include <QSettings>
#include <QStandardPaths>

#include "app/app_log.h"

namespace detkit {

RecoverySettings loadRecoverySettings(QSettings& settings)
{
    RecoverySettings r;
    // Qt may give an empty path here, and an empty folder means no recovery file is kept.
    r.folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString();
    const QVariant stored = settings.value(kAutosaveMinutesKey);
    if (!stored.isValid()) {
        // The default is written back so the operator finds the key in the settings file. The
        // returned interval stays the default.
        settings.setValue(kAutosaveMinutesKey, kDefaultAutosaveMinutes);
        return r;
    }
    bool ok = false;
    // The value is read as trimmed text, so " 5 " gives 5. Values such as "5.5", "0" or "1441"
    // fail the check below, are logged, and keep the default.
    const int minutes = stored.toString().trimmed().toInt(&ok);
    if (ok && minutes >= 1 && minutes <= kMaxAutosaveMinutes)
        r.autosaveMinutes = minutes;
    else
        qCWarning(
            lcApp,
            "%s is '%s', not a whole number of minutes from 1 to %d; the recovery file is written every %d minutes",
            kAutosaveMinutesKey, qPrintable(stored.toString()), kMaxAutosaveMinutes, kDefaultAutosaveMinutes);
    return r;
}

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/register_run.h"

#include <clocale>
#include <cstdio>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSettings>

#include "app/program.h"
#include "app/qt_dialogs.h"

namespace detkit {

ChosenRegister registerOfSettings(const std::string& url)
{
    const QSettings settings(kSettingsOrganization, kSettingsApplication);
    return chooseRegister(url, settings.value("register/url").toString().toStdString(),
                          settings.value("register/password").toString().toStdString());
}

int runRegisterCommand(char** argv, const RegisterOptions& options)
{
    // The outcome is the command's own output; the reasons stay in the log.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    int argc = 1; // without Qt's options, as for --analyze
    const ChosenRegister where = registerOfSettings(options.url);
    if (!where.error.empty()) {
        std::fprintf(stderr, "detkit: %s\n", where.error.c_str());
        return 2;
    }
    if (!options.batch.empty()) {
        // The analysis redraws the plot, whose text needs a GUI application.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        return printCommandOutput(analyzeBatchCommand(options.batch, options.json, options.record ? &where : nullptr));
    }
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (options.list)
        return printCommandOutput(registerListCommand(where, options.filter, options.json));
    return printCommandOutput(registerExportCommand(where, options.exportTo));
}

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// While one of these lives, QSettings, HOME and the XDG configuration folder
// point into a temporary folder: a test never reads or writes the user's.

#include <QByteArray>
#include <QSettings>
#include <QTemporaryDir>

namespace detkit::test {

class TemporarySettings {
  public:
    TemporarySettings()
    {
        savedHome_ = qgetenv("HOME");
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath("settings"));
    }
    ~TemporarySettings()
    {
        qputenv("HOME", savedHome_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }
    TemporarySettings(const TemporarySettings&) = delete;
    TemporarySettings& operator=(const TemporarySettings&) = delete;

    QTemporaryDir home;

  private:
    QByteArray savedHome_;
    QByteArray savedConfig_;
};

} // namespace detkit::test

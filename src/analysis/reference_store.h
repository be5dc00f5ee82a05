// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The interference reference sets kept between runs, one file per
// container/geometry name in a folder beside the settings file: storing a
// set, reading the stored set of a container, and the quality checks'
// settings kept with QSettings. QtCore only: the dialogs, the details
// window, the report and the command line all go through these.

#include <optional>
#include <string>

#include "analysis/interference_reference.h"
#include "analysis/quality_checks.h"

class QSettings;

namespace detkit {

// The folder `name` beside the file `settings` keeps (~/.config/detkit/<name>).
std::string folderBesideSettings(const QSettings& settings, const std::string& name);

// The stored set of a container/geometry name, if there is a readable one.
std::optional<InterferenceReference> storedInterferenceReference(const std::string& folder,
                                                                 const std::string& container);

// Stores `r` as the set of `container` in `folder` (made when missing),
// replacing its previous set; `r` is named after the container. The reason
// of a failure, empty on success.
std::string storeInterferenceReference(const std::string& folder, const std::string& container,
                                       InterferenceReference r);

// The stored set of a container, read again only when the file changes: the
// details window asks for it after every handler, ticks included.
class StoredReferenceCache {
  public:
    const std::optional<InterferenceReference>& get(const std::string& folder, const std::string& container);

  private:
    // A store replaces the file (a new inode), so inode, size and time tell a change.
    struct FileStamp {
        long long inode = -1, size = -1, modifiedNs = -1; // -1: no file
        bool operator==(const FileStamp&) const = default;
    };
    std::string path_;
    std::string container_;
    FileStamp stamp_;
    bool read_ = false;
    std::optional<InterferenceReference> reference_;
};

// The quality checks' settings as kept in `settings` (the background age
// that warns, 30 days unless set; the release date and ratio, 2011-03-11 and
// 1.0 unless set). A stored value that makes no sense gives its default.
QualitySettings qualitySettingsFrom(const QSettings& settings);
void storeQualitySettings(QSettings& settings, const QualitySettings& quality);

} // namespace detkit

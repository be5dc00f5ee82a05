// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/reference_store.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace detkit {

namespace {

// Keeps interference reference sets as files in a folder, one per container name, and keeps the
// quality checks' settings in QSettings under Interference/. A read set is accepted only when its
// stored geometry matches the container asked for. Storing writes the container name into the set
// first, so a stored set passes that check. StoredReferenceCache wraps the read with a stat-based
// change test.
constexpr const char* kBackgroundAgeKey = "Interference/backgroundAgeDays";
constexpr const char* kReleaseDateKey = "Interference/releaseDate";
constexpr const char* kReleaseRatioKey = "Interference/releaseRatio";

} // namespace

std::string folderBesideSettings(const QSettings& settings, const std::string& name)
{
    // Joins the settings file's directory with `name`; the folder need not exist yet.
    return QDir(QFileInfo(settings.fileName()).absolutePath()).filePath(QString::fromStdString(name)).toStdString();
}

std::optional<InterferenceReference> storedInterferenceReference(const std::string& folder,
                                                                 const std::string& container)
{
    const std::string path = referenceSetPath(folder, container);
    if (!QFileInfo::exists(QString::fromStdString(path)))
        return std::nullopt;
    // A file that exists but can't be read or parsed also gives nothing, and its reason is
    // dropped.
    ReferenceOutcome r = readInterferenceReference(path);
    // Two names that differ only in characters a file name cannot hold share a file.
    if (!r.reference || r.reference->geometry != container)
        return std::nullopt;
    return std::move(r.reference);
}

std::string storeInterferenceReference(const std::string& folder, const std::string& container, InterferenceReference r)
{
    // Naming the set after the container is what lets the geometry check on reading accept it.
    r.geometry = container;
    QDir().mkpath(QString::fromStdString(folder));
    return writeInterferenceReference(referenceSetPath(folder, container), r);
}

const std::optional<InterferenceReference>& StoredReferenceCache::get(const std::string& folder,
                                                                      const std::string& container)
{
    const std::string path = referenceSetPath(folder, container);
    FileStamp stamp;
    struct stat st {};
    // If stat fails, the stamp keeps its -1 defaults, so the absence of a file is cached as well,
    // until the file appears.
    if (::stat(path.c_str(), &st) == 0)
        stamp = {static_cast<long long>(st.st_ino), static_cast<long long>(st.st_size),
                 static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
    if (!read_ || path != path_ || container != container_ || !(stamp == stamp_)) {
        reference_ = storedInterferenceReference(folder, container);
        path_ = path;
        container_ = container;
        stamp_ = stamp;
        read_ = true;
    }
    // The returned reference points to the cached member; a later get may replace what it holds.
    return reference_;
}

QualitySettings qualitySettingsFrom(const QSettings& settings)
{
    QualitySettings q;
    bool ok = false;
    const int days = settings.value(kBackgroundAgeKey).toInt(&ok);
    // Only a stored whole number of 0 or more replaces the default of 30.
    if (ok && days >= 0)
        q.maxBackgroundAgeDays = days;
    const std::string date = settings.value(kReleaseDateKey).toString().toStdString();
    const double ratio = settings.value(kReleaseRatioKey).toDouble(&ok);
    // The date is checked against the default ratio, so only the date decides here; the ratio is
    // then checked against whichever date was kept.
    if (validRelease(date, q.releaseRatio))
        q.releaseDate = date;
    if (ok && validRelease(q.releaseDate, ratio))
        q.releaseRatio = ratio;
    return q;
}

void storeQualitySettings(QSettings& settings, const QualitySettings& quality)
{
    settings.setValue(kBackgroundAgeKey, quality.maxBackgroundAgeDays);
    settings.setValue(kReleaseDateKey, QString::fromStdString(quality.releaseDate));
    settings.setValue(kReleaseRatioKey, quality.releaseRatio);
}

} // namespace detkit

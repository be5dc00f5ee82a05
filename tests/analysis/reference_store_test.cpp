// SPDX-License-Identifier: GPL-3.0-or-later
// The interference reference sets kept between runs: one file per container
// name, stored, found again, and read again only when the file changed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "analysis/reference_store.h"

namespace detkit {
namespace {

InterferenceReference referenceOf(const std::string& geometry, double csAll)
{
    InterferenceReference r;
    r.geometry = geometry;
    r.referenceDate = "2026-12-01";
    InterfererRatios k40;
    k40.name = kK40Interferer;
    k40.window = {1372, 1513};
    k40.csAll = {csAll, 0.01};
    k40.cs134 = {0.20, 0.01};
    r.interferers = {k40};
    return r;
}

TEST(ReferenceStore, StoresOneSetPerContainerInAFolderMadeWhenMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.filePath("config/interference").toStdString(); // not there yet
    EXPECT_FALSE(storedInterferenceReference(folder, "U8 100 mL"));
    EXPECT_TRUE(storedGeometries(folder).empty());

    // Stored under the container's name, whatever name the set was computed with.
    ASSERT_EQ(storeInterferenceReference(folder, "U8 100 mL", referenceOf("", 0.30)), "");
    ASSERT_EQ(storeInterferenceReference(folder, "Marinelli 1 L", referenceOf("U8 100 mL", 0.10)), "");
    const auto u8 = storedInterferenceReference(folder, "U8 100 mL");
    ASSERT_TRUE(u8);
    EXPECT_EQ(u8->geometry, "U8 100 mL");
    EXPECT_EQ(u8->interferers[0].csAll.k, 0.30);
    EXPECT_EQ(storedInterferenceReference(folder, "Marinelli 1 L")->interferers[0].csAll.k, 0.10);
    EXPECT_EQ(storedGeometries(folder), (std::vector<std::string>{"Marinelli 1 L", "U8 100 mL"}));

    // A second store replaces the container's set.
    ASSERT_EQ(storeInterferenceReference(folder, "U8 100 mL", referenceOf("", 0.35)), "");
    EXPECT_EQ(storedInterferenceReference(folder, "U8 100 mL")->interferers[0].csAll.k, 0.35);
    EXPECT_EQ(storedGeometries(folder).size(), 2u);

    // A name that shares its file with another (characters a file name
    // cannot hold) is not given the other's set.
    ASSERT_EQ(storeInterferenceReference(folder, "Cup/1", referenceOf("", 0.5)), "");
    ASSERT_EQ(referenceSetPath(folder, "Cup:1"), referenceSetPath(folder, "Cup/1"));
    EXPECT_TRUE(storedInterferenceReference(folder, "Cup/1"));
    EXPECT_FALSE(storedInterferenceReference(folder, "Cup:1"));
}

TEST(ReferenceStore, AFolderThatCannotBeMadeIsSaid)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::string folder = dir.filePath("plain-file/interference").toStdString();
    const std::string refused = storeInterferenceReference(folder, "U8 100 mL", referenceOf("", 0.30));
    EXPECT_NE(refused, "");
    EXPECT_NE(refused.find(referenceSetPath(folder, "U8 100 mL")), std::string::npos) << refused;
    EXPECT_FALSE(storedInterferenceReference(folder, "U8 100 mL"));
}

TEST(ReferenceStore, FolderLiesBesideTheSettingsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QSettings settings(dir.filePath("detkit.conf"), QSettings::IniFormat);
    EXPECT_EQ(folderBesideSettings(settings, "interference"), QDir(dir.path()).filePath("interference").toStdString());
}

// The details window asks after every tick: the set is read again only when
// its file was replaced or removed, or another container is asked for.
TEST(ReferenceStore, StoredSetIsReadAgainOnlyWhenItsFileChanges)
{
    QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    const std::string folder = store.path().toStdString();
    InterferenceReference r = referenceOf("U8 100 mL", 0.30);
    const std::string path = referenceSetPath(folder, r.geometry);
    ASSERT_EQ(writeInterferenceReference(path, r), "");

    StoredReferenceCache cache;
    ASSERT_TRUE(cache.get(folder, r.geometry));
    EXPECT_EQ(cache.get(folder, r.geometry)->interferers[0].csAll.k, 0.30);
    EXPECT_FALSE(cache.get(folder, "Marinelli"));

    r.interferers[0].csAll.k = 0.40; // same length: the replaced file tells
    ASSERT_EQ(writeInterferenceReference(path, r), "");
    ASSERT_TRUE(cache.get(folder, r.geometry));
    EXPECT_EQ(cache.get(folder, r.geometry)->interferers[0].csAll.k, 0.40);

    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    EXPECT_FALSE(cache.get(folder, r.geometry));
}

} // namespace
} // namespace detkit

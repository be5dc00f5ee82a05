// SPDX-License-Identifier: GPL-3.0-or-later
// The file that keeps a container's calibration: its round trip, a damaged
// file refused with what is wrong, and a failed write that keeps the old file.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "analysis/container_calibration.h"

namespace detkit {
namespace {

// Tests the JSON file that stores a container calibration: a write and read-back, damaged text,
// the stored-calibration lookup and a write to an unreachable path. SetUp builds one calibration
// with makeContainerCalibration from a flat background and one peaked spectrum, used as both the
// Cs-137 and the KCl reference. It then sets a detector name on the result. The container name
// contains quotes, so the file has to escape them. Each test either round-trips that calibration
// or corrupts its text in one way per case and checks that the reason names the fault.
class StoredCalibration : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        std::vector<std::int32_t> peak(2048, 10);
        // Peaks of 5000 and 3000 counts on the flat 10 per channel give the references clear net
        // counts.
        peak[626] += 5000;
        peak[1440] += 3000;
        const std::vector<std::int32_t> flat(2048, 10);
        const CalibrationOutcome made = makeContainerCalibration(
            {flat, 1000, "2026-11-30", "bg.dat"},
            {{CalibrationKind::cs137, {peak, 1000, "2026-12-01", "cs.dat"}, 400, 0.03, "2026-01-01", 0},
             {CalibrationKind::kcl, {peak, 1000, "2026-12-01", "kcl.dat"}, 0, 0, "", 0.25}},
            "Cup \"100\" mL", "2026-12-02");
        // On failure calibration stays empty and reason is printed with the failed assertion.
        ASSERT_TRUE(made.calibration) << made.reason;
        calibration = *made.calibration;
        // The detector name is set after making, so the round trip also carries it.
        calibration.detector = "NaI 2x2";
    }
    QTemporaryDir dir;
    ContainerCalibration calibration;
};

TEST_F(StoredCalibration, RoundTripsThroughItsFile)
{
    const std::string path = dir.filePath("cup.json").toStdString();
    ASSERT_EQ(writeContainerCalibration(path, calibration), "");
    const CalibrationOutcome back = readContainerCalibration(path);
    ASSERT_TRUE(back.calibration) << back.reason;
    // Uses the calibration's operator==, so every compared field must come back equal.
    EXPECT_EQ(*back.calibration, calibration);
}

TEST_F(StoredCalibration, ADamagedFileIsRefusedWithWhatIsWrong)
{
    const std::string good = containerCalibrationJson(calibration);
    // Replaces the first occurrence only. A needle that is not found fails the test and returns
    // the text unchanged, so a typo cannot pass quietly.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const std::size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    const QJsonObject top = QJsonDocument::fromJson(QByteArray::fromStdString(good)).object();
    // Drops one top-level key and serializes the object again.
    const auto without = [&](const char* key) {
        QJsonObject o = top;
        o.remove(key);
        return QJsonDocument(o).toJson().toStdString();
    };
    // Sets one key under coefficients, then set, then window. Qt JSON objects are values, so each
    // level is copied, changed and put back from the inside out.
    const auto coefficient = [&](const char* set, const char* window, const char* key, const QJsonValue& v) {
        QJsonObject o = top, sets = o["coefficients"].toObject(), s = sets[set].toObject(), k = s[window].toObject();
        k[key] = v;
        s[window] = k;
        sets[set] = s;
        o["coefficients"] = sets;
        return QJsonDocument(o).toJson().toStdString();
    };
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {good.substr(0, good.size() / 2), "not JSON"},
        {"[1, 2]", "not a container calibration"},
        {replaced("detkit container calibration", "detkit interference reference"), "not a container calibration"},
        {replaced("\"version\": 1", "\"version\": 2"), "another version"},
        {without("container"), "\"container\" is missing"},
        {replaced("\"container\": \"Cup \\\"100\\\" mL\"", "\"container\": \"\""), "name is empty"},
        {replaced("\"made\": \"2026-12-02\"", "\"made\": \"yesterday\""), "\"made\" is not a date"},
        {without("coefficients"), "coefficient of K-40 in set0"},
        {coefficient("set1", "Cs-134", "k", -5), "coefficient of Cs-134 in set1"},
        {coefficient("set0", "Cs-All", "k", "80"), "coefficient of Cs-All in set0"},
        {coefficient("set0", "Cs-All", "u_rel", 1.2), "relative uncertainty of Cs-All in set0"},
        {coefficient("set0", "K-40", "origin", "guessed"), "origin of K-40 in set0"},
        {without("sources"), "\"sources\" is missing"},
        {replaced("\"activity_bq\": ", "\"activity_bq\": -"), "\"activity_bq\" is missing or out of range"},
    };
    // Every case must fail to parse, and its reason must contain the expected fragment.
    for (const Case& c : cases) {
        const CalibrationOutcome r = parseContainerCalibration(c.text);
        EXPECT_FALSE(r.calibration) << c.reason;
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.reason << ": " << r.reason;
    }
    // Reading names the file; a missing one too.
    const std::string path = dir.filePath("bad.json").toStdString();
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{");
    f.close();
    // rfind(x, 0) == 0 checks that the reason starts with the path followed by ": not JSON".
    EXPECT_EQ(readContainerCalibration(path).reason.rfind(path + ": not JSON", 0), 0u);
    EXPECT_NE(readContainerCalibration(dir.filePath("none.json").toStdString()).reason.find("cannot be opened"),
              std::string::npos);
    // A damaged stored calibration is refused, not taken for "none".
    EXPECT_EQ(storedContainerCalibration(dir.path().toStdString(), "bad").reason.rfind(path, 0), 0u);
    EXPECT_FALSE(storedContainerCalibration(dir.path().toStdString(), "absent").calibration);
    // An absent file gives no calibration and an empty reason; that pair is how a caller tells
    // "none stored" apart from a refusal.
    EXPECT_TRUE(storedContainerCalibration(dir.path().toStdString(), "absent").reason.empty());
}

TEST_F(StoredCalibration, AWriteThatFailsLeavesTheOldFile)
{
    const std::string path = dir.filePath("cup.json").toStdString();
    ASSERT_EQ(writeContainerCalibration(path, calibration), "");
    // A folder that is not there cannot take the file: said, nothing written.
    const std::string missing = dir.filePath("no/such/cup.json").toStdString();
    // The reason for a failed write starts with the target path and a colon.
    EXPECT_EQ(writeContainerCalibration(missing, calibration).rfind(missing + ": ", 0), 0u);
    // The file written earlier is still readable after the failed write.
    EXPECT_TRUE(readContainerCalibration(path).calibration);
}

} // namespace
} // namespace detkit

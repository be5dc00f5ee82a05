// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Both back ends of the register through one table of tests: SQLite in a
// temporary folder and the PostgreSQL server that scripts/with_postgres.sh
// starts for the run (DETKIT_TEST_POSTGRES holds its URL,
// DETKIT_TEST_POSTGRES_CTL a helper that stops and starts it).

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <string>

#include "register/register_store.h"

namespace detkit::test {

inline std::string environment(const char* name)
{
    // Gives an empty string when the variable is unset, so callers test empty() instead of null.
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Runs the server helper ("stop" or "start"); true when it worked.
inline bool postgresControl(const char* action)
{
    const std::string ctl = environment("DETKIT_TEST_POSTGRES_CTL");
    // Returns false without running anything when the helper variable is empty; output is
    // discarded and success means the command returned 0.
    return !ctl.empty() && std::system((ctl + " " + action + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs each test once per back end, named by the parameter; every test gets its own folder holding
// the SQLite file and the queue file.
class RegisterBackends : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Set before the branch so both back ends get a queue path.
        queue = dir.filePath("register-queue.json").toStdString();
        // SQLite needs only a file in the fresh folder, so the PostgreSQL setup below is skipped.
        if (GetParam() == "sqlite") {
            location.path = dir.filePath("register.sqlite").toStdString();
            return;
        }
        const std::string url = environment("DETKIT_TEST_POSTGRES");
        if (url.empty())
            GTEST_SKIP() << "DETKIT_TEST_POSTGRES is not set: the PostgreSQL rows run under "
                            "scripts/with_postgres.sh, as test.sh runs them";
        const LocationParse parsed = parseRegisterUrl(url);
        // A URL that cannot be parsed stops the test with the parser's error text.
        ASSERT_TRUE(parsed.location) << parsed.error;
        location = *parsed.location;
        // Tables are dropped before each test so rows left by an earlier test on the shared server
        // cannot leak in.
        dropTables();
    }

    // A fresh database for every test: the server is shared by the run.
    void dropTables()
    {
        {
            // A connection of its own name, so Qt's default connection is left alone; the inner
            // scope ends db and q before removeDatabase below, since Qt warns about removing a
            // connection that is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "detkit.test.reset");
            db.setHostName(QString::fromStdString(location.host));
            db.setPort(location.port);
            db.setDatabaseName(QString::fromStdString(location.database));
            db.setUserName(QString::fromStdString(location.user));
            // Hides notices below warning level, such as the one DROP TABLE IF EXISTS gives for a
            // missing table.
            db.setConnectOptions("options='-c client_min_messages=warning'");
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // IF EXISTS lets the first run, with no tables yet, succeed.
            ASSERT_TRUE(q.exec("DROP TABLE IF EXISTS measurements, register_version"));
        }
        QSqlDatabase::removeDatabase("detkit.test.reset");
    }

    std::unique_ptr<RegisterStore> opened()
    {
        auto store = makeRegisterStore(location);
        // A failed open is reported as a test failure, but the store is still returned so the test
        // can go on.
        const StoreResult r = store->open();
        EXPECT_TRUE(r.ok) << r.reason;
        return store;
    }

    std::vector<RegisterRecord> all(RegisterStore& store, const RegisterFilter& filter = {})
    {
        // The default filter is empty; a failed list is reported and its records are returned as
        // they are.
        const ListResult l = store.list(filter);
        EXPECT_TRUE(l.ok) << l.reason;
        return l.records;
    }

    QTemporaryDir dir;
    RegisterLocation location;
    std::string queue;
};

inline std::string backendName(const ::testing::TestParamInfo<std::string>& info)
{
    // The parameter itself becomes the suffix of each test's name, e.g. "sqlite".
    return info.param;
}

// A record with every field set, its analysis as --analyze --json gives it.
inline RegisterRecord fullRecord(const std::string& sampleId, const std::string& recordedAt)
{
    // Every field is set so a round trip through the store covers each column; a new uid is made
    // on each call.
    RegisterRecord r;
    r.uid = newRecordUid();
    r.recordedAt = recordedAt;
    r.sampleId = sampleId;
    r.comment = "rice, Miyagi, lot 7";
    r.massKg = 0.7481;
    r.container = "U8 beaker";
    r.acquisitionStart = "2026-12-12T14:03:00";
    r.realTimeS = 3600.5;
    r.liveTimeS = 3587.2;
    r.samplePath = "/data/samples/" + sampleId + ".dat";
    // 64 characters, the length of a SHA-256 digest in hex.
    r.sampleSha256 = std::string(64, 'a');
    r.backgroundPath = "/data/bg/2026-12-01.dat";
    r.backgroundSha256 = std::string(64, 'b');
    r.calibration = {"factory", "", ""};
    r.interference = {"U8 beaker", "2026-11-02", std::string(64, 'c')};
    r.verdict = "Below limit";
    r.limitCategory = "General foods 100";
    r.warnings = {"background older than 30 days", "dead time above 10 %"};
    r.detector = "FT1234AB";
    r.operatorName = "tanaka";
    r.programVersion = "0.1.0";
    r.supersedes = "";
    const char* analysis =
        R"({"mass_kg": 0.7481, "verdict": "Below limit", "limit_category": "General foods 100", "rows": [)"
        R"({"name": "Cs-All", "window": [300, 380], "activity": 12.5, "uncertainty": 1.25, "decision_threshold": 2.1,)"
        R"( "detection_limit": 4.3, "interval": [10.05, 14.95], "detected": true, "background_counts": 1200,)"
        R"( "background_time_s": 36000},)"
        R"({"name": "Cs-137", "window": null, "activity": 8.25, "uncertainty": 1.5, "decision_threshold": 2.5,)"
        R"( "detection_limit": null, "interval": [5.3, 11.2], "detected": true},)"
        R"({"name": "K-40", "window": [700, 760], "activity": 95.5, "uncertainty": 9.5, "decision_threshold": 20,)"
        R"( "detection_limit": 41, "interval": [76.9, 114.1], "detected": true, "background_counts": 5400,)"
        R"( "background_time_s": 36000}],)"
        R"( "corrected_rows": [{"name": "Cs-All", "activity": 11.5, "uncertainty": 1.3, "decision_threshold": 2.2,)"
        R"( "detection_limit": 4.4, "interval": [9, 14], "detected": true}], "warnings": []})";
    // The analysis is parsed and written back in compact form, so the stored string has no layout
    // of its own and compares equal to other compact QJson output.
    r.analysis = QJsonDocument::fromJson(analysis).toJson(QJsonDocument::Compact).toStdString();
    return r;
}

} // namespace detkit::test

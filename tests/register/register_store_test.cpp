// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "register/register_export.h"
#include "register/register_queue.h"
#include "register_backends.h"

// The filters of the cases name only the fields they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace detkit {
namespace {

using test::fullRecord;

// The same per-backend fixture with no members of its own.
class RegisterStoreTest : public test::RegisterBackends {};

// A record with every field set, supersedes and calibration included, must read back equal except
// for the id the store assigns.
TEST_P(RegisterStoreTest, EveryFieldComesBackAsRecorded)
{
    auto store = opened();
    RegisterRecord r = fullRecord("S-0412", "2026-12-13T06:31:02.125Z");
    // A fresh uid that no stored row has, so supersedes is accepted without pointing at an
    // existing record.
    r.supersedes = newRecordUid();
    // The third calibration field is 64 characters long.
    r.calibration = {"container U8", "2026-10-01", std::string(64, 'd')};
    ASSERT_TRUE(store->insert(std::span(&r, 1)).ok);
    const std::vector<RegisterRecord> back = all(*store);
    ASSERT_EQ(back.size(), 1u);
    // The store assigns each row a positive id; expected copies it so the comparison covers every
    // other field.
    EXPECT_GT(back[0].id, 0);
    RegisterRecord expected = r;
    expected.id = back[0].id;
    EXPECT_EQ(back[0], expected);
    // A newly created register is at the current schema version.
    EXPECT_EQ(store->schemaVersion(), kRegisterSchemaVersion);
}

// Superseding is by reference only: the later record names the earlier uid and both rows remain,
// the earlier with its own verdict.
TEST_P(RegisterStoreTest, ASupersedingAnalysisIsANewRowAndTheOldOneStays)
{
    auto store = opened();
    const RegisterRecord first = fullRecord("S-0412", "2026-12-13T06:00:00.000Z");
    RegisterRecord second = fullRecord("S-0412", "2026-12-13T07:00:00.000Z");
    second.supersedes = first.uid;
    second.verdict = "Above limit";
    ASSERT_TRUE(store->insert(std::span(&first, 1)).ok);
    ASSERT_TRUE(store->insert(std::span(&second, 1)).ok);
    const std::vector<RegisterRecord> back = all(*store);
    ASSERT_EQ(back.size(), 2u);
    // Records are listed by recordedAt, newest first.
    EXPECT_EQ(back[0].uid, second.uid); // newest first
    EXPECT_EQ(back[0].supersedes, first.uid);
    EXPECT_EQ(back[1].verdict, first.verdict);
    EXPECT_EQ(back[1].supersedes, "");
}

// Inserting the same record twice keeps one row and still reports ok, so a second delivery of an
// already stored record is harmless.
TEST_P(RegisterStoreTest, ARecordDeliveredTwiceIsStoredOnce)
{
    auto store = opened();
    const RegisterRecord r = fullRecord("S-1", "2026-12-13T06:00:00.000Z");
    ASSERT_TRUE(store->insert(std::span(&r, 1)).ok);
    ASSERT_TRUE(store->insert(std::span(&r, 1)).ok);
    EXPECT_EQ(all(*store).size(), 1u);
}

// Local midnight of a date as the register holds it, plus `hours`.
std::string localTime(const char* date, int hours)
{
    // Builds hours:30 local time on the given date and converts it to UTC with milliseconds; at
    // hour 23 or 0 the UTC day can differ from the local one, so the date filters below hold only
    // if bounds are taken as local days.
    return QDateTime(QDate::fromString(date, Qt::ISODate), QTime(hours, 30), Qt::LocalTime)
        .toUTC()
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

// Four records over three local days are checked against each filter field alone and combined;
// every expected list is newest first.
TEST_P(RegisterStoreTest, Filters)
{
    auto store = opened();
    struct Row {
        const char* sample;
        const char* date;
        int hour;
        const char* verdict;
        const char* detector;
    };
    // Hours 0 and 23 put two records at both ends of the same day, and "S-100%_x" holds the
    // characters that LIKE treats as wildcards.
    const Row rows[] = {{"S-0412", "2026-10-01", 0, "Below limit", "FT1"},
                        {"S-0413", "2026-10-01", 23, "Above limit", "FT1"},
                        {"W-0412b", "2026-10-02", 12, "Below limit", "simulated"},
                        {"S-100%_x", "2026-10-03", 8, "Below limit", "FT2"}};
    for (const Row& row : rows) {
        RegisterRecord r = fullRecord(row.sample, localTime(row.date, row.hour));
        r.verdict = row.verdict;
        r.detector = row.detector;
        ASSERT_TRUE(store->insert(std::span(&r, 1)).ok);
    }
    struct Case {
        RegisterFilter filter;
        std::vector<std::string> samples; // newest first
    };
    // sampleText matches anywhere in the id, samplePrefix only at its start, verdict and detector
    // match whole values, fields combine by AND, and limit 2 keeps the two newest rows.
    const Case cases[] = {
        {{}, {"S-100%_x", "W-0412b", "S-0413", "S-0412"}},
        {{.fromDate = "2026-10-02"}, {"S-100%_x", "W-0412b"}},
        {{.toDate = "2026-10-01"}, {"S-0413", "S-0412"}}, // the whole last day, to 23:59
        {{.fromDate = "2026-10-02", .toDate = "2026-10-02"}, {"W-0412b"}},
        {{.sampleText = "0412"}, {"W-0412b", "S-0412"}},
        {{.sampleText = "%"}, {"S-100%_x"}}, // no wildcards: taken literally
        {{.sampleText = "_"}, {"S-100%_x"}},
        {{.samplePrefix = "S-04"}, {"S-0413", "S-0412"}},
        {{.verdict = "Above limit"}, {"S-0413"}},
        {{.detector = "simulated"}, {"W-0412b"}},
        {{.sampleText = "S-", .verdict = "Below limit", .detector = "FT1"}, {"S-0412"}},
        {{.limit = 2}, {"S-100%_x", "W-0412b"}},
        {{.sampleText = "nothing"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const RegisterRecord& r : all(*store, c.filter))
            got.push_back(r.sampleId);
        // The message prints the date and text fields so a failing case can be identified.
        EXPECT_EQ(got, c.samples) << c.filter.fromDate << "|" << c.filter.toDate << "|" << c.filter.sampleText;
    }
    // Malformed bounds, a month 13 or a word, make list() fail instead of being ignored.
    EXPECT_FALSE(store->list({.fromDate = "2026-13-01"}).ok);
    EXPECT_FALSE(store->list({.toDate = "yesterday"}).ok);
}

// Ids holding quotes, SQL text, backslashes, control characters, wildcards, placeholders and
// non-ASCII text must each be stored and matched only as literal text.
TEST_P(RegisterStoreTest, HostileSampleIdsAreStoredAndFoundExactly)
{
    auto store = opened();
    const std::vector<std::string> hostile = {
        "'; DROP TABLE measurements; --",
        "\" OR 1=1 --",
        "Robert'); DELETE FROM register_version;",
        "back\\slash\\'quote",
        "tab\there\nnewline\rcr",
        "\x01\x02\x1b[2J\x7f",
        "%_*?[]",
        "$1 ? :name @p",
        "セシウム検体 №5",
        "=HYPERLINK(\"x\")",
    };
    for (const std::string& id : hostile) {
        const RegisterRecord r = fullRecord(id, "2026-12-13T06:00:00.000Z");
        const StoreResult s = store->insert(std::span(&r, 1));
        ASSERT_TRUE(s.ok) << s.reason;
    }
    // Every id gave its own row, so no insert changed or removed another.
    ASSERT_EQ(all(*store).size(), hostile.size());
    for (const std::string& id : hostile) {
        // A prefix search on the full id must find exactly its own record.
        const std::vector<RegisterRecord> found = all(*store, {.samplePrefix = id});
        ASSERT_EQ(found.size(), 1u) << id;
        EXPECT_EQ(found[0].sampleId, id);
        // A text search may also return other ids containing this one, so it only checks that the
        // id itself is among the results.
        bool inText = false;
        for (const RegisterRecord& r : all(*store, {.sampleText = id}))
            inText = inText || r.sampleId == id;
        EXPECT_TRUE(inText) << id;
    }
}

TEST_P(RegisterStoreTest, ExportsCompareFieldByField)
{
    auto store = opened();
    // The comma, quotes and newline need CSV quoting; the second id begins with '-', which a
    // spreadsheet would read as a formula.
    RegisterRecord a = fullRecord("S-1, \"quoted\"\nline", "2026-12-13T06:00:00.000Z");
    RegisterRecord b = fullRecord("-5 formula?", "2026-12-13T07:00:00.000Z");
    b.warnings.clear();
    b.interference = {};
    for (const RegisterRecord* r : {&a, &b})
        ASSERT_TRUE(store->insert(std::span(r, 1)).ok);
    const std::vector<RegisterRecord> back = all(*store);
    ASSERT_EQ(back.size(), 2u);

    const std::vector<std::vector<std::string>> csv = parseCsv(registerCsv(back));
    // A header and two rows: the quoted newline must not split a row.
    ASSERT_EQ(csv.size(), 3u);
    EXPECT_EQ(csv[0], registerCsvColumns());
    EXPECT_EQ(csv[1], registerCsvFields(back[0]));
    EXPECT_EQ(csv[2], registerCsvFields(back[1]));
    const std::vector<std::string> columns = registerCsvColumns();
    // Finds a column's position in the header and returns that cell of the given CSV line.
    auto field = [&](std::size_t line, const std::string& column) {
        return csv[line][static_cast<std::size_t>(std::find(columns.begin(), columns.end(), column) - columns.begin())];
    };
    EXPECT_EQ(field(2, "sample_id"), a.sampleId);
    // A leading apostrophe makes the spreadsheet keep the cell as text.
    EXPECT_EQ(field(1, "sample_id"), "'-5 formula?"); // not a formula for the spreadsheet
    EXPECT_EQ(field(2, "Cs-137 activity"), "8.25");
    // A figure that is absent is exported as an empty cell.
    EXPECT_EQ(field(2, "Cs-137 detection_limit"), "");
    EXPECT_EQ(field(2, "Cs-All interval_high"), "14.95");
    EXPECT_EQ(field(2, "corrected Cs-All activity"), "11.5");
    EXPECT_EQ(field(2, "corrected K-40 activity"), "");
    // All warnings share one cell, joined by "; ".
    EXPECT_EQ(field(2, "warnings"), "background older than 30 days; dead time above 10 %");
    EXPECT_EQ(field(2, "id"), std::to_string(back[1].id));

    // The JSON array is in the same order as back, and each element must parse back into an equal
    // record.
    const QJsonArray json = QJsonDocument::fromJson(QByteArray::fromStdString(registerJson(back))).array();
    ASSERT_EQ(json.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const std::optional<RegisterRecord> r = recordFromJson(json[i].toObject());
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, back[static_cast<std::size_t>(i)]);
    }
}

// A register created at schema version 1 holding one record is upgraded to version 2 when opened,
// and the record survives.
TEST_P(RegisterStoreTest, SchemaFromEmptyAndFromTheFirstVersion)
{
    const RegisterRecord old = fullRecord("S-old", "2025-01-01T00:00:00.000Z");
    ASSERT_TRUE(createSchemaUpTo(location, 1, std::span(&old, 1)).ok);
    {
        auto v1 = makeRegisterStore(location);
        // Creating version 1 a second time, while a store is open on it, must succeed without
        // changes.
        ASSERT_TRUE(createSchemaUpTo(location, 1).ok); // again: nothing to do
    }
    auto store = opened();
    EXPECT_EQ(store->schemaVersion(), 2);
    const std::vector<RegisterRecord> back = all(*store);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].uid, old.uid);
    auto again = opened(); // a second open finds the current schema and changes nothing
    EXPECT_EQ(again->schemaVersion(), 2);
    EXPECT_EQ(all(*again).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Backends, RegisterStoreTest, ::testing::Values("sqlite", "postgresql"), test::backendName);

// PostgreSQL URLs need a user and a database, with port 5432 when none is given and %2F in the
// host read as '/'; a password in the URL, an empty sqlite path or another scheme is refused.
TEST(RegisterUrl, ParsesBothKindsAndRefusesPasswords)
{
    struct Case {
        const char* url;
        bool ok;
        RegisterLocation::Kind kind;
        const char* host;
        int port;
        const char* database;
    };
    const Case cases[] = {
        {"sqlite:/var/lib/detkit/register.sqlite", true, RegisterLocation::Kind::sqlite, "", 0, ""},
        {"postgresql://lab@db.lab.local/register", true, RegisterLocation::Kind::postgresql, "db.lab.local", 5432,
         "register"},
        {"postgresql://lab@db:5433/register", true, RegisterLocation::Kind::postgresql, "db", 5433, "register"},
        {"postgresql://lab@%2Ftmp%2Fpg:5432/reg", true, RegisterLocation::Kind::postgresql, "/tmp/pg", 5432, "reg"},
        {"postgresql://lab:secret@db/register", false, {}, "", 0, ""},
        {"postgresql://db/register", false, {}, "", 0, ""},
        {"postgresql://lab@db/", false, {}, "", 0, ""},
        {"sqlite:", false, {}, "", 0, ""},
        {"mysql://lab@db/register", false, {}, "", 0, ""},
    };
    for (const Case& c : cases) {
        const LocationParse p = parseRegisterUrl(c.url);
        ASSERT_EQ(p.location.has_value(), c.ok) << c.url << " " << p.error;
        if (!c.ok) {
            // A refusal never repeats the password from the URL.
            EXPECT_EQ(p.error.find("secret"), std::string::npos);
            continue;
        }
        EXPECT_EQ(p.location->kind, c.kind);
        if (c.kind == RegisterLocation::Kind::postgresql) {
            EXPECT_EQ(p.location->host, c.host) << c.url;
            EXPECT_EQ(p.location->port, c.port);
            EXPECT_EQ(p.location->database, c.database);
            // Every accepted PostgreSQL case names the user "lab".
            EXPECT_EQ(p.location->user, "lab");
        }
    }
}

// What the window's register settings accept: the same URLs as --register,
// an empty one for the default file, a password only beside PostgreSQL.
TEST(RegisterSettings, TheWindowsFieldsAreCheckedWithAReasonForTheOperator)
{
    struct Case {
        const char* url;
        const char* password;
        bool ok;
        const char* url_kept; // the URL stored when accepted
        const char* reason;   // the start of the message when refused
    };
    // Surrounding spaces are trimmed before the URL is kept; a password goes only with PostgreSQL
    // and on one line, and every refusal names the field it is about.
    const Case cases[] = {
        {"", "", true, "", ""},
        {"  postgresql://lab@db:5433/register ", "s3cret", true, "postgresql://lab@db:5433/register", ""},
        {"postgresql://lab@%2Frun%2Fpostgresql/reg", "", true, "postgresql://lab@%2Frun%2Fpostgresql/reg", ""},
        {"sqlite:/srv/lab/register.sqlite", "", true, "sqlite:/srv/lab/register.sqlite", ""},
        {"sqlite:/srv/lab/register.sqlite", "s3cret", false, "", "Password: only a PostgreSQL register"},
        {"postgresql://lab:s3cret@db/register", "", false, "", "Register URL: no password in the URL"},
        {"postgresql://db/register", "", false, "", "Register URL: takes sqlite:PATH or postgresql://"},
        {"postgresql://lab@db/", "", false, "", "Register URL: postgresql://USER@HOST[:PORT]/DB needs"},
        {"sqlite:", "", false, "", "Register URL: sqlite:PATH needs the file's path"},
        {"register.sqlite", "", false, "", "Register URL: takes sqlite:PATH"},
        {"postgresql://lab@db/register", "two\nlines", false, "", "Password: one line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const RegisterSettingsCheck check = checkRegisterSettings(c.url, c.password);
        EXPECT_EQ(check.ok, c.ok) << check.error;
        if (c.ok) {
            EXPECT_EQ(check.url, c.url_kept);
            EXPECT_EQ(check.error, "");
        } else {
            // Only the start of the message is compared, so the rest of the explanation may
            // change.
            EXPECT_EQ(check.error.rfind(c.reason, 0), 0u) << check.error;
        }
        // Checked for accepted and refused cases alike.
        EXPECT_EQ(check.error.find("s3cret"), std::string::npos); // a password is never repeated
    }
}

} // namespace
} // namespace detkit

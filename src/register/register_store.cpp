// SPDX-License-Identifier: GPL-3.0-or-later
#include "register/register_store.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "register/register_sql.h"

namespace detkit {

using register_sql::Dialect;
using register_sql::kPostgres;
using register_sql::kSqlite;

// With QtWarningMsg as the threshold, warnings and worse are shown by default, while debug and
// info messages stay off.
Q_LOGGING_CATEGORY(lcRegister, "detkit.register", QtWarningMsg)

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The warnings share one TEXT column as a compact JSON array, which warningsOf splits again.
std::string warningsText(const std::vector<std::string>& warnings)
{
    QJsonArray a;
    for (const std::string& w : warnings)
        a.append(q(w));
    return QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}

std::vector<std::string> warningsOf(const QString& text)
{
    std::vector<std::string> out;
    // Unparsable text gives an empty array, so no warnings. A non-string entry reads as "".
    for (const QJsonValue& v : QJsonDocument::fromJson(text.toUtf8()).array())
        out.push_back(v.toString().toStdString());
    return out;
}

// Binds 27 positional values in exactly the order of kColumns: four texts, mass, container, start,
// two times, then 18 texts. Moving one field here without moving it in kColumns shifts every later
// column. The id is not bound, because the database assigns it.
void bindRecord(QSqlQuery& query, const RegisterRecord& r)
{
    const std::string warnings = warningsText(r.warnings);
    for (const std::string* s : {&r.uid, &r.recordedAt, &r.sampleId, &r.comment})
        query.addBindValue(q(*s));
    query.addBindValue(r.massKg);
    query.addBindValue(q(r.container));
    query.addBindValue(q(r.acquisitionStart));
    query.addBindValue(r.realTimeS);
    query.addBindValue(r.liveTimeS);
    for (const std::string* s : {&r.samplePath, &r.sampleSha256, &r.backgroundPath, &r.backgroundSha256,
                                 &r.calibration.name, &r.calibration.date, &r.calibration.sha256, &r.interference.name,
                                 &r.interference.date, &r.interference.sha256, &r.verdict, &r.limitCategory, &warnings,
                                 &r.detector, &r.operatorName, &r.programVersion, &r.supersedes, &r.analysis})
        query.addBindValue(q(*s));
}

RegisterRecord recordOf(const QSqlQuery& query)
{
    int i = 0;
    // Each lambda call advances i, so the order of the assignments below is the column order of
    // "SELECT id, columnList".
    auto text = [&] { return query.value(i++).toString().toStdString(); };
    auto number = [&] { return query.value(i++).toDouble(); };
    RegisterRecord r;
    r.id = query.value(i++).toLongLong();
    r.uid = text();
    r.recordedAt = text();
    r.sampleId = text();
    r.comment = text();
    r.massKg = number();
    r.container = text();
    r.acquisitionStart = text();
    r.realTimeS = number();
    r.liveTimeS = number();
    for (std::string* s : {&r.samplePath, &r.sampleSha256, &r.backgroundPath, &r.backgroundSha256, &r.calibration.name,
                           &r.calibration.date, &r.calibration.sha256, &r.interference.name, &r.interference.date,
                           &r.interference.sha256, &r.verdict, &r.limitCategory})
        *s = text();
    // The warnings column sits between limit_category and detector, as in kColumns.
    r.warnings = warningsOf(query.value(i++).toString());
    for (std::string* s : {&r.detector, &r.operatorName, &r.programVersion, &r.supersedes, &r.analysis})
        *s = text();
    return r;
}

// A local date's first instant as recordedAt holds it; nothing for a text
// that is not a date. `dayAfter` gives the next day's.
std::optional<std::string> utcBoundOf(const std::string& date, bool dayAfter)
{
    QDate d = QDate::fromString(q(date), Qt::ISODate);
    // The size test lets only the exact ten-character YYYY-MM-DD form through.
    if (!d.isValid() || date.size() != 10)
        return std::nullopt;
    if (dayAfter)
        d = d.addDays(1);
    // Local midnight converted to UTC. In a UTC+1 zone, "2026-12-12" with dayAfter gives
    // "2026-12-12T23:00:00.000Z", comparable as text with recordedAt.
    return QDateTime(d, QTime(0, 0), Qt::LocalTime).toUTC().toString(Qt::ISODateWithMs).toStdString();
}

class SqlRegisterStore final : public RegisterStore {
  public:
    // Qt keeps SQL connections in a process-wide registry by name. The object's address makes each
    // store's name distinct while the store lives.
    SqlRegisterStore(const RegisterLocation& location, const Dialect& dialect)
        : location_(location), dialect_(dialect),
          connection_(QStringLiteral("detkit.register.%1").arg(reinterpret_cast<quintptr>(this)))
    {
    }

    ~SqlRegisterStore() override
    {
        {
            // The inner scope destroys this handle before removeDatabase, which expects no
            // QSqlDatabase copies of the connection to remain.
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
    }

    // Always migrates up to this program's schema version. openUpTo with a lower version serves
    // createSchemaUpTo.
    StoreResult open() override { return openUpTo(kRegisterSchemaVersion); }

    StoreResult openUpTo(int version)
    {
        if (StoreResult c = connect(); !c.ok)
            return c;
        return migrate(version);
    }

    StoreResult insert(std::span<const RegisterRecord> records) override
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (!db.isOpen())
            return fail("the register is not open");
        // A failed begin closes the connection, so the next open() reconnects.
        if (StoreResult b = exec(dialect_.begin); !b.ok)
            return lost(b);
        {
            QSqlQuery query(db);
            std::string marks;
            // Builds one mark per column: "?, ?, …" for the 27 columns.
            for (std::size_t i = 0; i < register_sql::columns().size(); ++i)
                marks += i ? ", ?" : "?";
            const std::string sql = "INSERT INTO measurements (" + register_sql::columnList() + ") VALUES (" + marks +
                                    ") ON CONFLICT (record_uid) DO NOTHING";
            if (!query.prepare(q(sql)))
                return rollback(query.lastError().text().toStdString());
            // All records share one transaction, so one failing row rolls back the whole batch.
            for (const RegisterRecord& r : records) {
                bindRecord(query, r);
                if (!query.exec())
                    return rollback(query.lastError().text().toStdString());
            }
        }
        if (StoreResult c = exec("COMMIT"); !c.ok)
            return rollback(c.reason);
        return {true, {}};
    }

    ListResult list(const RegisterFilter& filter) override
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (!db.isOpen())
            return {false, "the register is not open", {}};
        // "WHERE 1 = 1" lets each filter append " AND …". The values are added in the same order
        // as their marks.
        std::string sql = "SELECT id, " + register_sql::columnList() + " FROM measurements WHERE 1 = 1";
        std::vector<QVariant> values;
        // fromDate becomes an inclusive bound at the start of its day, and toDate an exclusive
        // bound at the start of the next day. Setting both to "2026-12-12" therefore selects that
        // whole local day.
        for (const auto& [date, after, op] : {std::tuple{&filter.fromDate, false, " AND recorded_at >= ?"},
                                              std::tuple{&filter.toDate, true, " AND recorded_at < ?"}}) {
            if (date->empty())
                continue;
            const std::optional<std::string> bound = utcBoundOf(*date, after);
            if (!bound)
                return {false, "'" + *date + "' is not a date (YYYY-MM-DD)", {}};
            sql += op;
            values.emplace_back(q(*bound));
        }
        if (!filter.sampleText.empty()) {
            sql += std::string(" AND ") + dialect_.contains;
            values.emplace_back(q(filter.sampleText));
        }
        if (!filter.samplePrefix.empty()) {
            // The length is bound before the text, matching the two marks. The prefix "AB"
            // compares substr(sample_id, 1, 2) with "AB".
            sql += " AND substr(sample_id, 1, ?) = ?";
            values.emplace_back(static_cast<int>(q(filter.samplePrefix).size()));
            values.emplace_back(q(filter.samplePrefix));
        }
        for (const auto& [value, op] :
             {std::pair{&filter.verdict, " AND verdict = ?"}, std::pair{&filter.detector, " AND detector = ?"}})
            if (!value->empty()) {
                sql += op;
                values.emplace_back(q(*value));
            }
        // Newest first; the id orders rows that share a recorded_at.
        sql += " ORDER BY recorded_at DESC, id DESC";
        // A limit of 0 or less returns every matching row.
        if (filter.limit > 0) {
            sql += " LIMIT ?";
            values.emplace_back(filter.limit);
        }
        QSqlQuery query(db);
        // Forward-only lets the driver avoid caching rows already read, which matters on a long
        // register.
        query.setForwardOnly(true);
        if (!query.prepare(q(sql)))
            return {false, failedStatement(query), {}};
        for (const QVariant& v : values)
            query.addBindValue(v);
        if (!query.exec())
            return {false, failedStatement(query), {}};
        ListResult out{true, {}, {}};
        while (query.next())
            out.records.push_back(recordOf(query));
        return out;
    }

    int schemaVersion() override
    {
        QSqlQuery query(QSqlDatabase::database(connection_, false));
        // Returns 0 when the query fails, the table is empty (MAX gives NULL) or there is no row.
        return query.exec("SELECT MAX(version) FROM register_version") && query.next() ? query.value(0).toInt() : 0;
    }

    std::string describe() const override { return location_.describe(); }

  private:
    StoreResult fail(const std::string& reason) const
    {
        qCWarning(lcRegister).noquote() << q(describe()) << q(reason);
        return {false, reason};
    }

    std::string failedStatement(const QSqlQuery& query) const
    {
        const std::string reason = query.lastError().text().toStdString();
        qCWarning(lcRegister).noquote() << q(describe()) << q(reason);
        return reason;
    }

    StoreResult exec(const std::string& sql)
    {
        // An empty statement succeeds without running, which serves SQLite's empty lock.
        if (sql.empty())
            return {true, {}};
        QSqlQuery query(QSqlDatabase::database(connection_, false));
        if (!query.exec(q(sql)))
            return {false, failedStatement(query)};
        return {true, {}};
    }

    // After a failed statement inside a transaction: undo it, and when even
    // that fails the connection is gone; the next open() connects anew.
    StoreResult rollback(const std::string& reason)
    {
        // When even ROLLBACK fails, the connection is closed so the next connect() opens a fresh
        // one.
        if (!exec("ROLLBACK").ok)
            QSqlDatabase::database(connection_, false).close();
        return fail(reason);
    }

    StoreResult lost(const StoreResult& r)
    {
        QSqlDatabase::database(connection_, false).close();
        return r;
    }

    StoreResult connect()
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        // An open connection is reused only if it still answers "SELECT 1"; otherwise it is closed
        // and opened again.
        if (db.isOpen()) {
            QSqlQuery ping(db);
            if (ping.exec("SELECT 1"))
                return {true, {}};
            db.close();
        }
        // The connection is registered only the first time. Later calls reuse the registered one
        // with its driver.
        if (!db.isValid())
            db = QSqlDatabase::addDatabase(dialect_.driver, connection_);
        if (!db.isValid())
            return fail(std::string("the Qt SQL driver ") + dialect_.driver + " is not installed");
        if (location_.kind == RegisterLocation::Kind::sqlite) {
            const QFileInfo file(q(location_.path));
            if (!QDir().mkpath(file.absolutePath()))
                return fail("cannot make the folder " + file.absolutePath().toStdString());
            db.setDatabaseName(file.absoluteFilePath());
            // A write lock held by another process is waited on for busyTimeoutMs before a
            // statement fails.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(location_.busyTimeoutMs));
        } else {
            db.setHostName(q(location_.host));
            db.setPort(location_.port);
            db.setDatabaseName(q(location_.database));
            db.setUserName(q(location_.user));
            if (!location_.password.empty())
                db.setPassword(q(location_.password));
            // The schema's "already exists" notices are no news to the operator.
            db.setConnectOptions(QStringLiteral("connect_timeout=%1;options='-c client_min_messages=warning'")
                                     .arg(std::max(1, location_.busyTimeoutMs / 1000)));
        }
        if (!db.open())
            return fail(db.lastError().text().toStdString());
        if (location_.kind == RegisterLocation::Kind::sqlite) {
            // Readers do not block the writer of another process, and a
            // commit is on the disk when it returns.
            for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"})
                if (StoreResult r = exec(pragma); !r.ok)
                    return lost(r);
        }
        return {true, {}};
    }

    StoreResult migrate(int upTo)
    {
        // The whole migration is one transaction. BEGIN IMMEDIATE on SQLite, or the advisory lock
        // on PostgreSQL, makes a second PC wait while the first one migrates.
        if (StoreResult b = exec(dialect_.begin); !b.ok)
            return lost(b);
        for (const char* sql :
             {dialect_.lock, "CREATE TABLE IF NOT EXISTS register_version (version INTEGER NOT NULL)"})
            if (StoreResult r = exec(sql); !r.ok)
                return rollback(r.reason);
        // Read after taking the lock, so a migration another PC has just committed is seen and not
        // run twice.
        const int found = schemaVersion();
        if (found > kRegisterSchemaVersion)
            return rollback("the register's schema " + std::to_string(found) + " is newer than this program's (" +
                            std::to_string(kRegisterSchemaVersion) + ")");
        const auto steps = register_sql::migrations(dialect_);
        // Step v brings version v to v + 1. With found 1 and upTo 2, only steps[1], the indexes,
        // runs. When found is already at or past upTo, nothing runs and the stored version stays
        // as it is.
        for (int v = found; v < upTo; ++v)
            for (const std::string& sql : steps[static_cast<std::size_t>(v)])
                if (StoreResult r = exec(sql); !r.ok)
                    return rollback(r.reason);
        if (found < upTo) {
            QSqlQuery query(QSqlDatabase::database(connection_, false));
            // The table keeps a single row holding the current version.
            if (!exec("DELETE FROM register_version").ok || !query.prepare("INSERT INTO register_version VALUES (?)"))
                return rollback("cannot write the schema version");
            query.addBindValue(upTo);
            if (!query.exec())
                return rollback(failedStatement(query));
        }
        if (StoreResult c = exec("COMMIT"); !c.ok)
            return rollback(c.reason);
        return {true, {}};
    }

    RegisterLocation location_;
    Dialect dialect_;
    QString connection_;
};

} // namespace

std::unique_ptr<RegisterStore> makeRegisterStore(const RegisterLocation& location)
{
    // The dialect follows the location's kind: SQLite for sqlite:, PostgreSQL otherwise.
    return std::make_unique<SqlRegisterStore>(location,
                                              location.kind == RegisterLocation::Kind::sqlite ? kSqlite : kPostgres);
}

StoreResult createSchemaUpTo(const RegisterLocation& location, int version, std::span<const RegisterRecord> rows)
{
    // The store is local, so its connection is removed when this returns. Rows are inserted only
    // when the schema was made and there are rows to insert.
    SqlRegisterStore store(location, location.kind == RegisterLocation::Kind::sqlite ? kSqlite : kPostgres);
    const StoreResult made = store.openUpTo(version);
    return made.ok && !rows.empty() ? store.insert(rows) : made;
}

} // namespace detkit

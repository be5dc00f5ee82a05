// SPDX-License-Identifier: GPL-3.0-or-later
#include "register/register_store.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QVariant>

namespace detkit {

Q_LOGGING_CATEGORY(lcRegister, "detkit.register", QtWarningMsg)

namespace {

// What differs between the two SQL dialects; everything else is shared.
struct Dialect {
    const char* driver;
    const char* idColumn;
    const char* real;
    const char* sortedText; // a text that sorts byte by byte, for the UTC times
    const char* begin;      // a transaction that takes the write lock at once
    const char* lock;       // serialises schema changes between PCs; empty where begin does
    const char* contains;   // sample_id holds the bound text, taken literally (no LIKE wildcards)
};

constexpr Dialect kSqlite{
    "QSQLITE", "INTEGER PRIMARY KEY AUTOINCREMENT", "REAL", "TEXT", "BEGIN IMMEDIATE", "", "instr(sample_id, ?) > 0"};
constexpr Dialect kPostgres{"QPSQL",
                            "BIGSERIAL PRIMARY KEY",
                            "DOUBLE PRECISION",
                            "TEXT COLLATE \"C\"",
                            "BEGIN",
                            "SELECT pg_advisory_xact_lock(730001)",
                            "strpos(sample_id, ?) > 0"};

// The columns of a row after id, in the order they are bound and read.
constexpr const char* kColumns[] = {"record_uid",
                                    "recorded_at",
                                    "sample_id",
                                    "comment",
                                    "mass_kg",
                                    "container",
                                    "acquisition_start",
                                    "real_time_s",
                                    "live_time_s",
                                    "sample_path",
                                    "sample_sha256",
                                    "background_path",
                                    "background_sha256",
                                    "calibration",
                                    "calibration_date",
                                    "calibration_sha256",
                                    "interference_set",
                                    "interference_date",
                                    "interference_sha256",
                                    "verdict",
                                    "limit_category",
                                    "warnings",
                                    "detector",
                                    "operator",
                                    "program_version",
                                    "supersedes",
                                    "analysis"};

// Schema version 1: the table. Version 2: the indexes the register window's
// filters and the newest-first order need on a register of many years.
std::vector<std::vector<std::string>> migrations(const Dialect& d)
{
    std::string table = std::string("CREATE TABLE measurements (id ") + d.idColumn;
    for (const char* c : kColumns) {
        const std::string name = c;
        const bool number = name == "mass_kg" || name == "real_time_s" || name == "live_time_s";
        table += ", " + name + " " + (number ? d.real : name == "recorded_at" ? d.sortedText : "TEXT") + " NOT NULL";
        if (name == "record_uid")
            table += " UNIQUE";
    }
    table += ")";
    return {{table},
            {"CREATE INDEX measurements_recorded_at ON measurements (recorded_at, id)",
             "CREATE INDEX measurements_sample_id ON measurements (sample_id)",
             "CREATE INDEX measurements_detector ON measurements (detector, recorded_at)",
             "CREATE INDEX measurements_verdict ON measurements (verdict, recorded_at)"}};
}

std::string columnList()
{
    std::string out;
    for (const char* c : kColumns)
        out += (out.empty() ? "" : ", ") + std::string(c);
    return out;
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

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
    for (const QJsonValue& v : QJsonDocument::fromJson(text.toUtf8()).array())
        out.push_back(v.toString().toStdString());
    return out;
}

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
    if (!d.isValid() || date.size() != 10)
        return std::nullopt;
    if (dayAfter)
        d = d.addDays(1);
    return QDateTime(d, QTime(0, 0), Qt::LocalTime).toUTC().toString(Qt::ISODateWithMs).toStdString();
}

class SqlRegisterStore final : public RegisterStore {
  public:
    SqlRegisterStore(const RegisterLocation& location, const Dialect& dialect)
        : location_(location), dialect_(dialect),
          connection_(QStringLiteral("detkit.register.%1").arg(reinterpret_cast<quintptr>(this)))
    {
    }

    ~SqlRegisterStore() override
    {
        {
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
    }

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
        if (StoreResult b = exec(dialect_.begin); !b.ok)
            return lost(b);
        {
            QSqlQuery query(db);
            std::string marks;
            for (std::size_t i = 0; i < std::size(kColumns); ++i)
                marks += i ? ", ?" : "?";
            const std::string sql = "INSERT INTO measurements (" + columnList() + ") VALUES (" + marks +
                                    ") ON CONFLICT (record_uid) DO NOTHING";
            if (!query.prepare(q(sql)))
                return rollback(query.lastError().text().toStdString());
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
        std::string sql = "SELECT id, " + columnList() + " FROM measurements WHERE 1 = 1";
        std::vector<QVariant> values;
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
        sql += " ORDER BY recorded_at DESC, id DESC";
        if (filter.limit > 0) {
            sql += " LIMIT ?";
            values.emplace_back(filter.limit);
        }
        QSqlQuery query(db);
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
        if (db.isOpen()) {
            QSqlQuery ping(db);
            if (ping.exec("SELECT 1"))
                return {true, {}};
            db.close();
        }
        if (!db.isValid())
            db = QSqlDatabase::addDatabase(dialect_.driver, connection_);
        if (!db.isValid())
            return fail(std::string("the Qt SQL driver ") + dialect_.driver + " is not installed");
        if (location_.kind == RegisterLocation::Kind::sqlite) {
            const QFileInfo file(q(location_.path));
            if (!QDir().mkpath(file.absolutePath()))
                return fail("cannot make the folder " + file.absolutePath().toStdString());
            db.setDatabaseName(file.absoluteFilePath());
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
        if (StoreResult b = exec(dialect_.begin); !b.ok)
            return lost(b);
        for (const char* sql :
             {dialect_.lock, "CREATE TABLE IF NOT EXISTS register_version (version INTEGER NOT NULL)"})
            if (StoreResult r = exec(sql); !r.ok)
                return rollback(r.reason);
        const int found = schemaVersion();
        if (found > kRegisterSchemaVersion)
            return rollback("the register's schema " + std::to_string(found) + " is newer than this program's (" +
                            std::to_string(kRegisterSchemaVersion) + ")");
        const auto steps = migrations(dialect_);
        for (int v = found; v < upTo; ++v)
            for (const std::string& sql : steps[static_cast<std::size_t>(v)])
                if (StoreResult r = exec(sql); !r.ok)
                    return rollback(r.reason);
        if (found < upTo) {
            QSqlQuery query(QSqlDatabase::database(connection_, false));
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

std::string dataFolder()
{
    return (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/detkit").toStdString();
}

} // namespace

std::vector<std::string> registerColumnNames()
{
    return {std::begin(kColumns), std::end(kColumns)};
}

std::string RegisterLocation::describe() const
{
    if (kind == Kind::sqlite)
        return "sqlite:" + path;
    const QString h = QString::fromStdString(host);
    return "postgresql://" + user + "@" + QUrl::toPercentEncoding(h).toStdString() + ":" + std::to_string(port) + "/" +
           database;
}

LocationParse parseRegisterUrl(const std::string& url)
{
    RegisterLocation l;
    if (url.rfind("sqlite:", 0) == 0) {
        l.path = url.substr(7);
        if (l.path.empty())
            return {std::nullopt, "--register sqlite:PATH needs the file's path"};
        return {l, {}};
    }
    // USER[:PASSWORD]@HOST[:PORT]/DB; HOST percent-encoded, as libpq writes a socket folder.
    static const QRegularExpression form(
        QStringLiteral("^postgres(?:ql)?://([^@/]*)@([^/:]*)(?::([0-9]{1,5}))?/([^/?#]*)$"));
    const QRegularExpressionMatch m = form.match(q(url));
    if (!m.hasMatch())
        return {std::nullopt, "--register takes sqlite:PATH or postgresql://USER@HOST[:PORT]/DB, not '" + url + "'"};
    if (m.captured(1).contains(':'))
        return {std::nullopt, "--register: no password in the URL; put it in ~/.pgpass or the register settings"};
    l.kind = RegisterLocation::Kind::postgresql;
    l.user = QUrl::fromPercentEncoding(m.captured(1).toUtf8()).toStdString();
    l.host = QUrl::fromPercentEncoding(m.captured(2).toUtf8()).toStdString();
    l.port = m.captured(3).isEmpty() ? 5432 : m.captured(3).toInt();
    l.database = QUrl::fromPercentEncoding(m.captured(4).toUtf8()).toStdString();
    if (l.user.empty() || l.host.empty() || l.database.empty() || l.port < 1 || l.port > 65535)
        return {std::nullopt, "--register postgresql://USER@HOST[:PORT]/DB needs the user, the host and the database"};
    return {l, {}};
}

RegisterLocation defaultRegisterLocation()
{
    RegisterLocation l;
    l.path = dataFolder() + "/register.sqlite";
    return l;
}

std::string defaultQueuePath(const RegisterLocation& location)
{
    if (location.kind == RegisterLocation::Kind::sqlite)
        return location.path + ".queue.json";
    return dataFolder() + "/register-queue.json";
}

std::unique_ptr<RegisterStore> makeRegisterStore(const RegisterLocation& location)
{
    return std::make_unique<SqlRegisterStore>(location,
                                              location.kind == RegisterLocation::Kind::sqlite ? kSqlite : kPostgres);
}

StoreResult createSchemaUpTo(const RegisterLocation& location, int version, std::span<const RegisterRecord> rows)
{
    SqlRegisterStore store(location, location.kind == RegisterLocation::Kind::sqlite ? kSqlite : kPostgres);
    const StoreResult made = store.openUpTo(version);
    return made.ok && !rows.empty() ? store.insert(rows) : made;
}

} // namespace detkit

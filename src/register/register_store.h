// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the register lives and the one interface both back ends give: a
// SQLite file on this PC (the default, nothing to set up) or a PostgreSQL
// database the laboratory's detector PCs share. Every statement binds its
// values; the schema is created and migrated by the program, in a transaction.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QLoggingCategory>

#include "register/register_record.h"

namespace detkit {

Q_DECLARE_LOGGING_CATEGORY(lcRegister)

struct RegisterLocation {
    enum class Kind { sqlite, postgresql } kind = Kind::sqlite;
    std::string path; // sqlite: the database file
    std::string user; // postgresql
    std::string host; // a host name, or the folder of a Unix socket ("/run/postgresql")
    int port = 5432;
    std::string database;
    std::string password;     // from the settings only, never from a URL; empty: libpq's ~/.pgpass
    int busyTimeoutMs = 5000; // how long a write waits for another PC's lock
    // The URL without any password, for messages and the log.
    std::string describe() const;
};

struct LocationParse {
    std::optional<RegisterLocation> location;
    std::string error;
};

// `sqlite:PATH` or `postgresql://USER@HOST[:PORT]/DB`; HOST may be a socket
// folder written with %2F for '/'. A URL that carries a password is refused:
// it would end up in the shell's history and the process list.
LocationParse parseRegisterUrl(const std::string& url);

// The register settings as the window's fields hold them: the URL (empty:
// the SQLite file in the data folder) and the PostgreSQL password, which is
// kept in the settings file only. The URL comes back without blanks around
// it; a refused one has the reason, for a message under the fields.
struct RegisterSettingsCheck {
    bool ok = false;
    std::string url;
    std::string error;
};
RegisterSettingsCheck checkRegisterSettings(const std::string& url, const std::string& password);

// The SQLite file in the application data folder.
RegisterLocation defaultRegisterLocation();
// The queue file of a location: beside the SQLite file, or in the data folder.
std::string defaultQueuePath(const RegisterLocation& location);

struct RegisterFilter {
    std::string fromDate;     // local date "YYYY-MM-DD", inclusive; empty: no bound
    std::string toDate;       // local date, inclusive
    std::string sampleText;   // found anywhere in the sample ID, exactly as typed
    std::string samplePrefix; // the sample ID starts with it
    std::string verdict;
    std::string detector;
    int limit = 0; // at most this many rows, newest first; 0: all
};

struct StoreResult {
    bool ok = false;
    std::string reason; // the database's words; never a password
};

struct ListResult {
    bool ok = false;
    std::string reason;
    std::vector<RegisterRecord> records; // newest first
};

class RegisterStore {
  public:
    virtual ~RegisterStore() = default;
    // Connects, then creates or migrates the schema. Again after a failure.
    virtual StoreResult open() = 0;
    // Stores the records in one transaction: all or none. A record whose uid
    // is there already is left as it is, so a queue delivered twice stores once.
    virtual StoreResult insert(std::span<const RegisterRecord> records) = 0;
    virtual ListResult list(const RegisterFilter& filter) = 0;
    // The schema version of the open database, 0 for none.
    virtual int schemaVersion() = 0;
    virtual std::string describe() const = 0;
};

// The columns of a row after its id, in the order the table holds them.
std::vector<std::string> registerColumnNames();

// The schema this program writes.
constexpr int kRegisterSchemaVersion = 2;

// The back end for a location, not yet open.
std::unique_ptr<RegisterStore> makeRegisterStore(const RegisterLocation& location);

// For the migration tests: brings an empty database only up to `version`
// and stores `rows` in it, as an older program would have left it.
StoreResult createSchemaUpTo(const RegisterLocation& location, int version, std::span<const RegisterRecord> rows = {});

} // namespace detkit

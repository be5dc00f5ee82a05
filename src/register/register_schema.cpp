// SPDX-License-Identifier: GPL-3.0-or-later
// The register's tables: the columns of a row, the two SQL dialects and the
// statements that create and migrate the schema, one step per version.
#include "register/register_sql.h"

#include "register/register_store.h"

namespace detkit {

namespace register_sql {

const Dialect kSqlite{
    "QSQLITE", "INTEGER PRIMARY KEY AUTOINCREMENT", "REAL", "TEXT", "BEGIN IMMEDIATE", "", "instr(sample_id, ?) > 0"};
const Dialect kPostgres{"QPSQL",
                        "BIGSERIAL PRIMARY KEY",
                        "DOUBLE PRECISION",
                        "TEXT COLLATE \"C\"",
                        "BEGIN",
                        "SELECT pg_advisory_xact_lock(730001)",
                        "strpos(sample_id, ?) > 0"};

namespace {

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

} // namespace

std::span<const char* const> columns()
{
    return kColumns;
}

std::string columnList()
{
    std::string out;
    for (const char* c : columns())
        out += (out.empty() ? "" : ", ") + std::string(c);
    return out;
}

// Schema version 1: the table. Version 2: the indexes the register window's
// filters and the newest-first order need on a register of many years.
std::vector<std::vector<std::string>> migrations(const Dialect& d)
{
    std::string table = std::string("CREATE TABLE measurements (id ") + d.idColumn;
    for (const char* c : columns()) {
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

} // namespace register_sql

std::vector<std::string> registerColumnNames()
{
    return {register_sql::columns().begin(), register_sql::columns().end()};
}

} // namespace detkit

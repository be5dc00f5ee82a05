// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inside the register's SQL back end: the two dialects, the columns of a row
// and the schema's steps, shared by the schema and the queries.

#include <span>
#include <string>
#include <vector>

namespace detkit::register_sql {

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

extern const Dialect kSqlite;
extern const Dialect kPostgres;

// The columns of a row after id, in the order they are bound and read.
std::span<const char* const> columns();
// The same, comma-separated, for a statement.
std::string columnList();

// The statements of each schema version, in order: step v brings version v to v + 1.
std::vector<std::vector<std::string>> migrations(const Dialect& d);

} // namespace detkit::register_sql

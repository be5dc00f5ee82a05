// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The register as the laboratory's records take it: a CSV file a spreadsheet
// opens as it is (UTF-8, one header line, one line per measurement) or a JSON
// array of the records with every field.

#include <string>
#include <vector>

#include "register/register_record.h"

namespace detkit {

// The result rows a CSV line spells out, in this order.
inline constexpr const char* kRegisterRowNames[] = {"Cs-All", "Cs-134", "Cs-137", "K-40"};

// The header line's column names.
std::vector<std::string> registerCsvColumns();
// The fields of one record's line, in the order of the columns. A text that a
// spreadsheet would take for a formula (=, +, -, @ first) gets a leading
// apostrophe, which the spreadsheet shows but does not keep.
std::vector<std::string> registerCsvFields(const RegisterRecord& r);
// The whole file: a byte-order mark so that spreadsheets read UTF-8, the
// header, then one CRLF-ended line per record, quoted where needed.
std::string registerCsv(const std::vector<RegisterRecord>& records);
// The lines of such a file split back into fields (RFC 4180 quoting, CRLF
// ends a line, the byte-order mark skipped): for checking an export.
std::vector<std::vector<std::string>> parseCsv(const std::string& text);

// A JSON array of recordJson objects, indented.
std::string registerJson(const std::vector<RegisterRecord>& records);

} // namespace detkit

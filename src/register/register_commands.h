// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The register from the command line: --analyze ... --record, --register-list,
// --register-export and --analyze-batch. Each reads or writes the register
// named by --register URL, else the one in the settings, else the SQLite file
// in the application data folder.

#include <string>
#include <vector>

#include "analysis/analyze_command.h"
#include "register/register_store.h"

namespace detkit {

struct RegisterOptions {
    std::string url;       // --register URL
    bool record = false;   // --record, with --analyze or --analyze-batch
    bool list = false;     // --register-list
    RegisterFilter filter; // --from DATE --to DATE --sample TEXT
    bool json = false;     // with --register-list or --analyze-batch
    std::string exportTo;  // --register-export OUT.csv|OUT.json
    std::string batch;     // --analyze-batch LIST.csv
    std::string error;     // the command line is not understood
};

// Takes the register's options out of `args` and leaves the others for the
// program's own parser. --from, --to, --sample and --json are taken only
// beside --register-list (--json also beside --analyze-batch), where they
// mean what they mean there.
RegisterOptions takeRegisterOptions(std::vector<std::string>& args);
// The lines of --help for these options.
std::string registerUsageText();

// --register's URL, else the settings' URL (and password), else the default.
struct ChosenRegister {
    RegisterLocation location;
    std::string queuePath;
    std::string error;
};
ChosenRegister chooseRegister(const std::string& url, const std::string& settingsUrl,
                              const std::string& settingsPassword);

CommandOutput registerListCommand(const ChosenRegister& where, const RegisterFilter& filter, bool json);
CommandOutput registerExportCommand(const ChosenRegister& where, const std::string& out);
// --analyze REQUEST --record: the analysis printed as asked, then recorded.
CommandOutput analyzeAndRecordCommand(const AnalyzeRequest& request, const ChosenRegister& where);
// --analyze-batch: each line of the list "sample,background[,mass[,container[,calibration[,interference]]]]"
// (paths relative to the list's folder; a first line "sample,..." is a header).
CommandOutput analyzeBatchCommand(const std::string& listPath, bool json, const ChosenRegister* recordIn);

} // namespace detkit

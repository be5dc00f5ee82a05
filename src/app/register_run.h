// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The register's command-line modes as the program runs them: the register
// chosen from --register or the settings, the application object each needs.

#include "register/register_commands.h"

namespace detkit {

// --register's URL, else the settings' "register/url" (with the settings'
// "register/password", which never appears on a command line), else the
// SQLite file in the data folder.
ChosenRegister registerOfSettings(const std::string& url);

// --register-list, --register-export or --analyze-batch; the exit code.
int runRegisterCommand(char** argv, const RegisterOptions& options);

} // namespace detkit

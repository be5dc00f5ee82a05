// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt's own command-line options (-style fusion, -platform offscreen, ...)
// belong to QApplication; ours are parsed from what is left. Splitting them
// here, without an application object, keeps the printing modes (--version,
// --info, ...) free of any display.

#include <string>
#include <vector>

namespace detkit {

struct SplitArguments {
    std::vector<std::string> qt;   // Qt's options with their values, in order
    std::vector<std::string> ours; // everything else, in order
};

// Takes the arguments after the program name. Qt reads "-name" and "--name"
// alike, and "-style=fusion" as well as "-style fusion"; so does this.
SplitArguments splitQtOptions(const std::vector<std::string>& args);

} // namespace detkit

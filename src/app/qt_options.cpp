// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qt_options.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace detkit {

namespace {

// QGuiApplication's and QApplication's options that take a value.
constexpr std::array<std::string_view, 16> kWithValue = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "title",         "name",
    "style",           "stylesheet",         "qmljsdebugger", "fontengine"};
// ... and those that stand alone.
constexpr std::array<std::string_view, 6> kFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync", "visual"};

// Splits the arguments between Qt and the program by taking the name after one or two dashes, cut
// at any "=", and looking it up in two fixed lists. A name that takes a value also claims the next
// argument when no "=" is attached. Unknown dashed words, a bare "-" or "--" and plain file names
// stay with the program.
bool contains(const auto& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

SplitArguments splitQtOptions(const std::vector<std::string>& args)
{
    SplitArguments out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        std::string_view name;
        // For example {"-style", "fusion", "--info", "x.dat"} gives qt {"-style", "fusion"} and
        // ours {"--info", "x.dat"}.
        if (a.size() > 1 && a[0] == '-' && a[1] != '-')
            name = a.substr(1);
        else if (a.size() > 2 && a.starts_with("--"))
            name = a.substr(2);
        const std::size_t eq = name.find('=');
        const std::string_view bare = name.substr(0, eq);
        if (!name.empty() && contains(kWithValue, bare)) {
            out.qt.push_back(args[i]);
            // Without "=value" the value is the next argument, if there is one.
            if (eq == std::string_view::npos && i + 1 < args.size())
                out.qt.push_back(args[++i]);
        } else if (!name.empty() && eq == std::string_view::npos && contains(kFlags, name)) {
            out.qt.push_back(args[i]);
        } else {
            out.ours.push_back(args[i]);
        }
    }
    return out;
}

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>

#include <QGuiApplication>

#include "harness.h"

namespace detkit::fuzz {

void ensureGuiApplication()
{
    if (QGuiApplication::instance() != nullptr)
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "detkit-fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the fuzzer ends the process from anywhere.
    static QGuiApplication* const app = new QGuiApplication(argc, argv);
    (void)app;
}

} // namespace detkit::fuzz

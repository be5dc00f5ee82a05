// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the main window's source files share.

#include <cstdint>

#include <QRect>

class QComboBox;

namespace detkit {

// Shows `c` in a colour box, adding it when it is none of the list (a colour read from a file).
void selectColor(QComboBox* box, std::uint32_t c);
// Where the main window's layout puts the control `name` within its parent;
// an empty rectangle for a name it does not hold.
QRect formGeometry(const char* name);

} // namespace detkit

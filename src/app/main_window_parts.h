// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the main window's source files share.

#include <cstdint>

class QComboBox;

namespace detkit {

// Shows `c` in a colour box, adding it when it is none of the list (a colour read from a file).
void selectColor(QComboBox* box, std::uint32_t c);

} // namespace detkit

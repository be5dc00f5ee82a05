// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The face of the report's labels. The page asks for "Tahoma"; where it is
// not installed, Wine's metric-compatible Tahoma (Debian's fonts-wine, which
// does not register it with fontconfig) is loaded from its file, and failing
// that the default sans face stands in.

#include <QFont>
#include <QString>

namespace detkit {

// The family the labels are drawn in; needs a QGuiApplication.
QString reportFontFamily();

// That family sized so that a line of text is `cellHeight` device units high
// (ascent plus descent), as a font asked for by its cell height is.
QFont reportFont(int cellHeight);

} // namespace detkit

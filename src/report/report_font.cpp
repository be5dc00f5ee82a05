// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report_font.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>

namespace detkit {

namespace {

constexpr const char* kFace = "Tahoma";
constexpr const char* kWineTahoma = "/usr/share/wine/fonts/tahoma.ttf";

} // namespace

QString reportFontFamily()
{
    // The lookup order is an installed Tahoma, then Wine's file, then the system's general font.
    if (QFontDatabase::families().contains(kFace))
        return kFace;
    // addApplicationFont returns a negative id when the file is missing or unreadable, and then
    // the system font is used.
    const int id = QFontDatabase::addApplicationFont(kWineTahoma);
    if (id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            return families.front();
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont reportFont(int cellHeight)
{
    QFont font(reportFontFamily());
    // The font is measured at 1000 px to find the cell-to-size ratio. If the cell there is 1200, a
    // cellHeight of 60 gives 60*1000/1200 = 50 px.
    constexpr int kProbe = 1000;
    font.setPixelSize(kProbe);
    const QFontMetricsF metrics(font);
    const qreal cell = metrics.ascent() + metrics.descent();
    const int em = cell > 0 ? qRound(cellHeight * kProbe / cell) : cellHeight;
    // The size is kept at 1 px or more; a zero cell falls back to cellHeight itself.
    font.setPixelSize(em < 1 ? 1 : em);
    return font;
}

} // namespace detkit

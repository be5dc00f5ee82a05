// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/color.h"

#include <QGuiApplication>
#include <QPalette>

namespace detkit {

Color resolveColor(Color c)
{
    // Any value whose high byte is not 0xFF is a plain colour, and its high byte is cleared:
    // 0x12FF0000 gives 0xFF0000.
    if ((c & 0xFF000000u) != 0xFF000000u)
        return c & 0x00FFFFFFu;
    // The palette exists only under a GUI application; a bare core application makes the cast
    // return null.
    if (c == clBtnFace && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        return fromQRgb(QGuiApplication::palette().color(QPalette::Button).rgb());
    return 0xF0F0F0;
}

QRgb toQRgb(Color c)
{
    const Color v = resolveColor(c);
    // Reorders the bytes: clRed 0x0000FF becomes red 255, green 0, blue 0.
    return qRgb(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

Color fromQRgb(QRgb rgb)
{
    return static_cast<Color>(qRed(rgb)) | (static_cast<Color>(qGreen(rgb)) << 8) |
           (static_cast<Color>(qBlue(rgb)) << 16);
}

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One page as a PDF file: an A4 sheet drawn in memory and put on disk through
// replaceFile, so a full disk or a file-size limit never leaves part of a PDF
// where the operator expects the whole one.

#include <functional>
#include <string>

#include <QByteArray>
#include <QString>

#include "platform/replace_file.h"

class QPainter;

namespace detkit {

// Draws one page on `painter` in device units; the page is width x height.
using PageDrawer = std::function<void(QPainter& painter, int width, int height)>;

// A4 portrait, the whole sheet printable, 600 units per inch (4961 x 7016).
inline constexpr int kPdfResolution = 600;

// The PDF bytes of one page drawn by `draw`; empty when the writer fails.
QByteArray renderPdfPage(const PageDrawer& draw, const QString& title);

// renderPdfPage written to `path` through replaceFile.
ReplaceResult writePdfPage(const std::string& path, const PageDrawer& draw, const QString& title);

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/pdf_page.h"

#include <span>

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace detkit {

QByteArray renderPdfPage(const PageDrawer& draw, const QString& title)
{
    // The inner block ends the painter, writer and buffer before `bytes` is returned, so the
    // finished PDF is in it.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("detkit"));
        writer.setResolution(kPdfResolution);
        // With zero margins the whole A4 sheet is the page size handed to `draw`.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        // A painter that cannot begin or end gives empty bytes, which callers take as failure.
        if (!painter.begin(&writer))
            return {};
        draw(painter, writer.width(), writer.height());
        if (!painter.end())
            return {};
    }
    return bytes;
}

ReplaceResult writePdfPage(const std::string& path, const PageDrawer& draw, const QString& title)
{
    const QByteArray pdf = renderPdfPage(draw, title);
    // Empty bytes are the only failure signal from renderPdfPage, so the reason is a fixed text.
    if (pdf.isEmpty()) {
        ReplaceResult r;
        r.reason = "cannot make the PDF";
        return r;
    }
    // The span views the PDF's bytes in place for replaceFile.
    return replaceFile(
        path, std::span(reinterpret_cast<const std::uint8_t*>(pdf.constData()), static_cast<std::size_t>(pdf.size())));
}

} // namespace detkit

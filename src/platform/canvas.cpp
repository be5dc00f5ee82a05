// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/canvas.h"

#include <algorithm>
#include <cstdlib>

#include <QFontMetrics>
#include <QPainter>
#include <QStaticText>

namespace detkit {

namespace {

QFont defaultSurfaceFont()
{
    // Crisp, unsmoothed glyphs: transparent text must leave the pixels between
    // strokes exactly as they were, as on the analyser's own display.
    QFont f;
    f.setPixelSize(11);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

QString toQString(std::string_view text)
{
    // Each byte becomes one character, so the text is taken as Latin-1.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The pen colour starts cached as black, so lines drawn before setPenColor are black.
Canvas::Canvas(int width, int height, Color fill)
    : image_(width, height, QImage::Format_RGB32), penRgb_(toQRgb(clBlack)), font_(defaultSurfaceFont())
{
    image_.fill(toQRgb(fill));
}

void Canvas::setPenColor(Color c)
{
    pen_ = c;
    // The QRgb form is cached because every line and border pixel uses it.
    penRgb_ = toQRgb(c);
}

void Canvas::setBrushColor(Color c)
{
    brush_ = c;
}

void Canvas::setFontColor(Color c)
{
    fontColor_ = c;
}

void Canvas::MoveTo(int x, int y)
{
    penX_ = x;
    penY_ = y;
}

void Canvas::hline(int x0, int x1, int y, QRgb c)
{
    // Pixels x0..x1 inclusive, clipped.
    if (inert_ || y < 0 || y >= height())
        return;
    // hline(-5, 3, y) sets pixels 0 to 3; a span wholly outside the image leaves x0 > x1 and
    // returns.
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width() - 1);
    if (x0 > x1)
        return;
    auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    std::fill(row + x0, row + x1 + 1, c);
}

void Canvas::vline(int x, int y0, int y1, QRgb c)
{
    if (inert_ || x < 0 || x >= width())
        return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, height() - 1);
    if (y0 > y1)
        return;
    // The stride comes from bytesPerLine, so the pointer steps down exactly one image row whatever
    // its padding.
    const qsizetype stride = image_.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    QRgb* p = reinterpret_cast<QRgb*>(image_.bits()) + static_cast<qsizetype>(y0) * stride + x;
    for (int y = y0; y <= y1; ++y, p += stride)
        *p = c;
}

void Canvas::LineTo(int x, int y)
{
    const int x0 = penX_;
    const int y0 = penY_;
    // The pen moves even when nothing is drawn, so the next LineTo continues from here.
    penX_ = x;
    penY_ = y;
    if (inert_ || (x0 == x && y0 == y))
        return;
    // The start point is drawn and the end point is not: (0,0) to (3,0) sets x = 0, 1, 2, and the
    // reverse sets 3, 2, 1.
    if (y0 == y) {
        if (x > x0)
            hline(x0, x - 1, y, penRgb_);
        else
            hline(x + 1, x0, y, penRgb_);
        return;
    }
    if (x0 == x) {
        if (y > y0)
            vline(x, y0, y - 1, penRgb_);
        else
            vline(x, y + 1, y0, penRgb_);
        return;
    }
    // Bresenham, stopping one pixel before the end point.
    const int dx = std::abs(x - x0);
    // dy is kept negative so that err = dx + dy balances both axes; a step is taken in x when
    // 2*err >= dy and in y when 2*err <= dx, both on a diagonal step.
    const int dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1;
    const int sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    int cx = x0;
    int cy = y0;
    const int w = width();
    const int h = height();
    while (cx != x || cy != y) {
        // Pixels off the image are skipped but the walk goes on, so a clipped line keeps the slope
        // of the unclipped one.
        if (cx >= 0 && cx < w && cy >= 0 && cy < h)
            reinterpret_cast<QRgb*>(image_.scanLine(cy))[cx] = penRgb_;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            cx += sx;
        }
        if (e2 <= dx) {
            err += dx;
            cy += sy;
        }
    }
}

void Canvas::TextOut(int x, int y, std::string_view text)
{
    if (inert_ || text.empty())
        return;
    QPainter p(&image_);
    p.setFont(font_);
    p.setPen(QColor(toQRgb(fontColor_)));
    // drawStaticText places text by its top-left corner and drawText by its baseline, so ascent is
    // added to give both the same top at y.
    if (const QStaticText* laid = layoutOf(text))
        p.drawStaticText(x, y, *laid);
    else
        p.drawText(x, y + ascent(), toQString(text));
}

Canvas::RememberedText& Canvas::remembered(std::string_view text) const
{
    // Bounded, for texts that change at every tick (areas while counting).
    constexpr std::size_t kRemembered = 512;
    // The key is copied into a string because the view may not outlive the call.
    std::string key(text);
    if (const auto it = texts_.find(key); it != texts_.end())
        return it->second;
    // At the bound the whole cache is dropped rather than one entry, and widths and layouts are
    // measured again afterwards.
    if (texts_.size() >= kRemembered)
        texts_.clear();
    return texts_.emplace(std::move(key), RememberedText{}).first->second;
}

const QStaticText* Canvas::layoutOf(std::string_view text) const
{
    // Laid out from its second drawing on: a figure that changes at every
    // tick is drawn once and never laid out for keeps.
    RememberedText& r = remembered(text);
    if (!r.drawn) {
        r.drawn = true;
        return nullptr;
    }
    // The layout is prepared once, with font_ and no transform; setFont clears the cache because a
    // layout belongs to the font it was prepared with.
    if (!r.layout) {
        r.layout.emplace(toQString(text));
        r.layout->setTextFormat(Qt::PlainText);
        r.layout->prepare(QTransform(), font_);
    }
    return &*r.layout;
}

int Canvas::ascent() const
{
    // A negative value marks the ascent as not yet measured; setFont resets it.
    if (ascent_ < 0)
        ascent_ = QFontMetrics(font_).ascent();
    return ascent_;
}

void Canvas::setFont(const QFont& font)
{
    font_ = font;
    texts_.clear();
    ascent_ = -1;
}

int Canvas::TextWidth(std::string_view text) const
{
    RememberedText& r = remembered(text);
    // TextWidth shares the entry with layoutOf, but measuring does not count as a drawing.
    if (r.width < 0)
        r.width = QFontMetrics(font_).horizontalAdvance(toQString(text));
    return r.width;
}

int Canvas::TextHeight(std::string_view) const
{
    // The height is the font's, the same for any text.
    return QFontMetrics(font_).height();
}

Color Canvas::Pixels(int x, int y) const
{
    // A position off the image reads as black.
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return clBlack;
    return fromQRgb(reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x]);
}

void Canvas::SetPixels(int x, int y, Color c)
{
    if (inert_ || x < 0 || y < 0 || x >= width() || y >= height())
        return;
    reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = toQRgb(c);
}

void Canvas::FillRect(const Rect& r)
{
    if (inert_)
        return;
    const QRgb c = toQRgb(brush_);
    // right and bottom are exclusive; a rectangle with bottom <= top fills nothing.
    for (int y = r.top; y < r.bottom; ++y)
        hline(r.left, r.right - 1, y, c);
}

void Canvas::Rectangle(const Rect& r)
{
    if (inert_ || r.right - r.left < 1 || r.bottom - r.top < 1)
        return;
    // Rect{0, 0, 4, 3} fills the interior, x 1..2 on row 1, with the brush, and draws the pen
    // border on rows 0 and 2 and on columns 0 and 3.
    FillRect(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
    hline(r.left, r.right - 1, r.top, penRgb_);
    hline(r.left, r.right - 1, r.bottom - 1, penRgb_);
    vline(r.left, r.top, r.bottom - 1, penRgb_);
    vline(r.right - 1, r.top, r.bottom - 1, penRgb_);
}

void Canvas::Fill(Color c)
{
    if (inert_)
        return;
    image_.fill(toQRgb(c));
}

void Canvas::CopyRect(const Rect& dest, const Canvas& src, const Rect& srcRect)
{
    // Only the unscaled copy is used: clip both rectangles to their surfaces.
    int w = std::min(dest.right - dest.left, srcRect.right - srcRect.left);
    int h = std::min(dest.bottom - dest.top, srcRect.bottom - srcRect.top);
    // The copied size is the smaller of the two rectangles, and a negative corner on either side
    // shortens it and shifts the other: dest.left = -2 with srcRect.left = 0 and a width of 10
    // copies 8 columns, from source column 2 to column 0.
    int dx = dest.left, dy = dest.top, sx = srcRect.left, sy = srcRect.top;
    if (dx < 0) {
        w += dx;
        sx -= dx;
        dx = 0;
    }
    if (dy < 0) {
        h += dy;
        sy -= dy;
        dy = 0;
    }
    if (sx < 0) {
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    // The size is then cut to what is left on both surfaces to the right and below.
    w = std::min({w, width() - dx, src.width() - sx});
    h = std::min({h, height() - dy, src.height() - sy});
    if (inert_ || w <= 0 || h <= 0)
        return;
    for (int row = 0; row < h; ++row) {
        const auto* from = reinterpret_cast<const QRgb*>(src.image_.constScanLine(sy + row)) + sx;
        auto* to = reinterpret_cast<QRgb*>(image_.scanLine(dy + row)) + dx;
        std::copy(from, from + w, to);
    }
}

void Canvas::Draw(int x, int y, const Canvas& src)
{
    // The whole source is placed with its top-left corner at (x, y).
    CopyRect(Rect{x, y, x + src.width(), y + src.height()}, src, Rect{0, 0, src.width(), src.height()});
}

} // namespace detkit

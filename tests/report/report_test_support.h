// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers of the report tests: files, PDF pages, ink on a page.

#include <cctype>
#include <string>

#include <QFile>
#include <QImage>

#include "display/plot.h"
#include "display/vertical_scale.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit::test {

// A falling spectrum on display on the log scale, painted: what "Plot" and
// "H.Copy" print in the tests.
inline void showFallingSpectrum(SharedState& s, Form& f)
{
    for (std::size_t c = 0; c < 2048; ++c)
        s.LiveSpectrum[c] = static_cast<std::int32_t>(1000 - c / 3);
    s.DataFileName = "soil.dat";
    BuildLogBackground(s);
    PaintBox1Paint(s, f);
}

inline std::string contentsOf(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Page objects of a PDF ("/Type /Page", not "/Pages"); -1 when it is no PDF.
inline int pdfPageCount(const std::string& pdf)
{
    if (pdf.rfind("%PDF-", 0) != 0 || pdf.find("%%EOF") == std::string::npos)
        return -1;
    int pages = 0;
    for (std::size_t at = pdf.find("/Type"); at != std::string::npos; at = pdf.find("/Type", at + 1)) {
        std::size_t p = at + 5;
        while (p < pdf.size() && (pdf[p] == ' ' || pdf[p] == '\n' || pdf[p] == '\r'))
            ++p;
        if (pdf.compare(p, 5, "/Page") == 0 &&
            (p + 5 >= pdf.size() || !std::isalpha(static_cast<unsigned char>(pdf[p + 5]))))
            ++pages;
    }
    return pages;
}

inline int inkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
    return n;
}

} // namespace detkit::test

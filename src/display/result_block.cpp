// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/result_block.h"

#include <algorithm>

#include "platform/format.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

namespace {

// Which RoiTable entry lends each row its colour: Cs-137 comes from the Cs-All window.
constexpr std::size_t kColorEntry[4] = {1, 2, 1, 0};
// Row pitch never drops below this, even for a font less than 12 pixels high.
constexpr int kMinimumPitch = 12;
constexpr int kLeftmost = 2;
constexpr const char* kUnit = "Bq/Kg";
constexpr const char* kPlusMinus = "+/-";

// Pixel widths of the block's columns, all measured in the canvas's font; total() spans one row
// from the name's left edge to the mark column's right edge.
struct Columns {
    int name = 0;
    int figure = 0;
    int unit = 0;
    int plusMinus = 0;
    int mark = 0;
    int gap = 0;
    // Six gaps: after the name, the activity, the first unit, "+/-", the uncertainty and the
    // second unit.
    int total() const { return name + 2 * figure + 2 * unit + plusMinus + mark + 6 * gap; }
};

Columns columnsFor(const Canvas& c, const ActivityResults& rows, const std::optional<ResultMarks>& marks)
{
    Columns w;
    // A blank's width, but at least 4 pixels, so that columns stay apart in a font with a narrow
    // blank.
    w.gap = std::max(4, c.TextWidth(" "));
    // The figure column starts at the widest nine-digit figure and only widens for a real figure
    // that is wider.
    w.figure = widestFigureWidth([&c](const std::string& text) { return c.TextWidth(text); });
    w.mark = c.TextWidth(kWidestMark);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        w.name = std::max(w.name, c.TextWidth(rows[i].name));
        w.figure = std::max(
            {w.figure, c.TextWidth(blockFigure(rows[i].activity)), c.TextWidth(blockFigure(rows[i].uncertainty))});
        if (marks)
            w.mark = std::max(w.mark, c.TextWidth(marks->rows[i]));
    }
    w.unit = c.TextWidth(kUnit);
    w.plusMinus = c.TextWidth(kPlusMinus);
    return w;
}

// Every text gets the height of "0", so each filled rectangle covers one full row whatever glyphs
// it holds.
void place(std::vector<BlockText>& out, const Canvas& c, std::string text, int x, int y, Color color)
{
    const int width = c.TextWidth(text);
    out.push_back({std::move(text), x, y, width, c.TextHeight("0"), color});
}

// Right-aligned to `right`.
void placeRight(std::vector<BlockText>& out, const Canvas& c, std::string text, int right, int y, Color color)
{
    place(out, c, text, right - c.TextWidth(text), y, color);
}

// A verdict that fits in `width`, or has no ": ", stays on one line. Otherwise it breaks into two
// lines, so "Result: not detected" becomes "Result:" and, one pitch lower, "not detected".
void placeVerdict(std::vector<BlockText>& out, const Canvas& c, const std::string& verdict, int x, int y, int width,
                  int pitch, Color color)
{
    const std::size_t colon = verdict.find(": ");
    if (c.TextWidth(verdict) <= width || colon == std::string::npos) {
        place(out, c, verdict, x, y, color);
        return;
    }
    place(out, c, verdict.substr(0, colon + 1), x, y, color);
    place(out, c, verdict.substr(colon + 2), x, y + pitch, color);
}

} // namespace

std::string blockFigure(float x)
{
    // Strips the blanks "%12.1f" adds on the left, so 12.5 becomes "12.5" and placeRight can align
    // its right edge.
    std::string text = Format("%12.1f", static_cast<double>(x));
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

int widestFigureWidth(const std::function<int(const std::string&)>& width)
{
    int widest = 0;
    // The digits are not equally wide in every font, so each digit is measured and the widest is
    // kept.
    for (char d = '0'; d <= '9'; ++d)
        widest = std::max(widest, width("-" + std::string(9, d) + "." + d));
    return widest;
}

std::vector<BlockText> layoutResultBlock(const Canvas& c, const ActivityResults& rows,
                                         const std::array<Color, 4>& nameColors,
                                         const std::optional<ResultMarks>& marks, Color verdictColor)
{
    const Columns w = columnsFor(c, rows, marks);
    const int pitch = std::max(kMinimumPitch, c.TextHeight("0"));
    // The block is placed from its right end. When it is wider than the room, left is held at x 2
    // and the block runs past kResultBlockRight.
    const int left = std::max(kLeftmost, kResultBlockRight - w.total());
    const int activityRight = left + w.name + w.gap + w.figure;
    const int unit1 = activityRight + w.gap;
    const int plusMinus = unit1 + w.unit + w.gap;
    const int uncertaintyRight = plusMinus + w.plusMinus + w.gap + w.figure;
    const int unit2 = uncertaintyRight + w.gap;
    const int mark = unit2 + w.unit + w.gap;
    std::vector<BlockText> out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int y = kResultBlockTop + static_cast<int>(i) * pitch;
        place(out, c, rows[i].name, left, y, nameColors[i]);
        placeRight(out, c, blockFigure(rows[i].activity), activityRight, y, clAqua);
        place(out, c, kUnit, unit1, y, clAqua);
        place(out, c, kPlusMinus, plusMinus, y, clAqua);
        placeRight(out, c, blockFigure(rows[i].uncertainty), uncertaintyRight, y, clAqua);
        place(out, c, kUnit, unit2, y, clAqua);
        if (marks && !marks->rows[i].empty())
            place(out, c, marks->rows[i], mark, y, kMarkColor);
    }
    if (marks && !marks->verdict.empty())
        placeVerdict(out, c, marks->verdict, left, kResultBlockTop + 4 * pitch + pitch / 3, w.total(), pitch,
                     verdictColor);
    return out;
}

void DrawResultBlock(SharedState& s, Form& f)
{
    if (s.ResultsShown != 1)
        return;
    const ActivityEvaluation e = shownActivities(s);
    // The four entries are renamed before the results are checked, so they take these names even
    // when Edit1 gets a reason and nothing is drawn.
    s.RoiTable[1].name = "Cs-All";
    s.RoiTable[2].name = "Cs-134";
    s.RoiTable[3].name = "Cs-137";
    s.RoiTable[0].name = "K-40";
    if (!e.results) {
        f.Edit1.text = e.reason;
        return;
    }
    std::array<Color, 4> nameColors{};
    // Row i takes the colour of RoiTable[kColorEntry[i]], so rows 0 and 2 share entry 1's colour.
    for (std::size_t i = 0; i < nameColors.size(); ++i)
        nameColors[i] = static_cast<Color>(s.RoiTable[kColorEntry[i]].color);
    const std::optional<ResultMarks> marks = s.io.resultMarks ? s.io.resultMarks(s) : std::nullopt;
    Canvas& c = s.surfaces.PlotImage;
    // The patch colour comes from the blank plot's top-left pixel, which is taken to be the plot's
    // background.
    const Color blank = s.surfaces.PlotBlank.Pixels(0, 0);
    c.setBrushColor(blank);
    // The verdict takes the readout's colour: white on the screen, black on a hard copy.
    for (const BlockText& t : layoutResultBlock(c, *e.results, nameColors, marks, s.TextColor)) {
        // Filling the text's rectangle first clears the trace beneath it before the text is drawn.
        c.FillRect(t.rect());
        c.setFontColor(t.color);
        c.TextOut(t.x, t.y, t.text);
    }
}

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/x_axis.h"

#include <algorithm>
#include <cmath>

#include "device/commands.h"
#include "device/protocol.h"
#include "display/plot.h"
#include "display/ruler.h"
#include "display/vertical_scale.h"
#include "platform/format.h"
#include "state/form.h"

namespace detkit {

namespace {

constexpr int kPlotX = 16;
constexpr std::int64_t kMaxPixelsPerChannel = 64; // the smallest window: 8 channels
constexpr std::int32_t kScrollStep = 10;
constexpr std::int32_t kSnapSearch = 10;  // channels either side of the cursor
constexpr std::int32_t kSnapCentroid = 5; // channels either side of the peak

std::int32_t channelsInUse(const SharedState& s)
{
    return static_cast<std::int32_t>(spectrumInUse(s).size());
}

// Analyser channels per host channel: 2 for 256 channels, else 1.
std::int32_t pairing(const SharedState& s)
{
    return s.ChannelCount == kPairedChannels ? AnalyserChannels(kPairedChannels) / kPairedChannels : 1;
}

// Every window the local steps make lies inside the spectrum with first <= last.
DisplayWindow inside(std::int64_t first, std::int64_t last, std::int32_t channels)
{
    // Clamping first before last keeps first <= last. Example: channels 1024, first -5 and last
    // 2000 give 0..1023, while first 900 and last 800 give 900..900. Zero channels count as one,
    // which gives 0..0.
    const std::int64_t top = std::max(channels, 1) - 1;
    first = std::clamp<std::int64_t>(first, 0, top);
    last = std::clamp<std::int64_t>(last, first, top);
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(last)};
}

std::int32_t clipChannel(std::int64_t c, std::int32_t channels)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(c, 0, std::max(channels, 1) - 1));
}

std::int64_t widthOf(DisplayWindow w)
{
    // At least 1, so the divisions by a width below never divide by zero; a reversed window counts
    // as one channel.
    return std::max<std::int64_t>(std::int64_t{w.last} - w.first + 1, 1);
}

// The local expand and compress end alike: the analyser's copy of the window
// follows the plot, then labels, ruler, background and the redraw.
void showNewWindow(SharedState& s, Form& f, DisplayWindow w)
{
    // DisplayWindow is stored before the ruler and background are rebuilt from it, and
    // PaintBox1Paint runs last so the trace lands on the new background.
    s.DisplayWindow = w;
    SetAnalyserWindow(s, w);
    ShowWindowLabels(s, f);
    DrawRuler(s);
    if (s.LogScale == 1)
        BuildLogBackground(s);
    else
        BuildLinearBackground(s);
    PaintBox1Paint(s, f);
}

// The analyser's half of a window control: one command, and after an
// acknowledged expand or compress the window it now shows, then the ruler.
LinkRequest windowCommandRequest(SharedState& s, std::string_view command, bool rereadWindow)
{
    struct Outcome {
        ExchangeResult sent = ExchangeResult::failed;
        TransferResult reread = TransferResult::driverFailure;
        detkit::StatusBlock status;
    };
    // The first function talks to the port using copies of its inputs, and the second applies the
    // outcome to s. The status block is read only after an acknowledged command that asks for it;
    // until then sent and reread keep their failure defaults.
    return MakeLinkRequest<Outcome>(
        [port = PortOf(s), command = std::string(command), rereadWindow] {
            Outcome o;
            o.sent = CommandExchange(port, command);
            if (o.sent == ExchangeResult::acknowledged && rereadWindow)
                o.reread = ReadStatusBlock(port, o.status);
            return o;
        },
        [&s, rereadWindow](const Outcome& o) {
            // A scroll command never rereads, so the window it moves reaches s only through the
            // poll loop.
            if (o.sent != ExchangeResult::acknowledged || !rereadWindow)
                return;
            // When the read fails the old window stays, but the ruler is still redrawn.
            if (o.reread == TransferResult::ok) {
                s.StatusBlock = o.status;
                s.DisplayWindow = AnalyserWindow(s);
            }
            DrawRuler(s);
        });
}

// The new cursor goes to the analyser too, whose own display shows it.
LinkRequest analyserCursorRequest(const SharedState& s)
{
    // With the device closed nothing is sent and an empty request comes back.
    if (s.DeviceOpen == 0)
        return {};
    return CommandRequest(s, CursorCommand(AnalyserChannelOf(s, s.CursorChannel)));
}

} // namespace

DisplayWindow AnalyserWindow(const SharedState& s)
{
    const std::int32_t k = pairing(s);
    // Example with k = 2: an analyser window 0..511 reads as 0..255.
    return {s.StatusBlock.windowFirst() / k, s.StatusBlock.windowLast() / k};
}

std::int32_t AnalyserCursor(const SharedState& s)
{
    return s.StatusBlock.cursor() / pairing(s);
}

void SetAnalyserWindow(SharedState& s, DisplayWindow w)
{
    const std::int32_t k = pairing(s);
    s.StatusBlock.setWindowFirst(w.first * k);
    // The last channel gets k - 1 more, so it covers both analyser channels of the last host
    // channel: host 0..255 with k = 2 becomes 0..511, which AnalyserWindow turns back into 0..255.
    s.StatusBlock.setWindowLast(w.last * k + k - 1);
}

std::int32_t AnalyserChannelOf(const SharedState& s, std::int32_t channel)
{
    return channel * pairing(s);
}

DisplayWindow ExpandedWindow(DisplayWindow w, std::int32_t cursor, std::int32_t channels, int width)
{
    const std::int64_t W = std::max(width, 1);
    const std::int64_t N = std::max(channels, 1);
    const std::int64_t c = clipChannel(cursor, channels);
    const std::int64_t n = widthOf(w);
    const std::int64_t A = n / W;
    std::int64_t first = w.first;
    std::int64_t last = w.last;
    if (A == 0) {
        // Q is twice the whole pixels per channel. Example W 512, n 256: Q 4 and h 64, so the
        // window becomes c-64 .. c+63, 128 channels. Above 64 pixels per channel the window stays
        // as it is.
        const std::int64_t Q = (W / n) * 2;
        if (Q <= kMaxPixelsPerChannel) {
            const std::int64_t h = (W / Q) / 2;
            first = std::max<std::int64_t>(c - h, 0);
            last = c + h - 1;
            // A window that runs past the top is moved down to end at the last channel: N 1024 and
            // c 1000 give 936..1063, then 896..1023.
            if (last >= N) {
                last = N - 1;
                first = N - W / Q;
            }
        }
    } else {
        // One channel per column halves to 256 channels, more halve the channels per column.
        const std::int64_t span = A == 1 ? W / 2 : W * (A / 2);
        // Example W 512, n 4096: A is 8 and span is 2048 channels, centred on the cursor and held
        // at channel 0.
        first = std::max<std::int64_t>(c - span / 2, 0);
        last = first + span - 1;
        if (last >= N) {
            last = N - 1;
            first = N - span;
        }
    }
    return inside(first, last, channels);
}

DisplayWindow CompressedWindow(DisplayWindow w, std::int32_t cursor, std::int32_t channels, int width)
{
    const std::int64_t W = std::max(width, 1);
    const std::int64_t N = std::max(channels, 1);
    const std::int64_t c = clipChannel(cursor, channels);
    const std::int64_t n = widthOf(w);
    const std::int64_t A = n / W;
    // M is channels per column with the whole spectrum shown, and a window at or past it is left
    // as it is. With fewer channels than columns M is 0, so compress never changes the window.
    const std::int64_t M = N / W;
    if (A >= M)
        return inside(w.first, w.last, channels);
    // Zoomed in: half the pixels per channel, at least one.
    const std::int64_t span = A == 0 ? W / std::max<std::int64_t>((W / n) / 2, 1) : W * 2 * A;
    // Examples with W 512 and N 4096: n 128 gives span 256, n 256 gives 512, and n 2048 (A 4)
    // gives 4096, the whole spectrum. The span is centred on the cursor, shifted down at the top
    // and held at 0.
    std::int64_t first = std::max<std::int64_t>(c - span / 2, 0);
    std::int64_t last = first + span - 1;
    if (last >= N) {
        last = N - 1;
        first = std::max<std::int64_t>(N - span, 0);
    }
    return inside(first, last, channels);
}

std::int32_t ChannelAtColumn(const SharedState& s, int x)
{
    const int W = s.surfaces.PlotImage.width();
    const std::int64_t col = std::clamp(x, 0, W - 1);
    std::int64_t ch = 0;
    if (s.DeviceOpen != 0) {
        const DisplayWindow reported = AnalyserWindow(s);
        // a is channels per column of the reported window. Example: a window of 0..2047 on 512
        // columns gives a 4, so column 100 is channel 400.
        const std::int64_t a = widthOf(reported) / W;
        if (a != 0) {
            ch = reported.first + col * a;
        } else {
            // Columns per channel from our window; when that is wider than the
            // plot (no status read yet) from the analyser's, which is not.
            std::int64_t pixels = W / widthOf(s.DisplayWindow);
            // Example: a DisplayWindow 128 channels wide on 512 columns gives 4 pixels each, so
            // column 100 is the reported first channel plus 25. The fallback is never 0, because a
            // is 0 only when the reported window is narrower than the plot.
            if (pixels == 0)
                pixels = W / widthOf(reported);
            ch = reported.first + col / pixels;
        }
    } else {
        ch = columnChannel(columnGeometry(s.DisplayWindow.first, s.DisplayWindow.last, W), static_cast<int>(col));
    }
    return clipChannel(ch, channelsInUse(s));
}

std::optional<std::int32_t> HighestChannel(std::span<const std::int32_t> spectrum, std::int64_t centre,
                                           std::int64_t half)
{
    const std::int64_t top = static_cast<std::int64_t>(spectrum.size()) - 1;
    std::optional<std::int32_t> peak;
    // best starts at 0, so only counts above 0 can win, and the strict comparison keeps the lowest
    // channel on a tie. An empty spectrum gives top -1, and the loop never runs.
    std::int32_t best = 0;
    for (std::int64_t c = std::max<std::int64_t>(centre - half, 0); c <= std::min(centre + half, top); ++c) {
        if (spectrum[static_cast<std::size_t>(c)] > best) {
            best = spectrum[static_cast<std::size_t>(c)];
            peak = static_cast<std::int32_t>(c);
        }
    }
    return peak;
}

std::optional<float> CentroidAround(std::span<const std::int32_t> spectrum, std::int64_t peak, std::int64_t half)
{
    const std::int64_t top = static_cast<std::int64_t>(spectrum.size()) - 1;
    float sum = 0;
    float moment = 0;
    // Example counts 10, 20 and 10 at channels 99..101: sum 40, moment 4000, centroid 100.0.
    for (std::int64_t c = std::max<std::int64_t>(peak - half, 0); c <= std::min(peak + half, top); ++c) {
        const auto count = static_cast<float>(spectrum[static_cast<std::size_t>(c)]);
        sum += count;
        moment += count * static_cast<float>(c);
    }
    // Negative neighbours (a net spectrum) can cancel the peak's weight.
    if (!(sum > 0) || !std::isfinite(moment / sum))
        return std::nullopt;
    return moment / sum;
}

std::optional<float> SnapPeakCentroid(std::span<const std::int32_t> spectrum, std::int32_t cursor)
{
    // The centroid window is centred on the peak that was found, not on the cursor.
    const auto peak = HighestChannel(spectrum, cursor, kSnapSearch);
    if (!peak)
        return std::nullopt;
    return CentroidAround(spectrum, *peak, kSnapCentroid);
}

std::string EnergyText(const EnergyCalibration& cal, std::int32_t channel)
{
    // Example slope 0.5, offset 2, channel 100: 52.00, right-aligned in eight characters.
    const float e = static_cast<float>(channel) * cal.Slope + cal.Offset;
    if (!std::isfinite(e))
        return "     ---";
    return Format("%8.2f", static_cast<double>(e));
}

void ShowWindowLabels(const SharedState& s, Form& f)
{
    f.Label1.text = Format("%dch", s.DisplayWindow.first);
    f.Label2.text = Format("%dch", s.DisplayWindow.last);
    f.Label3.text = std::to_string(s.CursorChannel);
    f.Label7.text = std::to_string(countAtCursor(s));
}

bool KeepCursorInWindow(SharedState& s, Form& f)
{
    const DisplayWindow& w = s.DisplayWindow;
    if (s.CursorChannel >= w.first && s.CursorChannel <= w.last)
        return false;
    // The middle is first plus half the width: 100..199 gives 150.
    s.CursorChannel = w.first + (w.last - w.first + 1) / 2;
    f.Label3.text = std::to_string(s.CursorChannel);
    return true;
}

void ShowCursorEnergy(const SharedState& s, Form& f)
{
    // Any Valid other than 1 leaves both labels as they were.
    if (s.EnergyCalibration.Valid != 1)
        return;
    f.Label8.text = EnergyText(s.EnergyCalibration, s.CursorChannel);
    f.Label9.text = s.EnergyCalibration.UnitName;
}

LinkRequest ExpandRequest(SharedState& s, Form& f)
{
    if (AnalyserDrivesDisplay(s))
        return windowCommandRequest(s, kExpandCommand, true);
    const DisplayWindow w =
        ExpandedWindow(s.DisplayWindow, s.CursorChannel, channelsInUse(s), s.surfaces.PlotImage.width());
    // Unlike compress, expand moves a cursor that the new window leaves outside to the window's
    // middle.
    if (s.CursorChannel < w.first || s.CursorChannel > w.last)
        s.CursorChannel = w.first + (w.last - w.first + 1) / 2;
    showNewWindow(s, f, w);
    return {};
}

void ExpandClick(SharedState& s, Form& f)
{
    // The click runs the same request through RunInline; the local work is already done by the
    // time ExpandRequest returns.
    RunInline(ExpandRequest(s, f));
}

LinkRequest CompresRequest(SharedState& s, Form& f)
{
    if (AnalyserDrivesDisplay(s))
        return windowCommandRequest(s, kCompressCommand, true);
    // The cursor stays where it is, even outside the new window.
    showNewWindow(s, f,
                  CompressedWindow(s.DisplayWindow, s.CursorChannel, channelsInUse(s), s.surfaces.PlotImage.width()));
    return {};
}

void CompresClick(SharedState& s, Form& f)
{
    RunInline(CompresRequest(s, f));
}

LinkRequest ScrollBar1ScrollRequest(SharedState& s, Form& f, ScrollCode code, int& scrollPos)
{
    if (AnalyserDrivesDisplay(s)) {
        // Every event goes out, the end of each arrow click ("$ ;") among them.
        return windowCommandRequest(s,
                                    code == ScrollCode::scLineUp     ? kScrollLeftCommand
                                    : code == ScrollCode::scLineDown ? kScrollRightCommand
                                                                     : kScrollOtherCommand,
                                    false);
    }
    const std::int32_t N = channelsInUse(s);
    DisplayWindow& w = s.DisplayWindow;
    if (code == ScrollCode::scLineUp) {
        // The bar position moves by 10 even when the window is already at the left end and does
        // not move.
        scrollPos -= kScrollStep;
        // The window moves only while first is above 10: first 15 moves to 5, and first 10 does
        // not move.
        if (w.first > kScrollStep) {
            w.first -= kScrollStep;
            w.last -= kScrollStep;
            s.CursorChannel = clipChannel(std::int64_t{s.CursorChannel} - kScrollStep, N);
        }
    } else if (code == ScrollCode::scLineDown) {
        scrollPos += kScrollStep;
        // Down moves only while the window's end plus 10 stays inside: with N 1024, last 1013
        // moves and last 1015 does not.
        if (std::int64_t{w.last} + kScrollStep < N) {
            w.first += kScrollStep;
            w.last += kScrollStep;
            s.CursorChannel = clipChannel(std::int64_t{s.CursorChannel} + kScrollStep, N);
        }
    } else if (code == ScrollCode::scPageUp || code == ScrollCode::scPageDown || code == ScrollCode::scTrack) {
        // A click beside the thumb moves a window's width, a dragged thumb to
        // where it was let go; the cursor moves with the window.
        const std::int64_t width = widthOf(w);
        const std::int64_t to = code == ScrollCode::scTrack    ? scrollPos
                                : code == ScrollCode::scPageUp ? std::int64_t{w.first} - width
                                                               : std::int64_t{w.first} + width;
        // The first channel is clamped to 0..N - width. Example N 1024, window 900..1023: a page
        // down asks for 1024, stays at 900, and the cursor moves by 0.
        const std::int64_t first = std::clamp<std::int64_t>(to, 0, std::max<std::int64_t>(N - width, 0));
        const std::int64_t by = first - w.first;
        w = inside(first, first + width - 1, N);
        s.CursorChannel = clipChannel(std::int64_t{s.CursorChannel} + by, N);
        scrollPos = w.first;
    }
    // The analyser's copy follows, so that a press on the plot with the
    // analyser open but idle maps onto the window shown.
    SetAnalyserWindow(s, w);
    // Codes other than arrows, page steps and tracking change nothing above but still reach this
    // redraw.
    f.Edit1.text = std::to_string(scrollPos);
    ShowWindowLabels(s, f);
    DrawRuler(s);
    PaintBox1Paint(s, f);
    return {};
}

void ScrollBar1Scroll(SharedState& s, Form& f, ScrollCode code, int& scrollPos)
{
    RunInline(ScrollBar1ScrollRequest(s, f, code, scrollPos));
}

LinkRequest PaintBox1MouseDownRequest(SharedState& s, Form& f, MouseButton button, int X, int /*Y*/)
{
    if (button != MouseButton::mbLeft)
        return {};
    // Pointer X is in paint-box pixels, and the plot starts 16 pixels in.
    const std::int32_t ch = ChannelAtColumn(s, X - kPlotX);
    s.CursorChannel = ch;
    f.Label3.text = std::to_string(ch);
    PaintBox1Paint(s, f);
    // The cursor is shown before the request is built, so the local display does not wait on the
    // analyser.
    return analyserCursorRequest(s);
}

void PaintBox1MouseDown(SharedState& s, Form& f, MouseButton button, int X, int Y)
{
    RunInline(PaintBox1MouseDownRequest(s, f, button, X, Y));
}

LinkRequest SnapPeakRequest(SharedState& s, Form& f)
{
    const std::optional<float> centroid = SnapPeakCentroid(spectrumInUse(s), s.CursorChannel);
    if (!centroid) {
        // No count above 0 near the cursor: nothing to snap to, nothing moves.
        f.Edit1.text = "No Peak";
        return {};
    }
    // PeakCentroid keeps the unrounded value, while the cursor takes it rounded half up: 100.4
    // goes to 100 and 100.6 to 101.
    s.PeakCentroid = *centroid;
    f.Edit1.text = Format("%8.2f", static_cast<double>(*centroid));
    s.CursorChannel = clipChannel(static_cast<std::int64_t>(*centroid + 0.5f), channelsInUse(s));
    f.Label3.text = std::to_string(s.CursorChannel);
    PaintBox1Paint(s, f);
    return analyserCursorRequest(s);
}

void SnapPeakClick(SharedState& s, Form& f)
{
    RunInline(SnapPeakRequest(s, f));
}

} // namespace detkit

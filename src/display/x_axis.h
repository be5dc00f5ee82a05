// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The horizontal window, the cursor and the labels under the plot: "<< >>",
// ">> <<", the scroll bar, a press on the plot and "Snap Peak".
//
// While an acquisition runs on an open analyser the analyser owns the window:
// the buttons and the scroll bar send it commands and the poll loop copies
// the result back. Cursor placement always acts here and tells the analyser.
//
// Every channel these handlers read or set lies within 0 .. ChannelCount - 1,
// whatever the window, the cursor or a pointer position says.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "device/link_executor.h"
#include "state/shared_state.h"

namespace detkit {

struct Form;

// The window steps as pure arithmetic over a plot `width` columns wide and
// `channels` channels in use. Both return a window inside the spectrum with
// first <= last.
DisplayWindow ExpandedWindow(DisplayWindow w, std::int32_t cursor, std::int32_t channels, int width);
// A window of 257 to 511 channels (which only an analyser reports) cannot
// halve its one pixel per channel: it goes to `width` channels at one pixel.
DisplayWindow CompressedWindow(DisplayWindow w, std::int32_t cursor, std::int32_t channels, int width);

// The analyser's window and cursor in the host's channels. With 256 channels
// the analyser runs at 512 and reports its own channels, two to one of ours:
// taken as they come, a 256-channel view read "0ch ... 511ch".
DisplayWindow AnalyserWindow(const SharedState& s);
std::int32_t AnalyserCursor(const SharedState& s);
// The host's copy of the analyser's window, set from a window in our channels.
void SetAnalyserWindow(SharedState& s, DisplayWindow w);
// A host channel as the analyser counts it (for the cursor command).
std::int32_t AnalyserChannelOf(const SharedState& s, std::int32_t channel);

// The channel under plot column x (x = pointer X - 16). With the analyser open
// the window is the one it last reported (StatusBlock), else DisplayWindow.
// Columns left of the plot count as column 0, right of it as the last column;
// the channel is then clipped to the spectrum.
std::int32_t ChannelAtColumn(const SharedState& s, int x);

// The peak searches of Snap Peak and FWHM, both cut at the spectrum's ends.
// The channel of the highest count above 0 within centre +- half (the lowest
// on a tie); nothing when no count there is above 0.
std::optional<std::int32_t> HighestChannel(std::span<const std::int32_t> spectrum, std::int64_t centre,
                                           std::int64_t half);
// The count-weighted mean channel over peak +- half, summed in single
// precision; nothing when the weights do not sum to a positive finite number.
std::optional<float> CentroidAround(std::span<const std::int32_t> spectrum, std::int64_t peak, std::int64_t half);

// The centroid Snap Peak moves to: the highest count above 0 within +-10
// channels of the cursor (the lowest channel on a tie), then the count-weighted
// mean channel over +-5 channels of it, both windows cut at the spectrum's
// ends. Nothing when no count there is above 0 or the weights do not sum to a
// positive finite number.
std::optional<float> SnapPeakCentroid(std::span<const std::int32_t> spectrum, std::int32_t cursor);

// "%8.2f" of the energy of a channel, or dashes when the calibration gives no
// finite number (a slope read from a damaged file).
std::string EnergyText(const EnergyCalibration& cal, std::int32_t channel);

// A cursor outside DisplayWindow goes to the window's middle channel, as
// after "<< >>"; Label3 follows. True when it moved.
bool KeepCursorInWindow(SharedState& s, Form& f);

// Label1 := first "ch", Label2 := last "ch", Label3 := cursor, Label7 := its count.
void ShowWindowLabels(const SharedState& s, Form& f);
// Label8 := the energy of CursorChannel, Label9 := the unit, once a calibration
// is valid; without one both stay. Every redraw calls it, so a moved cursor or a
// new calibration never shows the energy of the channel before.
void ShowCursorEnergy(const SharedState& s, Form& f);

// Each control also as a request for the link (LinkQueue): the local work, or
// with the analyser driving the display its command, the window read back
// after an expand or compress, the cursor told after a press or a snap.
void ExpandClick(SharedState& s, Form& f);
void CompresClick(SharedState& s, Form& f);
LinkRequest ExpandRequest(SharedState& s, Form& f);
LinkRequest CompresRequest(SharedState& s, Form& f);

// The scroll codes of a scroll bar event.
enum class ScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
// Arrows move the window by 10 channels; `scrollPos` is the bar's position,
// lowered or raised by 10 for the arrows and shown in Edit1. A page step
// moves it by its width and a dragged thumb (scTrack, `scrollPos` the
// window's new first channel) to where it was let go; `scrollPos` is then the
// window's first channel.
void ScrollBar1Scroll(SharedState& s, Form& f, ScrollCode code, int& scrollPos);
// `scrollPos` is used, and changed, before this returns.
LinkRequest ScrollBar1ScrollRequest(SharedState& s, Form& f, ScrollCode code, int& scrollPos);

enum class MouseButton { mbLeft, mbRight, mbMiddle };
// X, Y in paint-box (or main-window client) pixels; only the left button acts.
void PaintBox1MouseDown(SharedState& s, Form& f, MouseButton button, int X, int Y);
LinkRequest PaintBox1MouseDownRequest(SharedState& s, Form& f, MouseButton button, int X, int Y);

void SnapPeakClick(SharedState& s, Form& f);
LinkRequest SnapPeakRequest(SharedState& s, Form& f);

} // namespace detkit

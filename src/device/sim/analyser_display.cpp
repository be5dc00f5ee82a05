// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/sim/analyser_display.h"

#include <algorithm>

namespace detkit {

void AnalyserDisplay::setChannels(int channels)
{
    // The clamp keeps the window at least one channel wide, so expand and compress never divide by
    // a zero width.
    channels_ = std::clamp(channels, 1, 4096);
    first_ = 0;
    last_ = channels_ - 1;
    cursor_ = channels_ / 2;
}

bool AnalyserDisplay::setStep(int step)
{
    if (step < 1 || step > kMaxStep)
        return false;
    log_ = false;
    step_ = step;
    return true;
}

void AnalyserDisplay::stepLower()
{
    log_ = false;
    if (step_ > 1)
        --step_;
}

void AnalyserDisplay::stepHigher()
{
    log_ = false;
    if (step_ < kMaxStep)
        ++step_;
}

void AnalyserDisplay::expand()
{
    const int n = last_ - first_ + 1;
    // a is whole channels per display column; 0 means a window narrower than 512, each channel
    // taking several columns.
    const int a = n / kWidth;
    const int c = cursor_;
    const int total = channels_;
    int first = first_;
    int last = last_;
    if (a == 0) {
        // The window narrows only while q is at most 64: a 16-channel window (q 64) becomes 8
        // around the cursor, a 15-channel one (q 68) stays.
        const int q = (kWidth / n) * 2;
        if (q <= 64) {
            const int h = (kWidth / q) / 2;
            first = std::max(c - h, 0);
            last = c + h - 1;
            if (last >= total) {
                last = total - 1;
                first = std::max(total - kWidth / q, 0);
            }
        }
    } else {
        // At one channel per column the window halves to 256; wider ones become 512 * (a / 2), so
        // 2048 channels (a 4) give 1024 and 1536 (a 3) give 512.
        const int span = a == 1 ? kWidth / 2 : kWidth * (a / 2);
        first = std::max(c - span / 2, 0);
        last = first + span - 1;
        // A window past the memory's end slides back to end at the last channel, keeping its width
        // where the memory allows.
        if (last >= total) {
            last = total - 1;
            first = std::max(total - span, 0);
        }
    }
    first_ = first;
    last_ = last;
    if (cursor_ < first_ || cursor_ > last_)
        cursor_ = first_ + (last_ - first_ + 1) / 2;
}

void AnalyserDisplay::compress()
{
    const int n = last_ - first_ + 1;
    const int a = n / kWidth;
    const int m = channels_ / kWidth;
    // m is a for the whole memory; once the window is that wide nothing widens.
    if (a >= m)
        return;
    int span;
    if (a == 0) {
        // A window of 257 to 511 channels would halve to 0 pixels per channel: show 512.
        const int p = std::max((kWidth / n) / 2, 1);
        span = kWidth / p;
    } else {
        span = kWidth * 2 * a;
    }
    int first = std::max(cursor_ - span / 2, 0);
    int last = first + span - 1;
    if (last >= channels_) {
        last = channels_ - 1;
        first = std::max(channels_ - span, 0);
    }
    first_ = first;
    last_ = last;
}

void AnalyserDisplay::scrollLeft()
{
    // Scrolling moves 10 channels only when the whole step fits; a window starting at channel 10
    // or below stays.
    if (first_ > 10) {
        first_ -= 10;
        last_ -= 10;
        cursor_ = std::max(cursor_ - 10, 0);
    }
}

void AnalyserDisplay::scrollRight()
{
    if (last_ + 10 < channels_) {
        first_ += 10;
        last_ += 10;
        cursor_ = std::min(cursor_ + 10, channels_ - 1);
    }
}

bool AnalyserDisplay::setCursor(int channel)
{
    if (channel < 0 || channel >= channels_)
        return false;
    cursor_ = channel;
    return true;
}

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/display_keep.h"

#include "display/plot.h"
#include "display/ruler.h"
#include "display/vertical_scale.h"
#include "display/x_axis.h"

namespace detkit {

// Every field is a copy held by value: the whole spectrum array, the header, the region table and
// the entire Form. Later changes to s and f therefore do not alter what restore puts back.
DisplayKeep::DisplayKeep(const SharedState& s, const Form& f)
    : channelCount_(s.ChannelCount), spectrum_(s.LiveSpectrum), times_(s.AcquisitionTimes), header_(s.WorkingHeader),
      name_(s.DataFileName), window_(s.DisplayWindow), cursor_(s.CursorChannel), peakCentroid_(s.PeakCentroid),
      logScale_(s.LogScale), fullScaleIndex_(s.FullScaleIndex), regions_(s.RoiTable), calibration_(s.EnergyCalibration),
      resultsShown_(s.ResultsShown), coefficientSet_(s.CoefficientSet), labels_(f)
{
}

void DisplayKeep::restore(SharedState& s, Form& f) const
{
    // All state fields are assigned before any rebuild step below, because those steps take s and
    // would otherwise see a mix of kept and current values.
    s.ChannelCount = channelCount_;
    s.LiveSpectrum = spectrum_;
    s.AcquisitionTimes = times_;
    s.WorkingHeader = header_;
    s.DataFileName = name_;
    s.DisplayWindow = window_;
    s.CursorChannel = cursor_;
    s.PeakCentroid = peakCentroid_;
    s.LogScale = logScale_;
    s.FullScaleIndex = fullScaleIndex_;
    s.RoiTable = regions_;
    s.EnergyCalibration = calibration_;
    s.ResultsShown = resultsShown_;
    s.CoefficientSet = coefficientSet_;
    // Ticks that ran while a dialog was open own Edit1 and the timer; leave them.
    for (Control Form::*c : {&Form::Label1, &Form::Label2, &Form::Label3, &Form::Label7, &Form::Label8, &Form::Label9,
                             &Form::McaMem, &Form::Mem1Spec, &Form::Mem2Spec, &Form::Mem3Spec})
        f.*c = labels_.*c;
    // The analyser's window is set from the kept window, not from whatever a dialog left in s.
    SetAnalyserWindow(s, window_);
    // Only a LogScale of exactly 1 selects the log background; any other value falls back to
    // linear.
    if (s.LogScale == 1)
        BuildLogBackground(s);
    else
        BuildLinearBackground(s);
    DrawRuler(s);
    // The paint comes after the background and the ruler are rebuilt, so it shows the restored
    // state.
    PaintBox1Paint(s, f);
}

} // namespace detkit

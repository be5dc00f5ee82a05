// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/close_query.h"

#include "display/plot.h"
#include "spectra/file_handlers.h"
#include "state/dialogs.h"

namespace detkit {

bool HoldsUnsavedMeasurement(const SharedState& s)
{
    return s.Acquiring != 0 || s.UnsavedAcquisition != 0;
}

bool FormCloseQuery(SharedState& s, Form& f)
{
    if (!HoldsUnsavedMeasurement(s))
        return true;
    switch (s.io.dialogs->askSaveBeforeClose()) {
    case CloseAnswer::discard:
        return true;
    case CloseAnswer::cancel:
        return false;
    case CloseAnswer::save:
        break;
    }
    const auto written = saveSpectrum(s, f);
    PaintBox1Paint(s, f);
    // A cancelled file dialog or a failed write keeps the window and the counts.
    return written && written->ok;
}

} // namespace detkit

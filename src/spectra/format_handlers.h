// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The File menu's "Import…" and "Export as…": spectra of other programs and
// analysers onto the display (and into the memory slot chosen, as "&Read"
// does), and the spectrum on display out in an interchange format.

#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

// Filters of the two dialogs, caption|pattern pairs. Export's order is the
// order of exportFilterFormat.
inline constexpr const char* kImportFilter =
    "Spectra (*.dat *.n42 *.xml *.spe *.csv)|*.dat *.n42 *.xml *.spe *.csv|N42-2012 (*.n42 *.xml)|*.n42 *.xml|"
    "IAEA SPE (*.spe)|*.spe|CSV (*.csv)|*.csv|ResultDataFile XML (*.xml)|*.xml|spectrum(*.dat)|*.dat";
inline constexpr const char* kExportFilter =
    "N42-2012 (*.n42)|*.n42|IAEA SPE (*.spe)|*.spe|CSV (*.csv)|*.csv|ResultDataFile XML (*.xml)|*.xml";

// Reads a spectrum file of any format the operator chooses. A .dat file is
// read exactly as "&Read" reads it. Any other goes through datFromRecord
// (view): rebinned onto this analyser's 2048 channels when calibrated, else
// in its own channels; then on display and, with a memory view selected,
// into that slot, as "&Read" does. With Mem2 (the background slot) selected
// a file holding a background gives its background, otherwise its sample.
// Edit1 shows what changed on the way, or why the file was refused (nothing
// on display changes then).
void Import1Click(SharedState& s, Form& f);

// Writes the spectrum on display (LiveSpectrum under WorkingHeader, freshly
// filled as a save does) in the format the filter or the extension chooses.
// The old file is replaced only by a complete new one; a failed write sets
// Edit1 to "File Write Error !", a format that cannot hold the spectrum (an
// N42 file needs a start date) says why.
void ExportAs1Click(SharedState& s, Form& f);

} // namespace detkit

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sample's mass and container, kept beside its spectrum file in a small
// side file NAME.dat.json, so the spectrum file itself stays as older readers
// know it. A missing side file means the standard beaker's 0.748 kg.

#include <optional>
#include <string>

#include "platform/replace_file.h"
#include "state/form.h"
#include "state/shared_state.h"

namespace detkit {

struct SampleRecord {
    float massKg = kDefaultSampleMassKg;
    std::string container;
    bool operator==(const SampleRecord&) const = default;
};

// NAME.dat -> NAME.dat.json
std::string sampleRecordPath(const std::string& spectrumPath);

// {"mass_kg": 0.748, "container": "..."} and a newline.
std::string encodeSampleRecord(const SampleRecord& r);

struct SampleRecordRead {
    SampleRecord record; // the default unless a good side file was read
    bool found = false;  // a side file was there
    std::string error;   // why a side file that was there was not taken; empty otherwise
};
// Reads the side file of `spectrumPath`. Missing: the default, no error. Not
// a record (bad JSON, a mass that is not a positive number, a container that
// is not a text, too large): the default and the reason.
SampleRecordRead readSampleRecord(const std::string& spectrumPath);

// Writes the side file of `spectrumPath` through replaceFile: a failure
// leaves the old side file as it was.
ReplaceResult writeSampleRecord(const std::string& spectrumPath, const SampleRecord& r,
                                const ReplaceOptions& options = {});

// A typed mass in kg: a positive, finite number ("0.5", " 1e-1 "); nothing
// for anything else.
std::optional<float> parseSampleMass(const std::string& text);

// Text of a mass as the fields show it: "0.748".
std::string sampleMassText(float massKg);

// The sample record of the state: SampleMassKg and SampleContainer.
SampleRecord sampleRecordOf(const SharedState& s);

// A spectrum file was read into memory 1 (the sample): its side file becomes
// the sample's mass and container, and edits go to that file from now on.
// A corrupt side file gives the default and a note in Edit1 and SampleRecordNote.
void takeSampleRecord(SharedState& s, Form& f, const std::string& spectrumPath);

// A spectrum was saved to `spectrumPath`: the sample's mass and container go
// beside it, and edits go to that file from now on. A failure says so in
// Edit1 and SampleRecordNote; the spectrum file is not affected.
void keepSampleRecordWith(SharedState& s, Form& f, const std::string& spectrumPath, const ReplaceOptions& options = {});

struct SampleRecordEdit {
    bool ok = false;
    std::string message; // what happened, for the operator
};
// The operator typed a mass (kg) and a container. A mass that is not a
// positive number changes nothing. A good one becomes the sample's and, when
// the sample on display or in memory 1 has a file, is written beside it.
SampleRecordEdit editSampleRecord(SharedState& s, const std::string& massText, const std::string& container,
                                  const ReplaceOptions& options = {});

} // namespace detkit

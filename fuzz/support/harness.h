// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two functions every harness file defines: the libFuzzer entry point,
// and the seeds of its checked-in corpus, made by our own code.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "state/shared_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace detkit::fuzz {

std::vector<std::vector<std::uint8_t>> seeds();

// For harnesses that draw text: the application object Qt needs before any
// font is used, on the offscreen platform. Made once; lives until exit.
void ensureGuiApplication();

// The host state as at start-up, for one input; the same object every time.
SharedState& freshState();

} // namespace detkit::fuzz

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Simulated sample" in the System menu: while the simulator is the open
// analyser, the operator chooses what lies on its detector (a blank, food
// with a known Cs-137 activity, KCl, soil) and practises the whole analysis
// against known answers. With a real analyser open the item is not shown.

#include "device/link_executor.h"

namespace detkit {

class LinkSession;
class SimulatedAnalyser;
class TForm1;
struct Form;
struct SharedState;

// The menu caption and the message after a choice.
inline constexpr const char* kSimulatedSampleMenu = "Simulated sample";

// Adds the submenu under "&System" of `w`. A choice changes the sample
// through `link`, after the exchange in flight, so the simulator is only ever
// touched from the link's side; the status field then names the sample.
void addSimulatedSampleMenu(TForm1& w, const SharedState& s, LinkSession& link, SimulatedAnalyser& simulator);

// The sample `index` of simulatedSamples() put on `simulator`'s detector, as a
// request of the link; Edit1 says "Simulated sample: NAME" once it is done.
LinkRequest SimulatedSampleRequest(SimulatedAnalyser& simulator, int index, Form& f);

} // namespace detkit

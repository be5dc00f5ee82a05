// SPDX-License-Identifier: GPL-3.0-or-later
// System > "Simulated sample": offered only while the simulator is the open
// analyser; a choice goes through the link and the status field names it.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <memory>

#include "acquisition/link_session.h"
#include "app/dava.h"
#include "app/simulated_sample_menu.h"
#include "device/link.h"
#include "device/link_executor.h"
#include "device/sim/simulated_analyser.h"
#include "device/sim/simulated_samples.h"
#include "platform/clock.h"
#include "support/scripted_dialogs.h"

namespace detkit {
namespace {

TEST(SimulatedSampleMenu, OfferedWhileTheSimulatorIsOpenAndNamesTheChoice)
{
    ManualClock clock;
    ScriptedDialogs dialogs;
    auto state = std::make_unique<SharedState>();
    Form form;
    TForm1 window{*state, form};
    SimulatedAnalyser sim(clock);
    state->io.clock = &clock;
    state->io.driver = &sim;
    state->io.dialogs = &dialogs;
    InlineLinkExecutor executor;
    LinkSession link(*state, form, executor);
    addSimulatedSampleMenu(window, *state, link, sim);

    auto* system = window.findChild<QMenu*>("System1");
    auto* menu = window.findChild<QMenu*>("SimulatedSample1");
    ASSERT_TRUE(system && menu);
    EXPECT_EQ(menu->title(), "Simulated sample");
    emit system->aboutToShow();
    EXPECT_FALSE(menu->menuAction()->isVisible()); // no analyser open yet

    window.run([&] { McaOpenClick(*state, form); });
    ASSERT_EQ(state->DeviceOpen, 1);
    emit system->aboutToShow();
    EXPECT_TRUE(menu->menuAction()->isVisible());

    const auto samples = simulatedSamples();
    ASSERT_EQ(menu->actions().size(), static_cast<qsizetype>(samples.size()));
    QStringList names;
    for (QAction* a : menu->actions())
        names << a->text();
    for (const char* kind :
         {"Blank (background only)", "Cs-137 food 100 Bq/kg", "KCl (K-40)", "Soil (K-40 + uranium series)"})
        EXPECT_TRUE(names.contains(kind)) << kind;
    QAction* kcl = menu->actions()[static_cast<qsizetype>(names.indexOf("KCl (K-40)"))];
    kcl->trigger();
    EXPECT_TRUE(kcl->isChecked());
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    EXPECT_EQ(form.Edit1.text, "Simulated sample: KCl (K-40)");
}

// What a sample gives on the detector: the activity it was made with reads
// back through the analysis coefficients, 0.748 kg in the beaker.
TEST(SimulatedSamples, PeakRatesOfTheKnownActivities)
{
    EXPECT_DOUBLE_EQ(peakRateFor(106.73 / 0.748, 106.73), 1.0);
    for (const SimulatedSample& s : simulatedSamples()) {
        if (s.cs137BqPerKg > 0) {
            ASSERT_TRUE(s.lines);
            EXPECT_NEAR(s.lines->front().energyKeV, 661.7, 0.1);
            EXPECT_DOUBLE_EQ(s.lines->front().peakRate * 106.73 / 0.748, s.cs137BqPerKg) << s.name;
        }
    }
    const auto samples = simulatedSamples();
    const auto blank = std::find_if(samples.begin(), samples.end(),
                                    [](const SimulatedSample& s) { return s.name == "Blank (background only)"; });
    ASSERT_NE(blank, samples.end());
    EXPECT_FALSE(blank->present); // the room alone
}

} // namespace
} // namespace detkit

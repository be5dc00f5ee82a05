// SPDX-License-Identifier: GPL-3.0-or-later
// A spectrum counted by the built-in simulator says so in its sample ID when
// the operator typed none; one from an analyser that is not simulated does not.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "acquisition/acquisition_control.h"
#include "acquisition/mca_setup_click.h"
#include "device/sim_link.h"
#include "device/usb_link.h"
#include "formats/spectrum_file.h"
#include "spectra/file_handlers.h"
#include "support/scripted_dialogs.h"
#include "support/timer1_tick.h"
#include "support/unmarked_driver.h"

namespace detkit {
namespace {

using test::UnmarkedDriver;

// Set up with this sample ID, start, run 2 s to the preset, save; the saved sample ID.
std::string measuredSampleId(SimLink& link, const std::string& typed)
{
    ScriptedDialogs dialogs;
    link.s.io.dialogs = &dialogs;
    dialogs.mcaSetUp = [&](McaSettings& m) {
        m.presetTime = 20;
        m.sampleId = typed;
        return true;
    };
    Button10Click(link.s, link.f);
    McaStartClick(link.s, link.f);
    for (int ticks = 0; Timer1Tick(link) && ticks < 100; ++ticks) {
    }
    QTemporaryDir dir;
    const std::string path = dir.filePath("m.dat").toStdString();
    dialogs.saveAnswers.push_back(path);
    SaveSpecClick(link.s, link.f);
    const ReadResult r = readSpectrumFile(path);
    EXPECT_TRUE(r.ok) << r.reason;
    link.s.io.dialogs = nullptr;
    return headerText(r.header.sampleId);
}

TEST(SimulatedSample, CarriesSimWhenNoSampleIdWasTyped)
{
    SimLink link;
    EXPECT_TRUE(SimulatedAnalyserOpen(link.s));
    EXPECT_EQ(measuredSampleId(link, ""), "SIM");
    // The set-up then shows it, and a second measurement keeps it.
    EXPECT_EQ(headerText(link.s.WorkingHeader.sampleId), "SIM");
    EXPECT_EQ(measuredSampleId(link, ""), "SIM");
}

TEST(SimulatedSample, ATypedSampleIdIsKept)
{
    SimLink link;
    EXPECT_EQ(measuredSampleId(link, "S-0412"), "S-0412");
}

TEST(SimulatedSample, AnAnalyserThatIsNotSimulatedIsNotMarked)
{
    SimLink link(instantReplies(), false);
    UnmarkedDriver real(link.sim);
    link.s.io.driver = &real;
    ASSERT_EQ(OpenDevice(link.s, 0), 1);
    EXPECT_FALSE(SimulatedAnalyserOpen(link.s));
    EXPECT_EQ(measuredSampleId(link, ""), "");
}

TEST(SimulatedSample, OnlyAnOpenSimulatorCounts)
{
    // Behind the FT232R link model the simulator is still the simulator.
    UsbLink usb;
    EXPECT_TRUE(SimulatedAnalyserOpen(usb.s));
    SimLink closed(instantReplies(), false);
    EXPECT_FALSE(SimulatedAnalyserOpen(closed.s));
}

} // namespace
} // namespace detkit

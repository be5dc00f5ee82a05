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

namespace detkit {
namespace {

// An analyser that is not the simulator, as far as anything above the driver
// can tell: every operation passes to the simulator, but it does not say it is one.
class UnmarkedDriver final : public UsbSerialDriver {
  public:
    explicit UnmarkedDriver(UsbSerialDriver& inner) : d_(inner) {}
    DriverStatus listSerialNumbers(std::span<std::string> s, std::int32_t& n) override
    {
        return d_.listSerialNumbers(s, n);
    }
    DriverStatus open(const std::string& serial, DriverHandle& h) override { return d_.open(serial, h); }
    DriverStatus reset(DriverHandle h) override { return d_.reset(h); }
    DriverStatus setLatencyTimer(DriverHandle h, int ms) override { return d_.setLatencyTimer(h, ms); }
    DriverStatus setTimeouts(DriverHandle h, int r, int w) override { return d_.setTimeouts(h, r, w); }
    DriverStatus purge(DriverHandle h, unsigned flags) override { return d_.purge(h, flags); }
    DriverStatus write(DriverHandle h, std::span<const std::uint8_t> b, std::size_t& n) override
    {
        return d_.write(h, b, n);
    }
    DriverStatus queueStatus(DriverHandle h, std::size_t& n) override { return d_.queueStatus(h, n); }
    DriverStatus read(DriverHandle h, std::span<std::uint8_t> b, std::size_t& n) override { return d_.read(h, b, n); }

  private:
    UsbSerialDriver& d_;
};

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

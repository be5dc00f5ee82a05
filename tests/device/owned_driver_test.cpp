// SPDX-License-Identifier: GPL-3.0-or-later
// The driver as the window hands it out: it answers its owner thread only,
// and once cancelled it fails every operation without reaching the analyser.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <thread>

#include "device/commands.h"
#include "device/owned_driver.h"
#include "device/protocol.h"
#include "device/sim_link.h"

namespace detkit {
namespace {

// A status read through `driver` on the calling thread.
TransferResult readStatusThrough(SimLink& link, UsbSerialDriver& driver)
{
    const LinkPort port{&driver, &link.clock, link.s.DeviceTable[0]};
    StatusBlock status;
    return ReadStatusBlock(port, status);
}

TransferResult onAnotherThread(const std::function<TransferResult()>& op)
{
    TransferResult r = TransferResult::ok;
    std::thread t([&] { r = op(); });
    t.join();
    return r;
}

TEST(OwnedDriver, AnswersItsOwnerOnlyOnceOneIsSet)
{
    SimLink link;
    OwnedDriver owned(link.sim);
    // No owner yet (the window before its link thread starts): any thread.
    EXPECT_EQ(readStatusThrough(link, owned), TransferResult::ok);
    EXPECT_EQ(onAnotherThread([&] { return readStatusThrough(link, owned); }), TransferResult::ok);
    EXPECT_EQ(owned.refusedCalls(), 0);

    std::thread::id linkThread;
    TransferResult onOwner = TransferResult::driverFailure;
    std::thread t([&] {
        linkThread = std::this_thread::get_id();
        owned.setOwner(linkThread);
        onOwner = readStatusThrough(link, owned);
    });
    t.join();
    EXPECT_EQ(onOwner, TransferResult::ok);
    link.sim.clearCommandLog();

    // The owner gone or not, this thread is not it: refused before the analyser hears anything.
    EXPECT_EQ(readStatusThrough(link, owned), TransferResult::driverFailure);
    EXPECT_GT(owned.refusedCalls(), 0);
    EXPECT_TRUE(link.sim.commandsReceived().empty());
}

TEST(OwnedDriver, CancelledItFailsEveryOperationAtOnce)
{
    SimLink link;
    OwnedDriver owned(link.sim);
    owned.cancel();
    const DriverHandle h = link.s.DeviceTable[0];
    std::array<std::uint8_t, 8> buf{};
    std::size_t n = 99;
    std::array<std::string, 2> serials;
    std::int32_t attached = 7;
    DriverHandle opened = kNoHandle;
    const std::uint8_t command[] = {'$', 'G', ';'};
    const struct {
        const char* what;
        std::function<DriverStatus()> op;
    } ops[] = {
        {"list", [&] { return owned.listSerialNumbers(serials, attached); }},
        {"open", [&] { return owned.open(SimulatedAnalyser::serialNumber(0), opened); }},
        {"reset", [&] { return owned.reset(h); }},
        {"latency", [&] { return owned.setLatencyTimer(h, 6); }},
        {"time-outs", [&] { return owned.setTimeouts(h, 3000, 3000); }},
        {"purge", [&] { return owned.purge(h, purgeReceive | purgeTransmit); }},
        {"write", [&] { return owned.write(h, command, n); }},
        {"queue status", [&] { return owned.queueStatus(h, n); }},
        {"read", [&] { return owned.read(h, buf, n); }},
    };
    for (const auto& o : ops) {
        SCOPED_TRACE(o.what);
        EXPECT_NE(o.op(), DriverStatus::ok);
    }
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(attached, 0);
    EXPECT_TRUE(link.sim.commandsReceived().empty());
    EXPECT_FALSE(link.sim.acquiring());
    EXPECT_EQ(owned.refusedCalls(), 0); // closing is no misuse
    EXPECT_FALSE(owned.lastError().empty());
}

} // namespace
} // namespace detkit

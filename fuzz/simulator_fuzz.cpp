// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated analyser as a driver: raw bytes and well-formed commands into
// its command parser, its fault injection, unplugging, purges, reads of any
// size and jumps of its clock, in any order the input gives. Nothing may
// crash, a read never hands over more than asked or more than the queue said,
// and no channel ever counts below zero.

#include <algorithm>
#include <array>
#include <string>

#include "device/sim/simulated_analyser.h"
#include "fuzz_input.h"
#include "harness.h"
#include "platform/clock.h"
#include "platform/format.h"

namespace detkit::fuzz {

namespace {

// Caps each input at 64 actions, so a long input cannot stretch one run; the loop in the entry
// point also stops when the input runs out.
constexpr std::size_t kMaxActions = 64;

// Command shapes, a number from the input filling the "%u".
constexpr const char* kShapes[] = {"$G;",      "$X;",      "$S;",   "$C;",  "$CX;", "$P%u;", "$M%u;",
                                   "$@C%04u;", "$t%010u;", "$R%u;", "$R0;", "$O;",  "$V;",   "$v;",
                                   "$V%u;",    "$E;",      "$e;",   "$l;",  "$r;",  "$ ;"};
// Prefixes the reply faults are tied to, picked by a byte modulo their count.
constexpr const char* kPrefixes[] = {"", "$R", "$R0", "$G", "$P", "$M", "$S"};

// A byte modulo kActions (10) picks the action, so `tune` is reached through the default branch;
// the seeds write these values directly, so reordering them changes what every seed does.
enum Action : std::uint8_t {
    rawBytes,
    command,
    advance,
    queueAndRead,
    failOperation,
    injectReplyFault,
    plug,
    purge,
    reopen,
    tune,
    kActions
};

// Members are built in declaration order, so `clock` exists before `sim` takes a reference to it;
// the body runs after `sim` has read its five option bytes.
struct Session {
    explicit Session(FuzzInput& input) : in(input), sim(clock, options(input)) { reopenLink(); }

    // Five bytes in this order; the seed script's 1, 1, 64, 18, 50 give seed 1, 1 ms per exchange,
    // 1.0 µs per byte, 1.8 µs dead time and 3500 ms late replies.
    static SimulatedAnalyserOptions options(FuzzInput& in)
    {
        SimulatedAnalyserOptions o;
        o.seed = in.byte();
        o.latencyPerExchangeMs = in.byte() % 8;
        o.transferUsPerByte = in.byte() / 64.0;
        o.deadTimeUs = in.byte() / 10.0;
        o.lateReplyMs = 3000 + in.byte() * 10;
        return o;
    }

    // When listing fails or shows nothing attached, the open is skipped and `handle` keeps its old
    // value, kNoHandle at first; reset, latency and time-outs are still sent to it.
    void reopenLink()
    {
        std::array<std::string, 5> serials;
        std::int32_t attached = 0;
        if (sim.listSerialNumbers(serials, attached) == DriverStatus::ok && attached > 0)
            sim.open(serials[0], handle);
        sim.reset(handle);
        sim.setLatencyTimer(handle, in.byte());
        sim.setTimeouts(handle, 3000, 3000);
    }

    // A failed write, such as an injected fault or an unplugged analyser, is not checked for its
    // byte count.
    void send(std::string_view text)
    {
        std::size_t written = 0;
        if (sim.write(handle, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), written) ==
            DriverStatus::ok)
            check(written == text.size(), "a write takes every byte");
    }

    // Every branch takes its own bytes from the input; the check after the switch runs on every
    // action, whatever it did.
    void act()
    {
        switch (in.byte() % kActions) {
        case rawBytes: {
            // A length of 0 to 47, fewer at the end of the input.
            const auto bytes = in.bytes(in.byte() % 48);
            send(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            break;
        }
        case command:
            // The number is kept below 100000; shapes without "%u" leave it unused, and shape 5
            // with 20 sends "$P20;".
            send(Format(kShapes[in.byte() % std::size(kShapes)], static_cast<unsigned>(in.u32() % 100000)));
            break;
        case advance:
            // A u16 times 16 reaches at most 65535 × 16 = 1048560 ms, which fits in an int.
            clock.advance(in.u16() * 16);
            break;
        case queueAndRead: {
            std::size_t waiting = 0;
            const bool queued = sim.queueStatus(handle, waiting) == DriverStatus::ok;
            // Read sizes from 0 to 1099, including empty reads.
            std::vector<std::uint8_t> dest(in.u16() % 1100);
            std::size_t got = 0;
            if (sim.read(handle, dest, got) == DriverStatus::ok) {
                check(got <= dest.size(), "a read fits its destination");
                // The count the queue reported is compared only when the queue status call
                // succeeded.
                if (queued)
                    check(got == std::min(waiting, dest.size()), "a read takes what the queue said was there");
            }
            break;
        }
        case failOperation:
            // The repeat count is a signed byte modulo 4, so it runs from -3 to 3.
            sim.failOperation(static_cast<DriverOp>(in.byte() % 9), static_cast<std::int8_t>(in.byte()) % 4);
            break;
        case injectReplyFault:
            sim.injectReplyFault(static_cast<ReplyFault>(in.byte() % 6), kPrefixes[in.byte() % std::size(kPrefixes)],
                                 static_cast<std::int8_t>(in.byte()) % 4, in.byte() % 4);
            break;
        case plug:
            // Even unplugs and checks at once that the queue status fails; odd plugs back in.
            if (in.byte() % 2 == 0) {
                sim.unplug();
                std::size_t waiting = 0;
                check(sim.queueStatus(handle, waiting) != DriverStatus::ok, "an unplugged analyser does not answer");
            } else {
                sim.plugIn();
            }
            break;
        case purge:
            sim.purge(handle, in.byte() % 4);
            break;
        case reopen:
            reopenLink();
            break;
        // Listing 0 to 2 devices changes what the next reopenLink finds; 0 makes it skip the open.
        default:
            if (in.byte() % 2 == 0)
                sim.clearFaults();
            else
                sim.setLatency(in.byte() % 16, in.byte() / 32.0);
            sim.setListedDevices(in.byte() % 3);
            break;
        }
        const auto counts = sim.counts();
        check(std::all_of(counts.begin(), counts.end(), [](std::int32_t c) { return c >= 0; }),
              "no channel counts below zero");
    }

    FuzzInput& in;
    ManualClock clock;
    SimulatedAnalyser sim;
    DriverHandle handle = kNoHandle;
};

// The seeds: sessions written action by action as the harness reads them.
struct Script {
    SeedBuilder b;
    // These six bytes are the five option bytes of Session::options followed by the latency timer
    // byte that reopenLink reads.
    Script() { b.byte(1).byte(1).byte(64).byte(18).byte(50).byte(6); } // options and latency timer
    Script& cmd(std::uint8_t shape, std::uint32_t n = 0)
    {
        b.byte(command).byte(shape).u32(n);
        return *this;
    }
    // Integer division by 16: wait(1000) advances 62 × 16 = 992 ms, and wait(10) writes 0, so it
    // advances nothing.
    Script& wait(std::uint16_t ms)
    {
        b.byte(advance).u16(static_cast<std::uint16_t>(ms / 16));
        return *this;
    }
    Script& read(std::uint16_t size)
    {
        b.byte(queueAndRead).u16(size);
        return *this;
    }
    // act keeps the length modulo 48, so text longer than 47 bytes would leave its tail to be read
    // as further actions.
    Script& raw(std::string_view text)
    {
        b.byte(rawBytes).byte(static_cast<std::uint8_t>(text.size())).text(text);
        return *this;
    }
    // Bytes in the order the injectReplyFault case reads them: fault type, prefix index, repeat
    // count, then the delay byte.
    Script& fault(ReplyFault f, std::uint8_t prefix, std::int8_t times, std::uint8_t after)
    {
        b.byte(injectReplyFault)
            .byte(static_cast<std::uint8_t>(f))
            .byte(prefix)
            .byte(static_cast<std::uint8_t>(times))
            .byte(after);
        return *this;
    }
};

} // namespace

std::vector<std::vector<std::uint8_t>> seeds()
{
    // Shape numbers index kShapes: 5 "$P%u;", 6 "$M%u;", 0 "$G;", 10 "$R0;", 9 "$R%u;", 2 "$S;".
    std::vector<std::vector<std::uint8_t>> out;
    out.push_back(Script()
                      .cmd(5, 20)
                      .read(8)
                      .cmd(6, 16)
                      .read(8)
                      .cmd(0)
                      .read(8)
                      .wait(1000)
                      .cmd(10)
                      .wait(10)
                      .read(310)
                      .cmd(9, 1)
                      .wait(10)
                      .read(512)
                      .wait(1000)
                      .cmd(2)
                      .wait(10)
                      .read(4)
                      .b.take());
    out.push_back(Script().cmd(1).wait(2000).cmd(10).wait(10).read(310).cmd(9, 3).wait(10).read(600).b.take());
    out.push_back(Script()
                      .fault(ReplyFault::shortReply, 1, 1, 0)
                      .fault(ReplyFault::lateReply, 2, -1, 1)
                      .cmd(0)
                      .cmd(10)
                      .cmd(10)
                      .wait(4000)
                      .read(1000)
                      .b.take());
    // "$P1" ends the first write and "00;" begins the second, so "$P100;" reaches the parser split
    // across two writes.
    out.push_back(Script().raw("noise$G;$P1").raw("00;$@C0100;$t2402291530;").wait(50).read(16).b.take());
    Script unplugged;
    unplugged.cmd(0).wait(500);
    // Unplug, plug back in, then reopen with latency timer byte 6.
    unplugged.b.byte(plug).byte(0).byte(plug).byte(1).byte(reopen).byte(6);
    unplugged.cmd(10).wait(10).read(310);
    out.push_back(unplugged.b.take());
    return out;
}

} // namespace detkit::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace detkit::fuzz;
    FuzzInput in(std::span(data, size));
    // Building the Session takes six bytes before the first action is read.
    Session session(in);
    for (std::size_t i = 0; i < kMaxActions && !in.empty(); ++i)
        session.act();
    return 0;
}

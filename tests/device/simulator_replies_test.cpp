// SPDX-License-Identifier: GPL-3.0-or-later
// Every command the simulated analyser knows, and some it must refuse, in the
// states the host meets it in, with the exact bytes of each answer. Short
// answers are compared as hex; a block as its length and a 64-bit FNV-1a
// digest of all its bytes, so one changed count or offset shows.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "device/sim/simulated_analyser.h"
#include "platform/clock.h"

namespace detkit {
namespace {

// Each send moves the clock this far before reading, so counts and elapsed time grow from one
// command to the next.
constexpr std::int64_t kStepMs = 300; // the clock moves this far after each command

// Known commands first (display, settings, reads), then the ones that change
// the acquisition, then reads again; bad and unknown ones in between.
const std::vector<std::string> kScript = {
    "$R0;",          "$R1;",          "$O;",           "$V;",         "$V;",      "$v;",
    "$V3;",          "$V9;",          "$Va;",          "$E;",         "$E;",      "$r;",
    "$l;",           "$e;",           "$ ;",           "$R0;",        "$@C0100;", "$@C9999;",
    "$@C12;",        "$t2612130930;", "$t2613130930;", "$t26121309;", "$P50;",    "$P;",
    "$P1234567890;", "$Px1;",         "$M3;",          "$G;",         "$R0;",     "$R1;",
    "$R16;",         "$R32;",         "$R33;",         "$R999;",      "$R;",      "$S;",
    "$R0;",          "$C;",           "$R0;",          "$Q;",         "$;",       "$g;",
    "$CX;",          "$X;",           "$R0;",          "$R0;",        "$R1;",     "$R0;",
    "$S;",           "$G;",           "$R2;",          "$R0;"};

// Replies of up to 8 bytes become hex pairs, and an empty reply becomes "-" so it still counts as
// a word; longer replies become "length:digest".
std::string encode(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() <= 8) {
        std::string hex;
        for (const std::uint8_t b : bytes) {
            char two[3];
            // Two hex digits and the terminating zero fit exactly in three chars.
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        return hex.empty() ? "-" : hex;
    }
    // The FNV-1a 64-bit offset basis; each byte is XORed in and then multiplied by the FNV prime,
    // wrapping modulo 2^64 in the unsigned type.
    std::uint64_t h = 14695981039346656037ull;
    for (const std::uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    char text[40];
    // The digest is zero-padded to 16 hex digits; at most 20 size digits + 1 colon + 16 + 1
    // terminator = 38 chars fits in 40.
    std::snprintf(text, sizeof text, "%zu:%016llx", bytes.size(), static_cast<unsigned long long>(h));
    return text;
}

struct Bench {
    ManualClock clock;
    // A fixed seed makes the counts, and so the digests, repeatable; zero latency and transfer
    // time put each reply in the queue within the step.
    SimulatedAnalyser sim{clock, [] {
                              SimulatedAnalyserOptions o;
                              o.seed = 7;
                              o.latencyPerExchangeMs = 0;
                              o.transferUsPerByte = 0;
                              return o;
                          }()};
    DriverHandle handle = kNoHandle;

    // Opens on construction, so send() can write at once.
    Bench() { EXPECT_EQ(sim.open(SimulatedAnalyser::serialNumber(1), handle), DriverStatus::ok); }

    // Writes `bytes` as they are, moves the clock and takes all that came back.
    std::string send(const std::string& bytes)
    {
        std::size_t written = 0;
        const std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
        // The command goes out as written, with no framing added, so noise and split commands
        // reach the analyser unchanged.
        EXPECT_EQ(sim.write(handle, out, written), DriverStatus::ok);
        clock.advance(kStepMs);
        std::size_t waiting = 0;
        // The buffer is sized to what is waiting, and resized to what was read, so encode() sees
        // only the bytes received.
        EXPECT_EQ(sim.queueStatus(handle, waiting), DriverStatus::ok);
        std::vector<std::uint8_t> in(waiting);
        std::size_t got = 0;
        EXPECT_EQ(sim.read(handle, in, got), DriverStatus::ok);
        in.resize(got);
        return encode(in);
    }

    // One encoded reply per command, in order.
    std::vector<std::string> run(const std::vector<std::string>& script)
    {
        std::vector<std::string> replies;
        for (const std::string& command : script)
            replies.push_back(send(command));
        return replies;
    }
};

// Splits the expected text on whitespace; the sizes are asserted first so a short list stops
// before any indexing, and each mismatch names its command.
void expectReplies(const std::vector<std::string>& script, const std::vector<std::string>& got, const char* replies)
{
    std::vector<std::string> expected;
    std::istringstream words(replies);
    for (std::string w; words >> w;)
        expected.push_back(w);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "command " << i << " " << script[i];
}

// One analyser state to meet the script in.
struct StateCase {
    const char* name;
    std::vector<std::string> setup; // commands sent before the script, with the clock moving
    std::int64_t countMs;           // then this much counting
    const char* expected;           // the replies to the script, in order, apart by spaces
};

TEST(SimulatorReplies, EveryCommandInEveryState)
{
    const std::vector<StateCase> cases = {
        {"idle",
         {},
         0,
         "310:dc3b17d97a0067e7 512:7da144b97d054b25 21 21 21 21 21 21 3f 21 21 21 21 21 21 310:25b795b230182e22 21 3f "
         "3f 21 3f 3f 21 3f 3f 3f 3f 21 310:f48dfcbe31e0e5c2 512:708d048f1fb798cb 512:2d55572b39e0b385 "
         "512:7da144b97d054b25 3f 3f 3f 21 310:a8ff0d5bd3455c10 21 310:b54283f72a9180fa 3f 3f 3f 21 21 "
         "310:97e6a5598997763e 310:67cc3ba966650289 512:7da144b97d054b25 310:274dbd36dd123158 21 21 "
         "512:48c13c5088415736 310:0ebfca7386182bb9"},
        {"acquiring",
         {"$G;"},
         5000,
         "310:2e07c10b8137e988 512:fbbee5cb093d975f 21 21 21 21 21 21 3f 21 21 21 21 21 21 310:daf31787fa9f6017 21 3f "
         "3f 21 3f 3f 21 3f 3f 3f 3f 21 310:a6182cc1e6205b53 512:c562131feb9dd994 512:073ceb40f275fce5 "
         "512:7da144b97d054b25 3f 3f 3f 21 310:5bb04c9b3f6e84f2 21 310:b54283f72a9180fa 3f 3f 3f 21 21 "
         "310:97e6a5598997763e 310:67cc3ba966650289 512:7da144b97d054b25 310:274dbd36dd123158 21 21 "
         "512:4ab5c930863be8cb 310:bfde91a89ccc5d16"},
        {"after clear",
         {"$G;", "$S;", "$C;"},
         2000,
         "310:dc3b17d97a0067e7 512:7da144b97d054b25 21 21 21 21 21 21 3f 21 21 21 21 21 21 310:25b795b230182e22 21 3f "
         "3f 21 3f 3f 21 3f 3f 3f 3f 21 310:57cc979eddf6a3ba 512:77886f05cd2afff5 512:c3e6747f2107d1d4 "
         "512:7da144b97d054b25 3f 3f 3f 21 310:872ffe5bc3a57499 21 310:b54283f72a9180fa 3f 3f 3f 21 21 "
         "310:97e6a5598997763e 310:67cc3ba966650289 512:7da144b97d054b25 310:274dbd36dd123158 21 21 "
         "512:c4077529e001cecc 310:d5e43ec20b99afea"},
        {"256 channels",
         {"$M4;", "$G;"},
         4000,
         "310:746e654b8098f8a4 512:b5af09969307fcd2 21 21 21 21 21 21 3f 21 21 21 21 21 21 310:c3d350548a80a881 21 3f "
         "3f 21 3f 3f 21 3f 3f 3f 3f 21 310:fafbff14c8fec936 512:33e33d2fe194f87c 512:7da144b97d054b25 "
         "512:7da144b97d054b25 3f 3f 3f 21 310:4e7536797612600d 21 310:0e94cf17d7673148 3f 3f 3f 21 21 "
         "310:5b1755920a0844e4 310:cf077df501766fb0 512:7da144b97d054b25 310:e78da316ff76a08e 21 21 "
         "512:0935a6b3b35717d8 310:75b51b2bedfb8dcf"},
        {"2048 channels",
         {"$M16;", "$G;"},
         4000,
         "310:fd9167bce45f8996 512:32580ee9a7375792 21 21 21 21 21 21 3f 21 21 21 21 21 21 310:24e264649f5b6bc1 21 3f "
         "3f 21 3f 3f 21 3f 3f 3f 3f 21 310:645eb2c780d92eae 512:518958a807cac222 512:768957357ae60e15 "
         "512:7da144b97d054b25 3f 3f 3f 21 310:617b1dd5029406e2 21 310:b54283f72a9180fa 3f 3f 3f 21 21 "
         "310:97e6a5598997763e 310:67cc3ba966650289 512:7da144b97d054b25 310:274dbd36dd123158 21 21 "
         "512:0823693fa9dcd03c 310:509183e6ee713220"},
        {"4096 channels",
         {"$M32;", "$G;"},
         4000,
         "310:be7fb80f1aa203af 512:551022ca57507fd4 21 21 21 21 21 21 3f 21 21 21 21 21 21 310:b7ea82d13ccf9b71 21 3f "
         "3f 21 3f 3f 21 3f 3f 3f 3f 21 310:216523d75f3ad138 512:53359856df7e9342 512:c9faabb2f4fdc4b0 "
         "512:433203d23e834e05 3f 3f 3f 21 310:6e7c2b346f24471b 21 310:b2939abf7232086e 3f 3f 3f 21 21 "
         "310:f0bc53e72fe9730a 310:6c30b14fde78be1d 512:7da144b97d054b25 310:53cdb9b7f1e3427c 21 21 "
         "512:7202a8f3b27b03c6 310:e948a0fa5f4a5cf2"},
        {"scan passes",
         {"$P10;", "$X;"},
         2500,
         "310:f2931f98bf66bfaa 512:117fa120d67f16da 21 21 21 21 21 21 3f 21 21 21 21 21 21 310:c890551e91b5a298 21 3f "
         "3f 21 3f 3f 21 3f 3f 3f 3f 21 310:1e72e0560f13c378 512:043602a8173182fa 512:df8737cbbea7ac96 "
         "512:7da144b97d054b25 3f 3f 3f 21 310:327700bb14fd7a22 21 310:b54284f72a9182ad 3f 3f 3f 21 21 "
         "310:61842c86e17dcd5c 310:40596644e5d71c2f 512:7da144b97d054b25 310:24015809e16cb699 21 21 "
         "512:d54304498f9fbba2 310:1b4556b071118a44"},
    };
    // A fresh Bench per case, so no state carries over; setup replies are discarded, then the
    // clock counts for countMs before the script runs.
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        bench.run(c.setup);
        bench.clock.advance(c.countMs);
        const std::vector<std::string> got = bench.run(kScript);
        expectReplies(kScript, got, c.expected);
    }
}

// The link's side: line noise, commands split over writes or sharing one,
// and each scripted fault of a reply, on a counting analyser.
TEST(SimulatorReplies, FramingAndReplyFaults)
{
    // The analyser is counting before the faults are armed.
    Bench bench;
    bench.run({"$G;"});
    // Each fault is tied to a command prefix, so "$R0", "$R1" and "$R2" can each get their own.
    bench.sim.injectReplyFault(ReplyFault::garbage, "$R1", 1);
    bench.sim.injectReplyFault(ReplyFault::shortReply, "$R0", 1, 1);
    bench.sim.injectReplyFault(ReplyFault::longReply, "$R2", 1);
    bench.sim.injectReplyFault(ReplyFault::refuse, "$P", 1);
    bench.sim.injectReplyFault(ReplyFault::noReply, "$O", 1);
    bench.sim.injectReplyFault(ReplyFault::lateReply, "$V", 1);
    // Besides plain commands the script sends noise before "$R0;", one command split over two
    // writes ("$R" then "0;"), two commands in one write, and "$O;" split as ";;$" then "O;".
    const std::vector<std::string> script = {"$R1;",   "$R1;", "$R0;", "$R0;", "$R0;",   "$R2;", "$P20;",
                                             "$P20;",  "$O;",  "$O;",  "$V;",  "xx$R0;", "$R",   "0;",
                                             "$E;$e;", ";;$",  "O;",   "$V;",  "$R0;"};
    // 1000 ms is longer than the 300 ms each send waits, so the late reply is not in the read that
    // follows its command.
    bench.sim.setLateReplyMs(1000);
    const std::vector<std::string> got = bench.run(script);
    expectReplies(script, got,
                  "512:15381eabf6c833d8 512:708d048f1fb798cb 310:6928a9f7b5d1c9ab 155:2051c7ac16ccb454 "
                  "310:dc301a386f568c08 576:7f31005287fdd10f 3f 21 - 21 - 310:7253a4d0f2803b73 - 311:0a18d6a23cce5d81 "
                  "2121 - 21 21 310:31c3090b66e66d3a");
    // The 19 writes hold 18 whole commands: the 11 plain ones, the noisy "$R0;", the split "$R0;",
    // the two in one write, the split "$O;" and the last two.
    EXPECT_EQ(bench.sim.commandsReceived().size(), 19U); // "$G;" and the 18 whole commands of the script
}

} // namespace
} // namespace detkit

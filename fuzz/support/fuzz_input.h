// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every harness needs besides its target: the input taken as a stream of
// small decisions, the same stream written by the seed makers, and a check
// that stops the run loudly when an invariant breaks.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

namespace detkit::fuzz {

// Reads the input front to back; past its end every read gives 0, which each
// harness takes as "fail" or "stop", so a short input ends quickly.
class FuzzInput {
  public:
    explicit FuzzInput(std::span<const std::uint8_t> data) : data_(data) {}
    bool empty() const { return at_ >= data_.size(); }
    std::uint8_t byte() { return empty() ? 0 : data_[at_++]; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    std::uint32_t u32() { return u16() | static_cast<std::uint32_t>(u16()) << 16; }
    // 0 .. n - 1
    int pick(int n) { return n <= 1 ? 0 : byte() % n; }
    // Up to n bytes, fewer at the end of the input.
    std::span<const std::uint8_t> bytes(std::size_t n)
    {
        const std::size_t take = empty() ? 0 : std::min(n, data_.size() - at_);
        const auto out = data_.subspan(at_, take);
        at_ += take;
        return out;
    }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
};

// Builds an input in the order a harness reads it, for the seed corpus.
class SeedBuilder {
  public:
    SeedBuilder& byte(std::uint8_t b)
    {
        out_.push_back(b);
        return *this;
    }
    SeedBuilder& u16(std::uint16_t v)
    {
        return byte(static_cast<std::uint8_t>(v)).byte(static_cast<std::uint8_t>(v >> 8));
    }
    SeedBuilder& u32(std::uint32_t v)
    {
        return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16));
    }
    SeedBuilder& bytes(std::span<const std::uint8_t> b)
    {
        out_.insert(out_.end(), b.begin(), b.end());
        return *this;
    }
    SeedBuilder& text(std::string_view t)
    {
        out_.insert(out_.end(), t.begin(), t.end());
        return *this;
    }
    std::vector<std::uint8_t> take() { return std::move(out_); }

  private:
    std::vector<std::uint8_t> out_;
};

// An invariant of the code under test: a broken one aborts, which libFuzzer
// and the replay both report with the input that did it.
inline void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace detkit::fuzz

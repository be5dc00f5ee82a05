// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The faults a test has armed on the simulated link, one count per kind of
// call: each use of the call takes one, until none is left; -1 never runs out.

#include <map>

namespace detkit {

template <class Call> class FaultCounter {
  public:
    void arm(Call call, int times) { left_[call] = times; }
    void clear() { left_.clear(); }
    // True when `call` is to fail this time; the count goes down by one.
    bool take(Call call)
    {
        const auto it = left_.find(call);
        if (it == left_.end() || it->second == 0)
            return false;
        if (it->second > 0)
            --it->second;
        return true;
    }

  private:
    std::map<Call, int> left_;
};

} // namespace detkit

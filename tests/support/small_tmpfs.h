// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a piece of a test in a forked child on a really full disk: the child
// gets a mount namespace of its own and a tmpfs of a few pages mounted over a
// folder, so a write that does not fit fails in the kernel with ENOSPC. The
// mount lives and dies with the child; nothing else on the machine sees it.
// As root the namespace comes directly; otherwise through a user namespace
// where the kernel allows one.

#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "support/limited_child.h"

namespace detkit::test {

struct TmpfsRun {
    bool mounted = false; // false: no tmpfs could be had; `answer` says why
    std::string answer;   // what `work` returned
};

namespace detail {

inline bool writeProcFile(const char* path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

// A mount namespace, as root or as the root of a new user namespace.
inline std::string enterMountNamespace()
{
    if (::unshare(CLONE_NEWNS) == 0)
        return {};
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return "no mount namespace for this user (neither root nor user namespaces)";
    if (!writeProcFile("/proc/self/setgroups", "deny") ||
        !writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return "cannot map this user into a user namespace";
    return {};
}

} // namespace detail

// `work` in a child that sees a tmpfs of `bytes` (rounded up to whole pages)
// mounted over `folder`, which must exist.
inline TmpfsRun runOnSmallTmpfs(const std::string& folder, std::size_t bytes, const std::function<std::string()>& work)
{
    const std::optional<std::string> answer = runInChild([&] {
        if (std::string why = detail::enterMountNamespace(); !why.empty())
            return "0" + why;
        // Private first, so the new mount does not propagate back to the parent's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("0cannot make the mounts private");
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        if (::mount("detkit-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            return std::string("0cannot mount a tmpfs");
        return "1" + work();
    });
    if (!answer || answer->empty())
        return {true, "the child died without answering"}; // a failure of the test, not a skip
    return {answer->front() == '1', answer->substr(1)};
}

} // namespace detkit::test

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a piece of a test in a forked child under a resource limit or without
// privileges, so the kernel's own file path fails: a file-size limit with
// SIGXFSZ ignored makes every write past it fail with EFBIG, as a full disk
// fails with ENOSPC. Works as root and needs no mount. The child's answer
// comes back as a text.

#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace detkit::test {

// What `work` returned in a forked child, or nothing when the child died
// without answering. The child runs with SIGXFSZ ignored, as main() does.
inline std::optional<std::string> runInChild(const std::function<std::string()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const std::string answer = work();
        std::size_t at = 0;
        while (at < answer.size()) {
            const ssize_t n = ::write(fds[1], answer.data() + at, answer.size() - at);
            if (n <= 0)
                ::_exit(4);
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0); // no exit handlers, no gtest teardown in the child
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return answer;
}

// `work` in a child whose files may grow to `bytes` at most: past that a write
// fails with EFBIG.
inline std::optional<std::string> runUnderFileSizeLimit(rlim_t bytes, const std::function<std::string()>& work)
{
    return runInChild([&] {
        const rlimit lim{bytes, bytes};
        return ::setrlimit(RLIMIT_FSIZE, &lim) == 0 ? work() : std::string("setrlimit failed");
    });
}

// What `body` returned in a child under a file-size limit of `limit` bytes,
// or -1 when the child died without answering.
inline int exitCodeUnderFileSizeLimit(rlim_t limit, const std::function<int()>& body)
{
    const auto answer = runUnderFileSizeLimit(limit, [&] { return std::to_string(body()); });
    return answer && !answer->empty() && answer->find_first_not_of("-0123456789") == std::string::npos
               ? std::stoi(*answer)
               : -1;
}

// `work` in a child that cannot open one more file: every open fails with EMFILE.
inline std::optional<std::string> runWithoutFreeDescriptors(const std::function<std::string()>& work)
{
    return runInChild([&] {
        const int lowest = ::dup(0);
        if (lowest >= 0)
            ::close(lowest);
        rlimit lim{};
        ::getrlimit(RLIMIT_NOFILE, &lim);
        lim.rlim_cur = lowest >= 0 ? static_cast<rlim_t>(lowest) : 0;
        return ::setrlimit(RLIMIT_NOFILE, &lim) == 0 ? work() : std::string("setrlimit failed");
    });
}

// `work` in a child without root's power over file permissions: as root the
// child becomes "nobody" first, so permission tests run for every user.
inline std::optional<std::string> runWithoutPrivileges(const std::function<std::string()>& work)
{
    return runInChild([&] {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            return std::string("cannot drop privileges");
        return work();
    });
}

} // namespace detkit::test

#pragma once
// Making a real write fail: a forked child whose files may not grow past a
// limit, as a full disk would stop them. SIGXFSZ is ignored there, so the
// write that crosses the limit fails with EFBIG instead of ending the child.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace detkit::test {

// Runs `body` in the child and returns its result as the child's exit code,
// or -1 when the child did not exit normally.
inline int exitCodeUnderFileSizeLimit(rlim_t limit, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace detkit::test

#pragma once
// Runs a check in a child process that file permissions bind: as the user "nobody" when
// the tests run as root (root ignores permissions), as the caller otherwise. For tests of
// what a folder the program may not write does to it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace testsupport {

constexpr uid_t kNobody = 65534;

// The child's exit code: what `check` returned (0..99), 100 when the user could not be
// changed, -1 when the child died.
inline int run_unprivileged(const std::function<int()>& check) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(100);
        _exit(check());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace testsupport

#pragma once

// Another user's process that holds the system's lock (flock) on folders it
// may read: a child forked from the test that becomes the user "nobody" for
// good, opens each folder, locks it without waiting, says through a pipe
// whether it holds them all, and waits to be killed. Only root can become
// another user; as an ordinary user the child holds nothing.

#include "Unprivileged.h"

#include <QByteArray>
#include <QList>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

class OtherUserLocks {
public:
    // Each folder with its operation, LOCK_EX or LOCK_SH.
    explicit OtherUserLocks(const QList<std::pair<QByteArray, int>>& folders) {
        if (::geteuid() != 0)
            return;
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(fds[0]);
            const gid_t group = Unprivileged::kNobody;
            bool all = ::setgroups(1, &group) == 0 && ::setresgid(group, group, group) == 0 &&
                       ::setresuid(Unprivileged::kNobody, Unprivileged::kNobody,
                                   Unprivileged::kNobody) == 0;
            for (const auto& [folder, operation] : folders) {
                const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
                all = all && fd >= 0 && ::flock(fd, operation | LOCK_NB) == 0;
            }
            const char held = all ? '1' : '0';
            [[maybe_unused]] const ssize_t n = ::write(fds[1], &held, 1);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        char held = '0';
        held_ = child_ > 0 && ::read(fds[0], &held, 1) == 1 && held == '1';
        ::close(fds[0]);
    }
    ~OtherUserLocks() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }
    OtherUserLocks(const OtherUserLocks&) = delete;
    OtherUserLocks& operator=(const OtherUserLocks&) = delete;

    // The child is another user and holds every folder.
    bool held() const { return held_; }

private:
    pid_t child_ = -1;
    bool held_ = false;
};

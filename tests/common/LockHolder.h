#pragma once

// Another process that holds a folder's pass lock: a child forked from the
// test, which takes the lock through FolderLock, says so through a pipe and
// waits to be killed. The holder kills it with SIGKILL, as a crash or a kill
// would end a real pass, and waits for its end.

#include "FolderLock.h"

#include <QString>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class LockHolder {
public:
    explicit LockHolder(const QString& folder) {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(fds[0]);
            const FolderLock lock = FolderLock::take(folder);
            const char held = lock.held() ? '1' : '0';
            [[maybe_unused]] const ssize_t n = ::write(fds[1], &held, 1);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        char held = '0';
        held_ = child_ > 0 && ::read(fds[0], &held, 1) == 1 && held == '1';
        ::close(fds[0]);
    }
    ~LockHolder() { kill(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // The child took the lock and holds it.
    bool held() const { return held_; }

    // Ends the child with SIGKILL; true once it is gone.
    bool kill() {
        if (child_ <= 0)
            return false;
        ::kill(child_, SIGKILL);
        int status = 0;
        const bool gone = ::waitpid(child_, &status, 0) == child_ && WIFSIGNALED(status) &&
                          WTERMSIG(status) == SIGKILL;
        child_ = -1;
        held_ = false;
        return gone;
    }

private:
    pid_t child_ = -1;
    bool held_ = false;
};

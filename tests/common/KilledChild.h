#pragma once

// Work cut short as a kill -9 cuts it: run in a forked child that ends itself
// with SIGKILL at the moment a test chooses, so that nothing of the process's
// own clean-up runs.
#include "FileTransfer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace killed {

// Runs `work` in a forked child and waits for it; success when the child
// ended by SIGKILL.
inline ::testing::AssertionResult inChild(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child < 0)
        return ::testing::AssertionFailure() << "fork failed: errno " << errno;
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return ::testing::AssertionFailure() << "waitpid failed: errno " << errno;
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return ::testing::AssertionFailure() << "the child was not killed: status " << status;
    return ::testing::AssertionSuccess();
}

// A copy's progress that ends the process after the first chunk.
inline bool afterFirstChunk(qint64) {
    ::raise(SIGKILL);
    return true;
}

// Unnamed files refused as a file system without them refuses them: a copy
// then takes the route of a named temporary file.
inline FileTransfer::UnnamedOpen noUnnamedFiles() {
    return [](const QByteArray&) {
        errno = EOPNOTSUPP;
        return -1;
    };
}

} // namespace killed

// The room for open files is as many opens as the system then grants.
#include "OpenFiles.h"

#include "OpenFilesLimit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace {

// Opens descriptors until the system refuses one; they are closed as the
// count is given.
int opensGranted() {
    std::vector<int> opened;
    for (int fd; (fd = ::dup(STDERR_FILENO)) >= 0;)
        opened.push_back(fd);
    const int refusal = errno;
    for (const int fd : opened)
        ::close(fd);
    EXPECT_EQ(refusal, EMFILE);
    return int(opened.size());
}

} // namespace

TEST(OpenFiles, TheRoomIsWhatTheSystemStillGrantsBelowTheLimit) {
    // A descriptor above the limit (opened before the limit was lowered)
    // takes no room below it; a closed one below it leaves its place free.
    const int high = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 600);
    ASSERT_GE(high, 600);
    const int low = ::dup(STDERR_FILENO);
    ASSERT_GE(low, 0);
    ::close(low);
    for (const rlim_t limit : {rlim_t(0), rlim_t(low), rlim_t(low + 1), rlim_t(low + 40)}) {
        SCOPED_TRACE(limit);
        const OpenFilesLimit lowered(limit);
        const int room = OpenFiles::room();
        EXPECT_EQ(room, opensGranted());
        EXPECT_EQ(room, opensGranted()) << "the count leaves nothing open";
    }
    ::close(high);
}

#pragma once

// What may stand at the name of a settings file or a log and is no file the
// program reads: a named pipe (see PipeWatchdog), a device, a file larger than
// any of them grows. Each is refused with its own reason.

#include "FileSystem.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

namespace notafile {

inline const char* const PipeReason = "ce n'est pas un fichier ordinaire mais un tube nommé";
inline const char* const DeviceReason = "ce n'est pas un fichier ordinaire mais un périphérique";
inline const char* const TooLargeReason = "le fichier dépasse 512 Mo";

// A file of holes only, one byte beyond the largest one read: nothing is
// written to the disk.
inline void makeTooLarge(const QString& path) {
    const int fd = ::open(FileSystem::encode(path).constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, (off_t(512) << 20) + 1), 0);
    ::close(fd);
}

struct Case {
    const char* what;
    std::function<void(const QString& path)> make; // none: a named pipe
    const char* reason;
    bool throughLink = false; // reached through a link, which the rule must follow
};

// Each of them at a name: a pipe no one writes to, on which an open would wait
// forever; endless bytes, which a read would take every byte of memory for; a
// file beyond the size.
inline std::vector<Case> cases() {
    return {
        {"a named pipe", nullptr, PipeReason},
        {"a link to /dev/zero",
         [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); }, DeviceReason,
         true},
        {"a file over 512 MB, with holes only", makeTooLarge, TooLargeReason},
    };
}

} // namespace notafile

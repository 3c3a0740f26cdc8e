#pragma once

// What may stand at the name of a settings file or a log and is no file the
// program reads: a named pipe (see PipeWatchdog), a device, a file larger than
// any of them grows. Each is refused with its own reason.

#include "FileSystem.h"

#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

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

} // namespace notafile

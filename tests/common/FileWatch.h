#pragma once

// What the kernel saw happen to one file since the watch began (inotify): a
// read of its bytes (IN_ACCESS), a write (IN_MODIFY), a change of its notes
// or times (IN_ATTRIB). The watch follows the file, not its name: a file
// renamed over the name is another file, unwatched.
#include <QFile>
#include <QString>

#include <cstdint>
#include <sys/inotify.h>
#include <unistd.h>

class FileWatch {
public:
    explicit FileWatch(const QString& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0)
            watching_ = ::inotify_add_watch(fd_, QFile::encodeName(path).constData(),
                                            IN_ACCESS | IN_MODIFY | IN_ATTRIB) >= 0;
    }
    ~FileWatch() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    bool watching() const { return watching_; }

    // The events seen since the last call, or-ed together.
    std::uint32_t events() {
        std::uint32_t seen = 0;
        alignas(struct inotify_event) char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                seen |= event->mask;
                at += ssize_t(sizeof(struct inotify_event)) + event->len;
            }
        }
        return seen;
    }

private:
    int fd_ = -1;
    bool watching_ = false;
};

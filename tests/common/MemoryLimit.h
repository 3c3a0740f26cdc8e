#pragma once

// While it lives, the process may map at most `extra` bytes more than it maps
// now: an allocation past that fails (std::bad_alloc) instead of taking the
// machine's memory, which other programs share.

#include <QByteArray>
#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

class MemoryLimit {
public:
    explicit MemoryLimit(rlim_t extra) {
        ::getrlimit(RLIMIT_AS, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = mappedNow() + extra;
        ::setrlimit(RLIMIT_AS, &limit);
    }
    ~MemoryLimit() { ::setrlimit(RLIMIT_AS, &previous_); }
    MemoryLimit(const MemoryLimit&) = delete;
    MemoryLimit& operator=(const MemoryLimit&) = delete;

private:
    // The process's mapped bytes, from the first field of /proc/self/statm.
    static rlim_t mappedNow() {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray pages = statm.readAll().split(' ').value(0);
        return rlim_t(pages.toULongLong()) * rlim_t(::sysconf(_SC_PAGESIZE));
    }

    rlimit previous_{};
};

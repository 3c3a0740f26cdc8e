#pragma once

#include <sys/resource.h>

// While it lives, the process may open no descriptor numbered `files` or
// higher: an open beyond fails with EMFILE, as under a low limit of open
// files. The soft limit only; the former one comes back however the test ends.
class OpenFilesLimit {
public:
    explicit OpenFilesLimit(rlim_t files) {
        ::getrlimit(RLIMIT_NOFILE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = files;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ~OpenFilesLimit() { ::setrlimit(RLIMIT_NOFILE, &previous_); }
    OpenFilesLimit(const OpenFilesLimit&) = delete;
    OpenFilesLimit& operator=(const OpenFilesLimit&) = delete;

private:
    rlimit previous_{};
};

#include "OpenFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>

int OpenFiles::room() {
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return INT_MAX;
    const rlim_t limit = std::min<rlim_t>(files.rlim_cur, INT_MAX);
    DIR* listing = ::opendir("/proc/self/fd");
    if (!listing)
        return errno == EMFILE || errno == ENFILE ? 0 : int(limit);
    // The listing's own descriptor is closed once it is read. A descriptor
    // at or above the limit (lowered since it was opened) takes no room
    // below it.
    const unsigned long long own = unsigned(::dirfd(listing));
    rlim_t held = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] == '.')
            continue;
        const unsigned long long fd = std::strtoull(entry->d_name, nullptr, 10);
        if (fd < limit && fd != own)
            ++held;
    }
    ::closedir(listing);
    return int(limit - std::min(held, limit));
}

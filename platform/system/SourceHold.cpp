#include "SourceHold.h"


#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Where no lease can be had, or none is trusted: a file changed less than this
// long ago is taken for one still being written. A writer may pause between
// its writes for seconds (a download, a copy over the network, a program that
// computes what it writes next), and one that paused five must not be taken
// for done.
constexpr std::int64_t kQuietNanoseconds = 10'000'000'000;

// The local disks' and memory's file systems, by their statfs type: every
// open of their files is made through this system's kernel. FUSE (fuseblk
// included), network shares, overlays and stacked file systems are not.
constexpr std::uint32_t kLocalFileSystems[] = {
    EXT4_SUPER_MAGIC, // ext2, ext3 and ext4 alike
    XFS_SUPER_MAGIC,
    BTRFS_SUPER_MAGIC,
    F2FS_SUPER_MAGIC,
    TMPFS_MAGIC,
    RAMFS_MAGIC,
    MSDOS_SUPER_MAGIC, // vfat and msdos
    EXFAT_SUPER_MAGIC,
    0x7366746e, // ntfs3
    0x5346544e, // ntfs, the older driver
    0x3153464a, // jfs
    REISERFS_SUPER_MAGIC,
    NILFS_SUPER_MAGIC,
    0x482b,     // hfsplus
    0x4244,     // hfs
    0xca451a4e, // bcachefs
};

// The answers of seesEveryOpen() for the devices of the leased files held at
// the moment, so that a sort asks the system once for a whole batch of files
// rather than once for each. An answer is kept only while a hold pins it:
// its open descriptor keeps the file system mounted, and with it the device
// number, which an anonymous one (FUSE, tmpfs) would otherwise pass on to the
// next mount once this one is gone. (An overlay may show a file of its upper
// layer under that layer's own number; the holds that overlap are those of
// one folder's files, which one mount shows.)
struct KnownDevice {
    dev_t device;
    bool seesEveryOpen;
    int holds;
};

std::mutex knownMutex;
std::vector<KnownDevice> known;

// Whether the leased file `fd`, on `device`, has every open seen; pins that
// answer for the hold when it has one (`pinned`). A file system the system
// cannot tell is not trusted.
bool pinSeesEveryOpen(int fd, dev_t device, bool& pinned) {
    {
        const std::lock_guard lock(knownMutex);
        for (KnownDevice& k : known) {
            if (k.device == device) {
                ++k.holds;
                pinned = true;
                return k.seesEveryOpen;
            }
        }
    }
    // Asked outside the lock: a FUSE server answers it, and may be slow.
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    const bool sees = SourceHold::seesEveryOpen(std::uint32_t(fs.f_type));
    const std::lock_guard lock(knownMutex);
    pinned = true;
    for (KnownDevice& k : known) {
        if (k.device == device) {
            ++k.holds;
            return k.seesEveryOpen;
        }
    }
    known.push_back({device, sees, 1});
    return sees;
}

void unpin(dev_t device) {
    const std::lock_guard lock(knownMutex);
    const auto k = std::find_if(known.begin(), known.end(),
                                [device](const KnownDevice& d) { return d.device == device; });
    if (k != known.end() && --k->holds == 0)
        known.erase(k);
}

// A file sort holds the files it gathers before the trash (a few hundred) open
// at once. The usual soft limit of 1024 descriptors leaves that little room
// beside the toolkit's own, while the hard limit is far higher; it is raised
// no further than this, as programs this one starts (the file manager) inherit
// it, and some close every descriptor up to it.
constexpr rlim_t kOpenFiles = 4096;

void prepareProcess() {
    // The system tells a lease holder of a break with SIGIO, whose default
    // action ends the process. This program asks (broken()) instead of
    // listening, so the signal is ignored: an ignored signal interrupts no
    // call of any thread, where a handler would. Only while it is left at its
    // default: whoever set it otherwise wants it. Programs started later
    // inherit it ignored, which only spares them a signal that would end them.
    struct sigaction current {};
    if (::sigaction(SIGIO, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
        current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGIO, &ignore, nullptr);
    }
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < kOpenFiles) {
        files.rlim_cur =
            files.rlim_max == RLIM_INFINITY ? kOpenFiles : std::min(files.rlim_max, kOpenFiles);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

bool changedWithin(const FileCheck::State& state, std::int64_t quietNanoseconds) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t age = (std::int64_t(now.tv_sec) - state.changedSeconds) * 1'000'000'000 +
                             (std::int64_t(now.tv_nsec) - state.changedNanoseconds);
    // A change time ahead of the clock (another machine's, on a network
    // share) counts as just now.
    return age < quietNanoseconds;
}

} // namespace

void SourceHold::prepare() {
    static std::once_flag prepared;
    std::call_once(prepared, prepareProcess);
}

SourceHold SourceHold::take(const QByteArray& path, std::int64_t quietNanoseconds) {
    prepare();

    SourceHold hold;
    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    hold.fd_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (hold.fd_ < 0) {
        hold.error_ = errno;
        hold.taken_ = hold.error_ == ENOENT || hold.error_ == ENOTDIR ? Taken::Gone : Taken::Failed;
        return hold;
    }
    // The lease is asked for before the file is looked at: a write that ended
    // before it was granted shows in the state taken after it, and only a
    // regular file can be leased (EINVAL otherwise), which that state tells.
    // EAGAIN: a writer has the file open, and no other file answers so.
    if (::fcntl(hold.fd_, F_SETLEASE, F_RDLCK) == 0) {
        hold.leased_ = true;
    } else if (errno == EAGAIN) {
        hold.taken_ = Taken::InUse;
        hold.release();
        return hold;
    }
    // Held now, when leased where the lease sees every writer: what the
    // descriptor shows can change no more. Only a regular file is copied by
    // its bytes; anything else is the copy's to refuse.
    struct stat st {};
    if (::fstat(hold.fd_, &st) != 0) {
        hold.error_ = errno;
        hold.release();
        return hold;
    }
    hold.status_ = st;
    hold.state_ = FileCheck::stateOf(st);
    // Elsewhere a writer on the far side (a backing folder, a server) goes
    // past the lease, which proves nothing of it: the quiet time decides.
    const bool leaseSeesAll =
        hold.leased_ && S_ISREG(st.st_mode) && pinSeesEveryOpen(hold.fd_, st.st_dev, hold.pinned_);
    hold.seesAll_ = leaseSeesAll;
    const std::int64_t quiet =
        leaseSeesAll ? quietNanoseconds : std::max(quietNanoseconds, kQuietNanoseconds);
    if (S_ISREG(st.st_mode) && quiet > 0 && changedWithin(hold.state_, quiet)) {
        hold.taken_ = Taken::InUse;
        hold.release();
        return hold;
    }
    hold.taken_ = Taken::Held;
    return hold;
}

bool SourceHold::seesEveryOpen(std::uint32_t fileSystemType) {
    return std::find(std::begin(kLocalFileSystems), std::end(kLocalFileSystems), fileSystemType) !=
           std::end(kLocalFileSystems);
}

SourceHold::~SourceHold() {
    release();
}

SourceHold::SourceHold(SourceHold&& other) noexcept
    : taken_(other.taken_), error_(other.error_), fd_(std::exchange(other.fd_, -1)),
      leased_(std::exchange(other.leased_, false)), broken_(other.broken_),
      waited_(std::exchange(other.waited_, false)), pinned_(std::exchange(other.pinned_, false)),
      seesAll_(other.seesAll_), state_(other.state_), status_(other.status_) {}

SourceHold& SourceHold::operator=(SourceHold&& other) noexcept {
    if (this != &other) {
        release();
        taken_ = other.taken_;
        error_ = other.error_;
        fd_ = std::exchange(other.fd_, -1);
        leased_ = std::exchange(other.leased_, false);
        broken_ = other.broken_;
        waited_ = std::exchange(other.waited_, false);
        pinned_ = std::exchange(other.pinned_, false);
        seesAll_ = other.seesAll_;
        state_ = other.state_;
        status_ = other.status_;
    }
    return *this;
}

bool SourceHold::broken() {
    if (!leased_ || broken_)
        return broken_;
    if (::fcntl(fd_, F_GETLEASE) == F_RDLCK)
        return false;
    // A writer waits on this lease: let it go now rather than at the close.
    broken_ = true;
    ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    return true;
}

bool SourceHold::writerWaiting() {
    if (!leased_ || broken_)
        return broken_;
    waited_ = ::fcntl(fd_, F_GETLEASE) != F_RDLCK;
    return waited_;
}

bool SourceHold::stillNamed() const {
    struct stat st {};
    return fd_ >= 0 && seesAll_ && ::fstat(fd_, &st) == 0 && st.st_nlink > 0;
}

bool SourceHold::bytesAsHeld() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return false;
    const FileCheck::State now = FileCheck::stateOf(st);
    return now.size == state_.size && now.modifiedSeconds == state_.modifiedSeconds &&
           now.modifiedNanoseconds == state_.modifiedNanoseconds;
}

FileCheck::Look SourceHold::look(const QByteArray& path, const FileCheck::State& expected) {
    const FileCheck::Look look = FileCheck::look(path, expected);
    if (look != FileCheck::Look::Same)
        return look;
    // A descriptor stays on its file: the path, just found in the expected
    // state, named the held file itself when the expected file is the one held,
    // and that look was then also one of the file held.
    const bool heldFile = expected.device == state_.device && expected.inode == state_.inode;
    if (fd_ < 0 || !heldFile || broken())
        return FileCheck::Look::Changed;
    return FileCheck::Look::Same;
}

void SourceHold::release() {
    // A waiting writer goes on once the lease is let go; a close alone would
    // not let it go while a process forked meanwhile still shares the
    // descriptor.
    if (fd_ >= 0 && waited_)
        ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    if (fd_ >= 0)
        ::close(fd_);
    waited_ = false;
    fd_ = -1;
    leased_ = false;
    if (pinned_)
        unpin(status_.st_dev);
    pinned_ = false;
}

bool SourceHold::takeAgain(const QByteArray& path) {
    if (taken_ != Taken::Held || fd_ >= 0)
        return taken_ == Taken::Held;
    const FileCheck::State was = state_;
    *this = take(path);
    // Written, or another file, meanwhile: as one in use.
    if (taken_ == Taken::Held && state_ != was) {
        release();
        taken_ = Taken::InUse;
    }
    return taken_ == Taken::Held;
}

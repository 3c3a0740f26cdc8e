#pragma once

#include "FileCheck.h"

#include <QByteArray>

#include <cstdint>

#include <sys/stat.h>

// A file that is about to be copied and then to leave its place (to the trash,
// or removed once a move has copied it), held from before its bytes are read
// until it is gone, so that a file another program is still writing is never
// taken for a whole one.
//
// - take() opens the file read-only, links followed, and asks the system for a
//   read lease on it. The system refuses the lease while any process, this one
//   included, holds the file open for writing, however idle that writer is:
//   the file is in use, and nothing may be copied.
// - Once granted, a process that opens the file for writing, or cuts it, waits
//   until the lease is let go. broken() then answers true and lets go at once,
//   so the writer goes on; a copy that asks between its chunks holds a writer
//   up for one chunk at most. The system takes the lease back by itself after
//   its lease-break time (45 s by default): broken() answers true then too.
//   A rename, into the trash for instance, breaks no lease.
// - A lease sees only the opens made through this system. It is trusted on a
//   local disk's or memory's file system alone (see seesEveryOpen()), where no
//   file is opened any other way. On any other (a network share, a FUSE mount,
//   an overlay, a type not known to be local) a process on the far side (the
//   backing folder, the server, another machine) writes unseen: the lease, when
//   granted, is kept for this system's own writers, and the file is also taken
//   as where no lease can be had.
// - Where no lease can be had (a file of another owner, for which the system
//   asks a privilege this program lacks; a file system without leases; leases
//   switched off), or where it is not trusted, the file is in use when its
//   change time is less than ten seconds old as it is taken, and its state is
//   the only guard against an unseen writer from then on: one idle longer goes
//   unseen.
// - A caller that comes back on its own every few seconds (the automatic
//   mode) may ask for a quiet time of its own: a file changed less than that
//   long ago is in use wherever it lies, lease or not. A writer that opens,
//   appends and closes the file again and again leaves it unopened between
//   two writes, when the lease is granted; each copy would begin, and be
//   broken by the next write.
// - state() is the file as its descriptor shows it once held; the copy reads
//   those bytes, and the file may leave its place only while look() finds its
//   path naming it still in that state, the lease unbroken.
// - A file that has just left its place (renamed into the trash, or aside
//   before it is removed) is still held: writerWaiting() tells whether a
//   writer asked for it meanwhile, stillNamed() whether it still has a name,
//   and bytesAsHeld() whether its bytes are the ones held.
//   A writer that opened it meanwhile waits on the lease until release(), so
//   that the file can first be put back where that writer expects it.
// - A lease break never ends nor disturbs the program: see SourceHold.cpp.
// - The descriptor, and the lease with it, go with the object.
class SourceHold {
public:
    enum class Taken {
        Held,  // open, leased where that is trusted, quiet otherwise: ready to be copied
        InUse, // another program has it open for writing, or changed it lately
        Gone,  // nothing stands under that name
        Failed // any other refusal: error() tells which
    };

    // `quietNanoseconds`: the caller's own quiet time (see above); 0 for none.
    static SourceHold take(const QByteArray& path, std::int64_t quietNanoseconds = 0);

    // Readies the process for holds once (see SourceHold.cpp), the room for
    // open files among it; take() does so first.
    static void prepare();

    // Whether every open of a file on a file system of this type (statfs's
    // f_type) is made through this system, so that a lease sees every writer:
    // true for the local disks' and memory's file systems only.
    static bool seesEveryOpen(std::uint32_t fileSystemType);

    SourceHold() = default;
    ~SourceHold();
    SourceHold(SourceHold&& other) noexcept;
    SourceHold& operator=(SourceHold&& other) noexcept;
    SourceHold(const SourceHold&) = delete;
    SourceHold& operator=(const SourceHold&) = delete;

    Taken taken() const { return taken_; }
    int error() const { return error_; }
    // The open file, read-only; -1 unless held.
    int descriptor() const { return fd_; }
    const FileCheck::State& state() const { return state_; }
    // What the descriptor showed once held, of which state() is a part.
    const struct stat& status() const { return status_; }
    bool leased() const { return leased_; }
    // Leased where the lease sees every writer: no byte of the file can change
    // unseen while it holds.
    bool leaseSeesEveryWriter() const { return leased_ && seesAll_; }

    // True once a writer has asked for the file since it was leased; the lease
    // is let go at once. Never true without a lease.
    bool broken();

    // True once a writer has asked for the file since it was leased, as
    // broken() answers, but the lease is kept: the writer waits until
    // release(). Never true without a lease.
    bool writerWaiting();

    // Whether the held file still has a name of its own somewhere, as its
    // descriptor tells. Asked only where the lease sees every writer: a
    // network share or a FUSE mount may keep a removed file that is still
    // open under a hidden name, so elsewhere the answer is false.
    bool stillNamed() const;

    // The held file still has the size and last-write time it was held with
    // (its change time moves with a rename, its bytes do not).
    bool bytesAsHeld() const;

    // Whether `path` still names the held file as it was held (`expected`:
    // state() unless told otherwise), links followed: Gone when it names
    // nothing, Changed when the lease broke or the file is another or changed.
    FileCheck::Look look(const QByteArray& path, const FileCheck::State& expected);
    FileCheck::Look look(const QByteArray& path) { return look(path, state_); }

    // Closes the file, and lets the lease go with it.
    void release();

    // Takes the file `path` again once released, as take() does: held only
    // while it is still the file held before in the state held before, in use
    // otherwise. A hold still held, or never held, is left as it is. True when
    // held.
    bool takeAgain(const QByteArray& path);

private:
    Taken taken_ = Taken::Failed;
    int error_ = 0;
    int fd_ = -1;
    bool leased_ = false;
    bool broken_ = false;
    bool waited_ = false; // writerWaiting() found a writer waiting
    // Whether this hold keeps its device's answer of seesEveryOpen() in mind.
    bool pinned_ = false;
    bool seesAll_ = false;
    FileCheck::State state_;
    struct stat status_ {};
};

#pragma once

#include <QString>

#include <cstdint>
#include <optional>

struct stat;

// What a sort needs to know of a file it has copied, before its source leaves:
// whether the source is still exactly the file that was copied, and whether a
// copy it made is still its own.
//
// A file's state is which file it is (device and inode), its size, and its
// last-write and change times to the nanosecond. The change time moves with
// every write and with every change of the last-write time itself, and no
// program can set it back: a file whose state is unchanged holds the bytes it
// held. This is the one test of "the same file" wherever a source leaves its
// place after a copy. Nothing here changes a file but removeIfUnchanged.
class FileCheck {
public:
    struct State {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = -1;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;

        friend bool operator==(const State&, const State&) = default;
    };

    // The state of the file `path` names, links followed (the file whose bytes
    // a copy reads); nothing when there is none.
    static std::optional<State> stateOf(const QString& path);

    // The state of the entry `path` itself, a link not followed.
    static std::optional<State> entryStateOf(const QString& path);

    // The state of the open file `fd`, and the state a stat call gave.
    static std::optional<State> stateOf(int fd);
    static State stateOf(const struct stat& st);

    // Where a file stands against the state it was copied in. Gone is told
    // apart from Changed: a copy whose source has gone may be the only one
    // left, and is kept.
    enum class Look { Same, Changed, Gone };

    // `path` (links followed; for entryLook, the entry itself) against
    // `expected`: Gone when nothing stands under that name, Changed when it
    // is another file, or changed, or cannot be looked at.
    static Look look(const QByteArray& path, const State& expected);
    static Look entryLook(const QByteArray& path, const State& expected);

    // Removes the entry `path` only while it is still in the state `made`: a
    // copy that someone has since changed or replaced is left alone. True when
    // the entry is gone on return, having been in that state.
    static bool removeIfUnchanged(const QString& path, const State& made);

    // When the entry `copy` (a link not followed) is a regular file other than
    // the open file `original`, whose state is `originalState`, holding the
    // same bytes, with the same size and last-write time (what a copy that
    // keeps the original's time leaves): the copy's state, taken in the same
    // look as the bytes compared, both files unchanged meanwhile. Nothing
    // otherwise. `original`'s file position is left where it was.
    static std::optional<State> copyOf(const QString& copy, int original,
                                       const State& originalState);
};

#pragma once

#include "FileCheck.h"
#include "RecycleBin.h"
#include "SortLogs.h"

#include <QDate>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SourceHold;

// The files of a file sort, from their copy until their source is in the
// trash: each file is sorted whole or not at all.
//
// - A file that another program is writing is in use and is not copied: the
//   source is held (see SourceHold) from before its copy reads it until it is
//   in the trash, and one that a writer asks for meanwhile stays. A copy
//   stands under its name only once it is whole. A source that changes while
//   it is copied is left alone, and so is its copy's place.
// - A file's log entries are on disk before its source goes to the trash. The
//   entries of the files gathered in a short while are written in one change
//   of each log, so that a sort whose entries land inside a long log's
//   earlier sections does not rewrite that log once per file. Until then a
//   source stays beside its copy.
// - Just before it goes, a source must still be in the state it was copied
//   in. One that changed since, or that the trash refuses, stays where it
//   is: the copy the sort made goes (while it is still the sort's own,
//   unchanged), and the file's log entries are taken back, each key holding
//   again what it held before, unless another writer wrote it since: an
//   entry the sort did not write is never changed. A source that has gone
//   meanwhile keeps its copy, which may be the only one left; the file is not
//   counted as sorted. A held file that another program renamed inside its
//   folder (an editor keeps its last version as "name~") still has a name of
//   its own: it is no gone file but a changed one, and shows no box.
// - The trash takes the entry under the file's name, and a writer may come
//   between the last look and the trash: one that opens the file waits on
//   the lease, one that saves the file anew puts another file under its
//   name. So once in the trash, and before it is let go, what the trash
//   holds where it was placed is looked at: it must be the held file, by its
//   device and inode, with no writer waiting on it. Another file goes
//   straight back under the name, and so does the held file a writer waits
//   for; the file is then treated as one that changed, and a waiting writer
//   is let go only once its copy and entries have gone. What cannot be put
//   back stays in the trash, restorable, beside its copy, and is told. A
//   trash that finds the name gone, or standing for another file, tells
//   nothing.
// - No box is shown while a file is held: a writer would wait on it until
//   the system breaks the lease (45 s). The held files are let go first, and
//   taken again if the sort goes on with them.
// - A log that cannot be written puts the whole batch back: the copies the
//   sort made go, every source stays, and the error goes on to the caller.
//   So does a trash that refuses a source for a reason of its own (see
//   RecycleBin::Refusal), from that source on: it would refuse every file
//   after it, so none is offered to it, and the error is told once. A
//   source refused for its own reason is told in a box of its own, and the
//   sort goes on.
// - A sort cut short at any moment (a crash, a kill, a power cut) leaves at
//   most sources beside whole copies of theirs, with or without their log
//   entries. The next sort takes a copy that is another file holding the
//   source's bytes and last-write time for the work of the sort cut short:
//   it writes the file's entries again, which changes nothing, and sends the
//   source to the trash. Such a copy is never removed, as the sort did not
//   make it.
class CopiedFiles {
public:
    explicit CopiedFiles(const QString& WorkingFolder);

    enum class Copy {
        Copied,  // the copy stands (or an earlier sort's) and waits for the trash
        Changed, // in use, changed while it was copied, or gone: nothing to tell
        Failed,  // no copy: a clash, a missing folder, a refusal
    };

    // A source file held for its copy (see SourceHold) from before its date
    // is read, so that it is dated by the bytes the copy reads. Letting go of
    // it without a copy lets go of the file.
    struct Held {
        QString source;
        std::shared_ptr<SourceHold> hold;
    };

    // Takes hold of the file Source; with QuietMs, one changed less than that
    // many milliseconds ago is in use (see SourceHold::take). The files
    // waiting for the trash are held open: when the system refuses one more,
    // they are written first.
    Held hold(const QString& Source, int QuietMs = 0);

    // True when the file could not be held because another program is
    // writing it: it counts in inUse(), and nothing is made for it.
    bool passOver(const Held& File);

    // The local day on which the held file was last written, in the zone
    // LocalDay last read: the day GetFileDate gives by its path. Nothing
    // unless the file is held.
    static std::optional<QDate> lastWriteDay(const Held& File);

    // Copies the held file into TargetFolder under its name Name, on Day;
    // with Logged its two entries ("_TRACE.LOG", then "_JOURNAL.LOG") will be
    // written before the source goes to the trash. A file that is not held is
    // not copied. A copy that fails may be made again from the same hold.
    Copy copy(const Held& File, const QString& Name, const QString& TargetFolder, bool Logged,
              const QDate& Day);
    // The same, the file Source taken hold of first.
    Copy copy(const QString& Source, const QString& Name, const QString& TargetFolder, bool Logged,
              const QDate& Day) {
        return copy(hold(Source), Name, TargetFolder, Logged, Day);
    }

    // Writes what waits once it has gathered for a while, or as many files as
    // the pass may hold open at once (counted as it starts, from the limit of
    // open files); at once for the first file, so that a log that cannot be
    // written stops the sort before a second copy is made, and when no log
    // entry waits. True when it wrote log entries.
    bool writeWhenDue();

    // Writes the waiting entries, then sends the waiting sources to the trash,
    // each checked first. A failed write raises EIniFileException once the
    // batch is put back; a trash that refuses for its own reason raises
    // Exception once the rest of the batch is put back.
    void write();

    // The files whose copy stands in its target and whose source is in the
    // trash.
    int sorted() const { return sorted_; }
    // The files copied that stayed in the end: changed, gone, or refused by the
    // trash.
    int left() const { return left_; }
    // The files passed over because another program was writing them, found
    // in use or changed; each counts as ignored, and a later sort takes it.
    int inUse() const { return inUse_; }

    // Where a sort stands for a file, for tests that break in at that moment:
    // its copy made, its batch's entries written, its source about to be
    // checked for the trash, its source found as copied and about to be
    // handed to the trash.
    enum class Step { Copied, Logged, Trashing, Offered };
    using StepWatch = std::function<void(Step, const QString& Source)>;
    // Returns the previous watch; an empty one watches nothing.
    static StepWatch setStepWatch(StepWatch Watch);

private:
    struct Waiting {
        QString source;
        QString copy;
        // Shared as the list passes from step to step; the last one lets go.
        std::shared_ptr<SourceHold> hold;
        FileCheck::State copyState;
        bool made = false; // by this sort, not by one cut short
        bool logged = false;
        FileLogEntries entries;
    };

    // Where a waiting file stands just before its source goes.
    enum class Look { Same, SourceChanged, SourceGone, CopyChanged };
    static Look look(const Waiting& File);
    // A file not sorted: the copy this sort made goes, unless its source has
    // gone; the source stays, and is let go unless told otherwise.
    void leave(const Waiting& File, Look Why, bool LetGo = true);
    // Once placed in the trash: whether the trash took the held file as it
    // was copied, with no writer waiting on it. Otherwise what the trash took
    // is put straight back in its place (Returned), or could not be
    // (Stranded, with the box's text in *Told); Vanished when nothing stands
    // where it was placed any more (the trash emptied meanwhile).
    enum class Trashed { Taken, Returned, Stranded, Vanished };
    static Trashed afterTrash(const Waiting& File, const RecycleBin::Placed& Placed, QString* Told);
    // The log folder made before the batch's entries are written; a box that
    // tells it cannot be made comes once the batch is let go, which is taken
    // again afterwards.
    static void makeLogFolder(const QString& Folder, const QList<Waiting>& Files);
    void writeLogs(const QList<Waiting>& Files);
    void takeBack(const QList<Waiting>& Files, const QList<bool>& Trashed);

    QString logFolder_;
    QList<Waiting> waiting_;
    QList<std::optional<QString>> traceBefore_;
    QList<std::optional<QString>> journalBefore_;
    QElapsedTimer gathering_;
    // The sources a batch holds at most: as many as the limit of open files
    // leaves room for beside the rest of the pass.
    qsizetype heldAtOnce_ = 1;
    bool written_ = false;
    bool entriesWaiting_ = false;
    int sorted_ = 0;
    int left_ = 0;
    int inUse_ = 0;
};

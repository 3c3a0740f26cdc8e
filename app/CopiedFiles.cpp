#include "CopiedFiles.h"

#include "Exception.h"
#include "FileSystem.h"
#include "FileTransfer.h"
#include "FolderRules.h"
#include "LocalDay.h"
#include "MessageDialog.h"
#include "OpenFiles.h"
#include "RecycleBin.h"
#include "SeamGuard.h"
#include "SortRules.h"
#include "SourceHold.h"
#include "tovu_DIR.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <exception>
#include <utility>

#include <sys/stat.h>

namespace {

// Long enough to gather a few hundred files of a fast sort, short enough
// that a source left beside its copy is never noticed.
constexpr qint64 kGatherMs = 100;
constexpr qsizetype kGatherFiles = 500;
// The descriptors a batch leaves free beside its held sources: the logs' read
// and safe write, a copy's unnamed file and its folder, the trash (the two
// folders of each trash, the last source folders, a record being written) and
// the toolkit (fonts, icons, a box).
constexpr int kSpareFiles = 64;

SeamSlot<CopiedFiles::StepWatch>& stepWatch() {
    static SeamSlot<CopiedFiles::StepWatch> slot;
    return slot;
}

void watchStep(CopiedFiles::Step Step, const QString& Source) {
    if (const auto watch = stepWatch().get())
        (*watch)(Step, Source);
}

} // namespace

CopiedFiles::StepWatch CopiedFiles::setStepWatch(StepWatch Watch) {
    return stepWatch().set(std::move(Watch));
}

CopiedFiles::CopiedFiles(const QString& WorkingFolder) : logFolder_(LogFolderOf(WorkingFolder)) {
    // Counted once: the room the limit leaves now, the limit raised first.
    SourceHold::prepare();
    heldAtOnce_ =
        std::clamp(qsizetype(OpenFiles::room()) - kSpareFiles, qsizetype(1), kGatherFiles);
}

CopiedFiles::Held CopiedFiles::hold(const QString& Source, int QuietMs) {
    const QByteArray source = FileSystem::encode(Source);
    const std::int64_t quiet = std::int64_t(QuietMs) * 1'000'000;
    auto hold = std::make_shared<SourceHold>(SourceHold::take(source, quiet));
    if (hold->taken() == SourceHold::Taken::Failed &&
        (hold->error() == EMFILE || hold->error() == ENFILE) && !waiting_.isEmpty()) {
        write();
        *hold = SourceHold::take(source, quiet);
    }
    return {Source, std::move(hold)};
}

bool CopiedFiles::passOver(const Held& File) {
    if (!File.hold || File.hold->taken() != SourceHold::Taken::InUse)
        return false;
    ++inUse_;
    return true;
}

std::optional<QDate> CopiedFiles::lastWriteDay(const Held& File) {
    if (!File.hold || File.hold->taken() != SourceHold::Taken::Held)
        return std::nullopt;
    return LocalDay::of(File.hold->state().modifiedSeconds);
}

CopiedFiles::Copy CopiedFiles::copy(const Held& File, const QString& Name,
                                    const QString& TargetFolder, bool Logged, const QDate& Day) {
    const QString target = TargetFolder + QLatin1Char('/') + Name;
    if (!File.hold)
        return Copy::Failed;
    SourceHold& hold = *File.hold;
    switch (hold.taken()) {
    case SourceHold::Taken::Held:
        break;
    case SourceHold::Taken::InUse:
        ++inUse_;
        return Copy::Changed;
    case SourceHold::Taken::Gone:
        return Copy::Changed;
    case SourceHold::Taken::Failed:
        return Copy::Failed;
    }
    FileCheck::State made;
    const int error = FileTransfer::copyFileNoReplace(hold, FileSystem::encode(target), {}, &made);
    if (error == FileSystem::SourceChanged) {
        ++inUse_;
        return Copy::Changed;
    }
    // Another file holding the source's bytes and time: the copy of a sort
    // cut short, whose work this one finishes. The name is found taken only
    // once this sort's own copy is made, which then goes without a trace.
    std::optional<FileCheck::State> copyState;
    if (error == 0)
        copyState = made;
    else if (error == EEXIST)
        copyState = FileCheck::copyOf(target, hold.descriptor(), hold.state());
    if (!copyState)
        return Copy::Failed;

    if (waiting_.isEmpty())
        gathering_.start();
    waiting_.append({File.source, target, File.hold, *copyState, error == 0, Logged,
                     FileSortEntries(Name, TargetFolder, Day)});
    entriesWaiting_ = entriesWaiting_ || Logged;
    watchStep(Step::Copied, File.source);
    return Copy::Copied;
}

bool CopiedFiles::writeWhenDue() {
    if (written_ && entriesWaiting_ && gathering_.elapsed() < kGatherMs &&
        waiting_.size() < heldAtOnce_)
        return false;
    const bool entries = entriesWaiting_;
    write();
    return entries;
}

CopiedFiles::Look CopiedFiles::look(const Waiting& File) {
    switch (File.hold->look(FileSystem::encode(File.source))) {
    case FileCheck::Look::Same:
        break;
    case FileCheck::Look::Changed:
        return Look::SourceChanged;
    case FileCheck::Look::Gone:
        // Renamed inside its folder, say: not the only copy left.
        return File.hold->stillNamed() ? Look::SourceChanged : Look::SourceGone;
    }
    return FileCheck::entryStateOf(File.copy) == File.copyState ? Look::Same : Look::CopyChanged;
}

void CopiedFiles::leave(const Waiting& File, Look Why, bool LetGo) {
    // Same: the trash refused it.
    ++left_;
    if (Why == Look::SourceChanged)
        ++inUse_;
    if (LetGo)
        File.hold->release();
    // A copy whose source has gone may be the only one left.
    if (File.made && Why != Look::SourceGone)
        FileCheck::removeIfUnchanged(File.copy, File.copyState);
}

CopiedFiles::Trashed CopiedFiles::afterTrash(const Waiting& File, const RecycleBin::Placed& Placed,
                                             QString* Told) {
    SourceHold& hold = *File.hold;
    struct stat now {};
    const int error = RecycleBin::statOf(Placed, &now);
    if (error == ENOENT)
        return Trashed::Vanished;
    const bool held =
        error == 0 && now.st_dev == hold.status().st_dev && now.st_ino == hold.status().st_ino;
    // The lease is asked last, as close as can be to letting it go. Without
    // one that sees every writer, the held file's bytes are the guard.
    if (held && (hold.leaseSeesEveryWriter() || hold.bytesAsHeld()) && !hold.writerWaiting())
        return Trashed::Taken;
    // Another file saved under the name just before the trash took it, or the
    // held file written since or waited for: back under the name it had.
    const int back = RecycleBin::takeOut(Placed, FileSystem::encode(File.source));
    if (back == 0)
        return Trashed::Returned;
    // Its folder may have gone meanwhile: the item is then still in the trash.
    if (back == ENOENT && RecycleBin::statOf(Placed, &now) == ENOENT)
        return Trashed::Vanished;
    *Told = StrandedInTrashText(File.source, FileSystem::reason(back));
    return Trashed::Stranded;
}

void CopiedFiles::write() {
    written_ = true;
    entriesWaiting_ = false;
    QList<Waiting> files = std::exchange(waiting_, {});
    // A source that changed since its copy is not looked for before the
    // entries are written: the look before its trash finds it, and its
    // entries are taken back.
    try {
        writeLogs(files);
    } catch (...) {
        for (const Waiting& File : std::as_const(files))
            leave(File, look(File));
        throw;
    }
    watchStep(Step::Logged, QString());

    // The trashes and the folders of the batch, opened once.
    RecycleBin bin;
    QList<bool> trashed;
    trashed.reserve(files.size());
    // Put back from the trash: held until their copy and entries have gone.
    QList<const Waiting*> returned;
    QString refused;
    // Told once every file of the batch is let go.
    QStringList boxes;
    for (const Waiting& File : std::as_const(files)) {
        bool gone = false;
        bool letGo = true;
        Look now = Look::Same;
        // A trash that refuses for a reason of its own takes none of the
        // files after this one: they are put back with it, unoffered.
        if (refused.isEmpty()) {
            watchStep(Step::Trashing, File.source);
            now = look(File);
            if (now == Look::Same) {
                watchStep(Step::Offered, File.source);
                RecycleBin::Placed placed;
                QString reason;
                RecycleBin::Refusal refusal = RecycleBin::Refusal::Item;
                const int error =
                    bin.put(FileSystem::encode(File.source), &placed, &reason, &refusal);
                if (error != 0) {
                    // A changed file is no failure, nor one gone or renamed
                    // meanwhile; a file the trash refuses for its own reason
                    // is told in a box of its own.
                    now = look(File);
                    if (now != Look::SourceGone && refusal == RecycleBin::Refusal::Trash)
                        refused = TrashRefusedText(File.source, reason);
                    else if (now == Look::Same && error != ENOENT)
                        boxes << RecycleBin::refusalText(File.source, reason);
                } else {
                    QString told;
                    switch (afterTrash(File, placed, &told)) {
                    case Trashed::Taken:
                        gone = true;
                        break;
                    case Trashed::Returned:
                        now = Look::SourceChanged;
                        letGo = false;
                        break;
                    case Trashed::Stranded:
                        // Its copy stays beside what the trash keeps.
                        now = Look::SourceGone;
                        boxes << told;
                        break;
                    case Trashed::Vanished:
                        now = look(File);
                        break;
                    }
                }
            }
        } else {
            now = look(File);
        }
        if (gone) {
            ++sorted_;
            File.hold->release();
        } else {
            leave(File, now, letGo);
        }
        if (!letGo)
            returned << &File;
        trashed.append(gone);
    }
    std::exception_ptr failed;
    try {
        if (trashed.contains(false))
            takeBack(files, trashed);
    } catch (...) {
        failed = std::current_exception();
    }
    for (const Waiting* File : std::as_const(returned))
        File->hold->release();
    for (const QString& text : std::as_const(boxes))
        MessageDialog::messageDlg(text, mtError, mbOK);
    if (failed)
        std::rethrow_exception(failed);
    if (!refused.isEmpty())
        throw Exception(refused);
}

void CopiedFiles::makeLogFolder(const QString& Folder, const QList<Waiting>& Files) {
    if (FileSystem::makePathNoFollow(FileSystem::encode(Folder)) == 0)
        return;
    for (const Waiting& File : Files)
        File.hold->release();
    CreateDirNoLink(Folder);
    // One changed meanwhile is found so by the look before the trash.
    for (const Waiting& File : Files)
        File.hold->takeAgain(FileSystem::encode(File.source));
}

void CopiedFiles::writeLogs(const QList<Waiting>& Files) {
    QList<IniEntry> trace;
    QList<IniEntry> journal;
    for (const Waiting& File : Files) {
        if (!File.logged)
            continue;
        trace.append(File.entries.trace);
        journal.append(File.entries.journal);
    }
    if (trace.isEmpty())
        return;
    makeLogFolder(logFolder_, Files);
    const QString traceLog = logFolder_ + TraceLogName;
    const QString journalLog = logFolder_ + JournalLogName;
    // What the keys held, for a file whose entries are to be taken back.
    traceBefore_ = ReadSortLog(trace, traceLog);
    journalBefore_ = ReadSortLog(journal, journalLog);
    WriteSortLog(trace, traceLog);
    try {
        WriteSortLog(journal, journalLog);
    } catch (...) {
        try {
            TakeBackSortLog(TakeBackOf(trace, traceBefore_, QList<bool>(trace.size(), false),
                                       ReadSortLog(trace, traceLog)),
                            traceLog);
        } catch (const Exception&) {
            // The journal's error is the one told.
        }
        throw;
    }
}

void CopiedFiles::takeBack(const QList<Waiting>& Files, const QList<bool>& Trashed) {
    QList<IniEntry> trace;
    QList<IniEntry> journal;
    QList<bool> kept;
    for (qsizetype i = 0; i < Files.size(); ++i) {
        if (!Files[i].logged)
            continue;
        trace.append(Files[i].entries.trace);
        journal.append(Files[i].entries.journal);
        kept.append(Trashed[i]);
    }
    if (!kept.contains(false))
        return;
    // Read now: an entry written since by another writer is not this sort's.
    const QString traceLog = logFolder_ + TraceLogName;
    const QString journalLog = logFolder_ + JournalLogName;
    TakeBackSortLog(TakeBackOf(trace, traceBefore_, kept, ReadSortLog(trace, traceLog)), traceLog);
    TakeBackSortLog(TakeBackOf(journal, journalBefore_, kept, ReadSortLog(journal, journalLog)),
                    journalLog);
}

/*
 * Gathers the folder sort's trace and journal entries and writes them as one change of each log.
 * add appends one entry to each list and starts the gathering timer with the first entry.
 * writeWhenDue writes at once until a first write has happened. After that, it waits until 100 ms
 * have passed or 500 entries are waiting.
 */
#include "FolderLogBatch.h"

#include "FolderRules.h"
#include "SortLogs.h"
#include "UserLocale.h"
#include "tovu_DIR.h"

namespace {

// As the file sort gathers its entries.
constexpr qint64 kGatherMs = 100;
constexpr qsizetype kGatherEntries = 500;

} // namespace

FolderLogBatch::FolderLogBatch(const QString& WorkingFolder)
    : logFolder_(LogFolderOf(WorkingFolder)) {}

void FolderLogBatch::add(const QString& Name, const QString& TargetFolder, const QDate& Day) {
    // The date texts are only made again when the day changes, so a run of entries on the same day
    // reuses them.
    if (Day != day_) {
        const QLocale locale = UserLocale::current();
        day_ = Day;
        shortDate_ = ShortDate(Day, locale);
        journalDate_ = JournalDate(Day, locale);
    }
    if (trace_.isEmpty())
        gathering_.start();
    const QString place = TargetLastPart(TargetFolder);
    trace_.append({TraceSection(Name), place, shortDate_});
    journal_.append({journalDate_, Name, place});
}

bool FolderLogBatch::writeWhenDue() {
    if (trace_.isEmpty() ||
        (written_ && gathering_.elapsed() < kGatherMs && trace_.size() < kGatherEntries))
        return false;
    write();
    return true;
}

void FolderLogBatch::write() {
    if (trace_.isEmpty())
        return;
    written_ = true;
    // The lists are emptied before writing, so if a write fails, its batch is dropped and not
    // tried again.
    const QList<IniEntry> trace = std::exchange(trace_, {});
    const QList<IniEntry> journal = std::exchange(journal_, {});
    CreateDirNoLink(logFolder_);
    WriteSortLog(trace, logFolder_ + FolderTraceLogName);
    WriteSortLog(journal, logFolder_ + FolderJournalLogName);
}

#include "CopiedFiles.h"

#include "FolderRules.h"
#include "SortLogs.h"
#include "SortRules.h"
#include "UserLocale.h"
#include "tovu_DIR.h"
#include "tovu_WIN.h"

#include <QLocale>

namespace {

// Long enough to gather a few hundred files of a fast sort, short enough
// that a source left beside its copy is never noticed.
constexpr qint64 kGatherMs = 100;
constexpr qsizetype kGatherFiles = 500;

} // namespace

CopiedFiles::CopiedFiles(const QString& WorkingFolder) : logFolder_(LogFolderOf(WorkingFolder)) {}

void CopiedFiles::add(const QString& Source, const QString& Name, const QString& TargetFolder,
                      bool Logged, const QDate& Day) {
    if (sources_.isEmpty())
        waiting_.start();
    sources_.append(Source);
    if (!Logged)
        return;
    const QLocale locale = UserLocale::current();
    trace_.append({TraceSection(Name), ShortDate(Day, locale), TargetFolder});
    journal_.append({JournalDate(Day, locale), Name, JournalValue(Name)});
}

void CopiedFiles::writeWhenDue() {
    if (!written_ || trace_.isEmpty() || waiting_.elapsed() >= kGatherMs ||
        sources_.size() >= kGatherFiles)
        write();
}

void CopiedFiles::write() {
    written_ = true;
    if (!trace_.isEmpty()) {
        CreateDir(logFolder_);
        // Handed to the system before the sources go to the trash: the logs
        // are written once per batch of files.
        WriteSortLog(trace_, logFolder_ + TraceLogName);
        trace_.clear();
        WriteSortLog(journal_, logFolder_ + JournalLogName);
        journal_.clear();
    }
    const QStringList sources = std::exchange(sources_, {});
    for (const QString& source : sources)
        SendToRecycleBin(source);
}

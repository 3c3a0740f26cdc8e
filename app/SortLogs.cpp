#include "SortLogs.h"

#include "FolderRules.h"
#include "SortRules.h"
#include "UserLocale.h"
#include "tovu_DIR.h"
#include "tovu_ini.h"

void WriteSortLog(const QList<IniEntry>& Entries, const QString& LogFile) {
    WriteIniEntries(Entries, LogFile, IniDurability::Written);
}

void LogSortedFolder(const QString& WorkingFolder, const QString& Name, const QString& TargetFolder,
                     const QDate& Day) {
    const QString logFolder = LogFolderOf(WorkingFolder);
    CreateDir(logFolder);
    const QLocale locale = UserLocale::current();
    const QString place = TargetLastPart(TargetFolder);
    WriteSortLog({{TraceSection(Name), place, ShortDate(Day, locale)}},
                 logFolder + FolderTraceLogName);
    WriteSortLog({{JournalDate(Day, locale), Name, place}}, logFolder + FolderJournalLogName);
}

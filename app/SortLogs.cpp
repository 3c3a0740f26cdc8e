#include "SortLogs.h"

#include "FolderRules.h"
#include "SortRules.h"
#include "tovu_DIR.h"
#include "tovu_ini.h"

#include <QDate>
#include <QLocale>

namespace {

// Every log entry goes through here, so that how far each write is carried
// to the disk is decided in one place: handed to the system before a sorted
// file's source goes to the trash, without waiting on the device for each item.
void writeLogEntry(const QString& Section, const QString& Key, const QString& Value,
                   const QString& LogFile) {
    WriteIniString(Section, Key, Value, LogFile, IniDurability::Written);
}

} // namespace

void LogSortedFile(const QString& WorkingFolder, const QString& Name, const QString& TargetFolder) {
    const QString logFolder = LogFolderOf(WorkingFolder);
    CreateDir(logFolder);
    const QLocale locale = QLocale::system();
    const QDate today = QDate::currentDate();
    writeLogEntry(TraceSection(Name), ShortDate(today, locale), TargetFolder,
                  logFolder + TraceLogName);
    writeLogEntry(JournalDate(today, locale), Name, JournalValue(Name), logFolder + JournalLogName);
}

void LogSortedFolder(const QString& WorkingFolder, const QString& Name,
                     const QString& TargetFolder) {
    const QString logFolder = LogFolderOf(WorkingFolder);
    CreateDir(logFolder);
    const QLocale locale = QLocale::system();
    const QDate today = QDate::currentDate();
    const QString place = TargetLastPart(TargetFolder);
    writeLogEntry(TraceSection(Name), place, ShortDate(today, locale),
                  logFolder + FolderTraceLogName);
    writeLogEntry(JournalDate(today, locale), Name, place, logFolder + FolderJournalLogName);
}

#pragma once

#include "IniProfile.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

// The sort logs ("mouchards"), in the log folder of the working folder.
//
// Every entry of either sort is written through WriteSortLog, a batch at a
// time: handed to the system before the step it must precede (a sorted file's
// source to the trash; for the folder sort, anything the walk tells and its
// end), without waiting on the device for each one. A write that fails raises
// EIniFileException and the sort ends there.
//
// The log folder lies in the working folder, which others may write to, so a
// link planted there could lead to any file or folder of the user's: neither
// a log nor the log folder is ever gone through as a link (LogLinks), and the
// log folder is made with CreateDirNoLink. A log that could only be written
// through a link is not written: its write fails as any failed write does.

// --- Names and cells --------------------------------------------------------

// The links the logs are written through: none at a log's name, none at the
// log folder's.
inline constexpr LinkRule LogLinks = LinkRule::NotAtFileNorFolder;

extern const QString TraceLogName;         // "_TRACE.LOG"
extern const QString JournalLogName;       // "_JOURNAL.LOG"
extern const QString FolderTraceLogName;   // "DOSSIERS_TRACE.LOG"
extern const QString FolderJournalLogName; // "DOSSIERS_JOUR.LOG"

// The trace's section for an item named Name: the name less its extension.
QString TraceSection(const QString& Name);
// The journal's value for Name: its extension, dot included, or nothing.
QString JournalValue(const QString& Name);
// The last name of a target folder: the letter, the year, the month or the
// day that ends it (the folder logs' key and value).
QString TargetLastPart(const QString& TargetFolder);

// The locale's date separator, as its short date format shows it.
QString DateSeparator(const QLocale& Locale);
// Date in the locale's short format (the trace's key).
QString ShortDate(const QDate& Date, const QLocale& Locale);
// Date as "dd/mm/yyyy (dddd)": two-digit day and month and four-digit year
// joined by the locale's separator, then the weekday's full name (the
// journal's section).
QString JournalDate(const QDate& Date, const QLocale& Locale);

// --- Writing -------------------------------------------------------------------

// Entries, in their order, into the log file LogFile, in one change of it.
void WriteSortLog(const QList<IniEntry>& Entries, const QString& LogFile);

// The two entries of a file Name copied into TargetFolder on Day: the trace's,
// which tells on which day it went where, and the journal's, which tells what
// was sorted that day.
struct FileLogEntries {
    IniEntry trace;
    IniEntry journal;
};
FileLogEntries FileSortEntries(const QString& Name, const QString& TargetFolder, const QDate& Day);

// What a log must be told so that it holds only the entries that stand for
// work done, once some entries already written must be taken back.
struct LogTakeBack {
    QList<IniEntry> restore; // keys given back an earlier value
    QList<IniEntry> erase;   // keys that held nothing before
};

// Written went into a log in its order, over keys that held Before (nothing:
// no such key); only the entries marked Kept stand. For each key that an entry
// not kept wrote: the value of the last kept entry of that key, else the value
// the key held before, else no key at all. A key is changed only while it
// still holds, by Now (what each entry's key holds at the take-back), the
// value the last entry of Written gave it: another writer's entry since is
// left as it stands. Keys are told apart as the log tells them, without
// regard to letter case.
LogTakeBack TakeBackOf(const QList<IniEntry>& Written, const QList<std::optional<QString>>& Before,
                       const QList<bool>& Kept, const QList<std::optional<QString>>& Now);

// The values each entry's key holds now in LogFile (see IniProfile).
QList<std::optional<QString>> ReadSortLog(const QList<IniEntry>& Keys, const QString& LogFile);

// Puts a take-back into LogFile; a failure raises EIniFileException.
void TakeBackSortLog(const LogTakeBack& TakeBack, const QString& LogFile);

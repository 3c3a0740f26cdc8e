#pragma once

#include "IniProfile.h"

#include <QDate>
#include <QList>
#include <QString>

// The sort logs ("mouchards"), in the log folder of the working folder.
//
// Every entry of either sort is written through WriteSortLog: handed to the
// system before the sort goes on (a sorted file's source to the trash, the
// next sub-folder), without waiting on the device for each one. A write that
// fails raises EIniFileException and the sort ends there.

// Entries, in their order, into the log file LogFile, in one change of it.
void WriteSortLog(const QList<IniEntry>& Entries, const QString& LogFile);

// The two entries of a sub-folder Name whose move into TargetFolder was
// attempted on Day, whatever came of it: "DOSSIERS_TRACE.LOG" tells on which
// day it was sent to each target, "DOSSIERS_JOUR.LOG" what was sent where
// that day. The log folder is made when missing.
void LogSortedFolder(const QString& WorkingFolder, const QString& Name, const QString& TargetFolder,
                     const QDate& Day);

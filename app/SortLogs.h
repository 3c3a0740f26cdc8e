#pragma once

#include <QString>

// The sort logs ("mouchards"): the two entries each sort writes for an item it
// handled, in the log folder of the working folder, which is made when
// missing. Both entries of an item carry one date, today's.
//
// Every entry is one keyed write, handed to the system before the sort goes
// on, without waiting on the device for each item. A write that fails raises
// EIniFileException and the sort ends there.

// A file copied into TargetFolder: "_TRACE.LOG" tells where it went today,
// "_JOURNAL.LOG" what was sorted today.
void LogSortedFile(const QString& WorkingFolder, const QString& Name, const QString& TargetFolder);

// A sub-folder whose move into TargetFolder was attempted, whatever came of
// it: "DOSSIERS_TRACE.LOG" tells on which day it was sent to each target,
// "DOSSIERS_JOUR.LOG" what was sent where today.
void LogSortedFolder(const QString& WorkingFolder, const QString& Name,
                     const QString& TargetFolder);

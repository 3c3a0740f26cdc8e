#pragma once

#include "IniProfile.h"

#include <QDate>
#include <QElapsedTimer>
#include <QList>
#include <QString>

// The folder sort's log entries ("DOSSIERS_TRACE.LOG", then
// "DOSSIERS_JOUR.LOG"), gathered and written a batch at a time, in one change
// of each log.
//
// An entry tells of a move attempted: the folder already stands where the
// move left it, so an entry that waits a short while loses nothing. The
// walk writes what waits before it tells anything, a stop, a warning, the
// summary, and before it returns. The first entry is written at once, so that
// a log that cannot be written ends the sort before a second folder moves.
class FolderLogBatch {
public:
    explicit FolderLogBatch(const QString& WorkingFolder);

    // The two entries of the sub-folder Name whose move into TargetFolder was
    // attempted on Day, whatever came of it.
    void add(const QString& Name, const QString& TargetFolder, const QDate& Day);

    // Writes what waits once it has gathered for a while, and the first entry
    // at once. True when it wrote.
    bool writeWhenDue();

    // Writes what waits; the log folder is made when missing. A failed write
    // raises EIniFileException.
    void write();

private:
    QString logFolder_;
    QList<IniEntry> trace_;
    QList<IniEntry> journal_;
    QElapsedTimer gathering_;
    bool written_ = false;
    // The texts of the day of the last entry, made once for all its entries.
    QDate day_;
    QString shortDate_;
    QString journalDate_;
};

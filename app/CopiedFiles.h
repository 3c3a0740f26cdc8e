#pragma once

#include <QDate>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include "tovu_ini.h"

// The files of a file sort whose copy already stands in its target folder,
// waiting for their log entries and for the trash.
//
// For each file the order is kept: its log entries are on disk before its
// source goes to the trash. But the entries of the files gathered in a short
// while are written in one change of each log, so that a sort whose entries
// land inside a long log's earlier sections does not rewrite that log once
// per file. Until then a source stays beside its copy, so nothing is lost
// whatever happens in between.
class CopiedFiles {
public:
    explicit CopiedFiles(const QString& WorkingFolder);

    // The file Name, copied from Source into TargetFolder on Day; with Logged
    // its two entries ("_TRACE.LOG", then "_JOURNAL.LOG") are written first.
    void add(const QString& Source, const QString& Name, const QString& TargetFolder, bool Logged,
             const QDate& Day);

    // Writes what waits once it has gathered for a while; at once for the
    // first file, so that a log that cannot be written stops the sort before a
    // second copy is made, and when no log entry waits.
    void writeWhenDue();

    // Writes the waiting entries, then sends the waiting sources to the trash.
    // A failed write raises EIniFileException and leaves the sources where
    // they are, beside their copies.
    void write();

private:
    QString logFolder_;
    QList<IniEntry> trace_;
    QList<IniEntry> journal_;
    QStringList sources_;
    QElapsedTimer waiting_;
    bool written_ = false;
};

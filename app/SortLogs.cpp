/*
 * Builds the cells and entries of the sort logs and writes, reads and takes them back through the
 * INI layer under the LogLinks rule. FileSortEntries turns one sorted file into a trace entry and
 * a journal entry, and WriteSortLog writes such entries in batches. ReadSortLog gives what given
 * keys hold in a log: the Before and Now lists that TakeBackOf weighs to decide what to restore or
 * erase, which TakeBackSortLog then writes.
 */
#include "SortLogs.h"

#include "Exception.h"
#include "FolderRules.h"
#include "PathText.h"
#include "UserLocale.h"
#include "tovu_DIR.h"
#include "tovu_ini.h"

#include <QHash>

namespace {

// Both parts are case-folded so that keys differing only in letter case share one hash slot; the
// NUL between them keeps section "ab" with key "c" apart from section "a" with key "bc".
QString keyOf(const IniEntry& Entry) {
    return Entry.section.toCaseFolded() + QChar(u'\0') + Entry.key.toCaseFolded();
}

} // namespace

const QString TraceLogName = QStringLiteral("_TRACE.LOG");
const QString JournalLogName = QStringLiteral("_JOURNAL.LOG");
const QString FolderTraceLogName = QStringLiteral("DOSSIERS_TRACE.LOG");
const QString FolderJournalLogName = QStringLiteral("DOSSIERS_JOUR.LOG");

QString TraceSection(const QString& Name) {
    return PathText::withoutExtension(Name);
}

QString JournalValue(const QString& Name) {
    return PathText::extension(Name);
}

QString TargetLastPart(const QString& TargetFolder) {
    return PathText::lastElement(TargetFolder);
}

QString DateSeparator(const QLocale& Locale) {
    // The first mark between the fields of the short format: "dd/MM/yyyy"
    // gives "/", "dd.MM.yy" and "yyyy. M. d." give ".".
    const QString format = Locale.dateFormat(QLocale::ShortFormat);
    // An apostrophe opens or closes quoted literal text in a Qt format, and marks inside it are
    // not separators.
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace())
            return QString(c);
    }
    return QStringLiteral("/");
}

QString ShortDate(const QDate& Date, const QLocale& Locale) {
    return Locale.toString(Date, QLocale::ShortFormat);
}

QString JournalDate(const QDate& Date, const QLocale& Locale) {
    const QString separator = DateSeparator(Locale);
    // Day and month are padded to two digits and the year to four, whatever the short format does:
    // day 5, month 3, year 987 with "." give "05.03.0987", then the locale's full weekday name in
    // parentheses.
    return QStringLiteral("%1").arg(Date.day(), 2, 10, QLatin1Char('0')) + separator +
           QStringLiteral("%1").arg(Date.month(), 2, 10, QLatin1Char('0')) + separator +
           QStringLiteral("%1").arg(Date.year(), 4, 10, QLatin1Char('0')) + QStringLiteral(" (") +
           Locale.dayName(Date.dayOfWeek(), QLocale::LongFormat) + QLatin1Char(')');
}

void WriteSortLog(const QList<IniEntry>& Entries, const QString& LogFile) {
    WriteIniEntries(Entries, LogFile, IniDurability::Written, LogLinks);
}

FileLogEntries FileSortEntries(const QString& Name, const QString& TargetFolder, const QDate& Day) {
    // Every file of a sort has the same day: its two texts are made once and
    // shared by all its entries.
    struct DayTexts {
        QDate day;
        QLocale locale;
        QString shortDate;
        QString journalDate;
    };
    // Kept per thread and rebuilt only when the day or the user's locale differs from the previous
    // call.
    thread_local DayTexts texts;
    const QLocale locale = UserLocale::current();
    if (Day != texts.day || locale != texts.locale)
        texts = {Day, locale, ShortDate(Day, locale), JournalDate(Day, locale)};
    return {{TraceSection(Name), texts.shortDate, TargetFolder},
            {texts.journalDate, Name, JournalValue(Name)}};
}

LogTakeBack TakeBackOf(const QList<IniEntry>& Written, const QList<std::optional<QString>>& Before,
                       const QList<bool>& Kept, const QList<std::optional<QString>>& Now) {
    // Per key: the entry that first wrote it (its value before), and the last
    // kept entry, if any.
    struct Fate {
        qsizetype first = -1;
        qsizetype last = -1;
        qsizetype lastKept = -1;
        bool takenBack = false;
    };
    QHash<QString, Fate> fates;
    QStringList order;
    // One pass records, per key in first-write order, its first and last writing entries, its last
    // kept one, and whether any of its entries was not kept; an index past the end of Kept counts
    // as not kept.
    for (qsizetype i = 0; i < Written.size(); ++i) {
        const QString key = keyOf(Written[i]);
        auto it = fates.find(key);
        if (it == fates.end()) {
            it = fates.insert(key, Fate{i});
            order.append(key);
        }
        it->last = i;
        if (Kept.value(i))
            it->lastKept = i;
        else
            it->takenBack = true;
    }
    LogTakeBack result;
    for (const QString& key : std::as_const(order)) {
        const Fate& fate = fates[key];
        // A key no dropped entry wrote is left alone, and so is one whose current value is not the
        // one its last entry wrote, including a key now missing.
        if (!fate.takenBack || Now.value(fate.last) != Written[fate.last].value)
            continue;
        if (fate.lastKept >= 0) {
            result.restore.append(Written[fate.lastKept]);
            continue;
        }
        // With nothing kept, the key goes back to its value before the first write. Example: A=1
        // then A=2, neither kept, A held "0" before: A is restored to "0"; had A been absent it is
        // erased; had A=1 been kept, A=1 is written back.
        IniEntry entry = Written[fate.first];
        const std::optional<QString> before = Before.value(fate.first);
        if (before) {
            entry.value = *before;
            result.restore.append(entry);
        } else {
            result.erase.append(entry);
        }
    }
    return result;
}

QList<std::optional<QString>> ReadSortLog(const QList<IniEntry>& Keys, const QString& LogFile) {
    return IniProfile::readStrings(LogFile, Keys, LogLinks);
}

void TakeBackSortLog(const LogTakeBack& TakeBack, const QString& LogFile) {
    // Restores go in before erasures; a failed restore raises, so nothing is erased then.
    if (!TakeBack.restore.isEmpty())
        WriteSortLog(TakeBack.restore, LogFile);
    QString reason;
    if (!TakeBack.erase.isEmpty() && !IniProfile::eraseStrings(LogFile, TakeBack.erase, &reason,
                                                               IniDurability::Written, LogLinks))
        throw EIniFileException::writeFailed(LogFile, reason);
}

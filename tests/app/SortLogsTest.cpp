/*
 * Checks the pure helpers behind the sort's logs by running tables of cases through each one and
 * naming the case on failure. TakeBackOf decides, for each written ini entry, whether a take-back
 * restores an earlier value, erases the key or leaves it alone. The other helpers split a name
 * into its trace section and journal value, give the folder-log names and the target's last path
 * part, and format dates for a locale.
 */
#include "SortLogs.h"

#include "QtPrinters.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

namespace {

// Flattens entries to "section|key|value" strings in their given order, so a failed comparison
// prints readable rows and the order of restore and erase is checked too.
QStringList texts(const QList<IniEntry>& entries) {
    QStringList out;
    for (const IniEntry& e : entries)
        out << e.section + "|" + e.key + "|" + e.value;
    return out;
}

// The cases show the rule. A dropped entry whose key held nothing before is erased, and one whose
// key held a value gets that value back. A key still holding a kept entry's value, with section
// and key compared without case, is left alone. A key another writer has changed or erased since
// is not touched. For example, a|d|T1 is kept and A|d|T2 is dropped, both keys were empty before,
// and the key now holds T2: the key is restored to the kept T1, under the kept entry's spelling
// a|d.
TEST(SortLogsTest, ATakeBackGivesEachKeyWhatTheKeptEntriesLeaveIt) {
    struct Case {
        const char* what;
        QList<IniEntry> written;
        QList<std::optional<QString>> before;
        QList<bool> kept;
        QStringList restore;
        QStringList erase;
        // What each entry's key holds at the take-back; unless given, what
        // the last written entry of that key left in it.
        std::optional<QList<std::optional<QString>>> now = std::nullopt;
    };
    const Case cases[] = {
        {"all kept: nothing to do",
         {{"a", "d", "T1"}, {"b", "d", "T2"}},
         {std::nullopt, "x"},
         {true, true},
         {},
         {}},
        {"a key that held nothing goes",
         {{"a", "d", "T1"}, {"b", "d", "T2"}},
         {std::nullopt, std::nullopt},
         {true, false},
         {},
         {"b|d|T2"}},
        {"a key gets back the value it held", {{"b", "d", "T2"}}, {"T0"}, {false}, {"b|d|T0"}, {}},
        {"a later kept entry of the key, case aside, keeps its value",
         {{"a", "d", "T1"}, {"A", "D", "T2"}},
         {"T0", "T0"},
         {false, true},
         {"A|D|T2"},
         {}},
        {"an earlier kept entry of the key gets its value back",
         {{"a", "d", "T1"}, {"A", "d", "T2"}},
         {std::nullopt, std::nullopt},
         {true, false},
         {"a|d|T1"},
         {}},
        {"keys apart stay apart",
         {{"a", "d1", "T1"}, {"a", "d2", "T2"}},
         {"T0", std::nullopt},
         {false, false},
         {"a|d1|T0"},
         {"a|d2|T2"}},
        {"a key another writer wrote since keeps its entry",
         {{"a", "d", "T1"}, {"b", "d", "T2"}},
         {std::nullopt, "T0"},
         {false, false},
         {},
         {},
         QList<std::optional<QString>>{"X1", "X2"}},
        {"a key another writer erased since stays erased",
         {{"b", "d", "T2"}},
         {"T0"},
         {false},
         {},
         {},
         QList<std::optional<QString>>{std::nullopt}},
        {"a key another writer gave a kept entry's value is left alone",
         {{"a", "d", "T1"}, {"A", "d", "T2"}},
         {std::nullopt, std::nullopt},
         {true, false},
         {},
         {},
         QList<std::optional<QString>>{"T1", "T1"}},
        {"only the keys still as written are changed",
         {{"a", "d", "T1"}, {"b", "d", "T2"}},
         {std::nullopt, std::nullopt},
         {false, false},
         {},
         {"b|d|T2"},
         QList<std::optional<QString>>{"X1", "T2"}},
    };
    // Builds the default "now" for each entry: the value of the last entry in the written list
    // with the same section and key, ignoring case. In the fourth case, a|d|T1 and A|D|T2 both get
    // T2.
    for (const Case& c : cases) {
        QList<std::optional<QString>> now;
        for (const IniEntry& entry : c.written) {
            std::optional<QString> value;
            for (const IniEntry& later : c.written) {
                if (later.section.compare(entry.section, Qt::CaseInsensitive) == 0 &&
                    later.key.compare(entry.key, Qt::CaseInsensitive) == 0)
                    value = later.value;
            }
            now << value;
        }
        // A case's own "now" replaces the computed one only when it is given, which is how another
        // writer's change is simulated.
        const LogTakeBack takeBack = TakeBackOf(c.written, c.before, c.kept, c.now.value_or(now));
        EXPECT_EQ(texts(takeBack.restore), c.restore) << c.what;
        EXPECT_EQ(texts(takeBack.erase), c.erase) << c.what;
    }
}

// The section is the name up to its last dot and the value runs from that dot on, so "a.tar.gz"
// splits into "a.tar" and ".gz". A name whose only dot is the first character, such as ".profile",
// or a name with no dot keeps the whole name as the section and an empty value.
TEST(SortLogsTest, LogCellsOfANameFollowTheExtensionRule) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"a.tar.gz", "a.tar", ".gz"}, {"Photos 2021.old", "Photos 2021", ".old"},
        {".profile", ".profile", ""}, {"notes", "notes", ""},
        {"A.doc", "A", ".doc"},
    };
    for (const auto& [name, section, value] : cases) {
        EXPECT_EQ(TraceSection(QString::fromUtf8(name)), QString::fromUtf8(section)) << name;
        EXPECT_EQ(JournalValue(QString::fromUtf8(name)), QString::fromUtf8(value)) << name;
    }
}

// TargetLastPart returns the text after the last slash, with no path resolution, so a trailing "."
// stays ".".
TEST(SortLogsTest, FolderLogsTakeTheTargetsLastName) {
    EXPECT_EQ(FolderTraceLogName, "DOSSIERS_TRACE.LOG");
    EXPECT_EQ(FolderJournalLogName, "DOSSIERS_JOUR.LOG");
    EXPECT_EQ(TargetLastPart("/srv/Photos/2024/03"), "03");
    EXPECT_EQ(TargetLastPart("/srv/Photos/P"), "P");
    EXPECT_EQ(TargetLastPart("/srv/Photos/."), ".");
}

// ShortDate follows each locale's own short format, so both the field order and the year width
// change. JournalDate always writes day, month and a four-digit year, zero-padded, with the
// weekday in the locale's language in brackets; only the separator differs between locales.
TEST(SortLogsTest, LogDatesFollowTheLocale) {
    struct Case {
        QLocale locale;
        const char* shortDate;
        const char* journal;
    };
    const QDate march7(2024, 3, 7);
    const Case cases[] = {
        {QLocale(QLocale::French, QLocale::France), "07/03/2024", "07/03/2024 (jeudi)"},
        {QLocale(QLocale::French, QLocale::Switzerland), "07.03.24", "07.03.2024 (jeudi)"},
        {QLocale(QLocale::German, QLocale::Germany), "07.03.24", "07.03.2024 (Donnerstag)"},
        {QLocale(QLocale::Dutch, QLocale::Netherlands), "07-03-2024", "07-03-2024 (donderdag)"},
        {QLocale(QLocale::Korean), "24. 3. 7.", "07.03.2024 (목요일)"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "3/7/24", "07/03/2024 (Thursday)"},
        {QLocale::c(), "7 Mar 2024", "07/03/2024 (Thursday)"},
    };
    for (const Case& c : cases) {
        const std::string name = c.locale.name().toStdString();
        EXPECT_EQ(ShortDate(march7, c.locale), QString::fromUtf8(c.shortDate)) << name;
        EXPECT_EQ(JournalDate(march7, c.locale), QString::fromUtf8(c.journal)) << name;
    }
    // A single-digit day and month confirm the zero padding: 9 January gives "09/01".
    EXPECT_EQ(JournalDate(QDate(2024, 1, 9), QLocale(QLocale::French, QLocale::France)),
              "09/01/2024 (mardi)");
}

} // namespace

#include "SortLogs.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace {

QStringList texts(const QList<IniEntry>& entries) {
    QStringList out;
    for (const IniEntry& e : entries)
        out << e.section + "|" + e.key + "|" + e.value;
    return out;
}

TEST(SortLogsTest, ATakeBackGivesEachKeyWhatTheKeptEntriesLeaveIt) {
    struct Case {
        const char* what;
        QList<IniEntry> written;
        QList<std::optional<QString>> before;
        QList<bool> kept;
        QStringList restore;
        QStringList erase;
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
    };
    for (const Case& c : cases) {
        const LogTakeBack takeBack = TakeBackOf(c.written, c.before, c.kept);
        EXPECT_EQ(texts(takeBack.restore), c.restore) << c.what;
        EXPECT_EQ(texts(takeBack.erase), c.erase) << c.what;
    }
}

} // namespace

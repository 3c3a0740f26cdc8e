/*
 * Checks IniProfile, which reads and writes keys in INI files. It covers where an entry lands,
 * name matching that ignores letter case, CR LF on every written line, keeping the file's byte
 * order mark and encoding, appending when only lines at the end are added and replacing the file
 * otherwise, and seeing changes made by others. It also checks that a failed write leaves the old
 * file whole, that any text is stored reversibly in an escaped stored form, and that nothing but a
 * regular file within the size limit is read or written. Files are built and inspected with the
 * TextFiles helpers, while FileSizeLimit, MemoryLimit and Unprivileged bring about the failures.
 * Several tests run the same writes in different ways and compare the bytes, because IniProfile
 * keeps a copy of the file between calls.
 */
#include "IniProfile.h"

#include "FileSizeLimit.h"
#include "FileSystem.h"
#include "MemoryLimit.h"
#include "NotAFile.h"
#include "PipeWatchdog.h"
#include "TextFiles.h"
#include "Unprivileged.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace textfiles;

namespace {

class IniProfileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString file(const QString& name = "test.ini") const { return tmp.path() + "/" + name; }

    // Runs Body(path, bytesOf) once for each encoding a file may have, with a
    // file of its own and the bytes a text takes in it, its mark first.
    template <typename Body> void inEveryEncoding(Body body) const {
        // Each encoding gets a file of its own, named after it; `bytesOf` prefixes the encoding's
        // mark, possibly empty, to the encoded text, so the expected bytes are built as the file
        // should hold them.
        for (const textfiles::Encoding& c : textfiles::kEncodings) {
            SCOPED_TRACE(c.name);
            QStringEncoder encode(c.encoding);
            const auto bytesOf = [&](const QString& text) {
                return c.mark + QByteArray(encode.encode(text));
            };
            body(file(c.name), bytesOf);
        }
    }

    QTemporaryDir tmp;
};

struct PlacementCase {
    const char* what;
    QByteArray before; // null: no file
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;
};

TEST_F(IniProfileTest, PlacesWritesByTheProfileRules) {
    // Each case starts from `before`, writes one key and compares every byte. For example, the
    // third puts "z=3" right after "x=1" in [A], ahead of the blank line that precedes [B].
    const PlacementCase cases[] = {
        {"existing key replaced in place, case aside, key spelling kept",
         "[Opts]\r\nA=1\r\nB=2\r\nC=3\r\n", "OPTS", "b", "9", "[Opts]\r\nA=1\r\nB=9\r\nC=3\r\n"},
        {"accented names match in any case", "[Été]\r\nclé=1\r\n", "ÉTÉ", "CLÉ", "2",
         "[Été]\r\nclé=2\r\n"},
        {"new key after the last line of an earlier section, before its blank lines",
         "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "a", "z", "3",
         "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        {"new key at the end of the last section", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "B", "z", "3",
         "[A]\r\nx=1\r\n[B]\r\ny=2\r\nz=3\r\n"},
        {"new section at the end, after a last line without a break", "[A]\r\nx=1", "B", "y", "2",
         "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        {"keys before the first section are never matched", "x=1\r\n[A]\r\n", "A", "x", "2",
         "x=1\r\n[A]\r\nx=2\r\n"},
        {"comments and odd lines kept and never matched",
         "; note\r\n[A]\r\njunk line\r\n;x=9\r\n  x = 1 \r\n", "A", "x", "2",
         "; note\r\n[A]\r\njunk line\r\n;x=9\r\nx=2\r\n"},
        {"blanks around a section name", "  [ A ]  \r\nx=1\r\n", "a", "x", "2",
         "  [ A ]  \r\nx=2\r\n"},
        {"a rewrite ends every line with CR LF", "[A]\nx=1\n[B]\ry=1\n", "A", "x", "5",
         "[A]\r\nx=5\r\n[B]\r\ny=1\r\n"},
        {"an empty value is a value", "[A]\r\nx=1\r\n", "A", "x", "", "[A]\r\nx=\r\n"},
        {"the first of two equal sections wins", "[A]\r\nx=1\r\n[B]\r\n[a]\r\nx=2\r\n", "A", "x",
         "9", "[A]\r\nx=9\r\n[B]\r\n[a]\r\nx=2\r\n"},
        {"a missing file is created", QByteArray(), "A", "x", "1", "[A]\r\nx=1\r\n"},
        {"an empty file", "", "A", "x", "1", "[A]\r\nx=1\r\n"},
        {"quotes are part of a value", "[A]\r\n", "A", "q", "\"a b\"", "[A]\r\nq=\"a b\"\r\n"},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The first 20 characters of each description differ, so every case writes to a file of
        // its own.
        const QString path = file(QString::fromUtf8(c.what).left(20));
        // A null `before` leaves no file at all, while an empty one writes an empty file; the
        // "missing" and "empty" cases depend on that difference.
        if (!c.before.isNull()) {
            ASSERT_TRUE(writeBytes(path, c.before));
        }
        QString error;
        ASSERT_TRUE(IniProfile::writeString(path, QString::fromUtf8(c.section),
                                            QString::fromUtf8(c.key), QString::fromUtf8(c.value),
                                            &error))
            << error.toStdString();
        EXPECT_EQ(readBytes(path), c.after);
    }
}

TEST_F(IniProfileTest, ReadsByTheSameRules) {
    // "k" comes before any section, ";hidden" is a comment and "plain line" has no "=", so none of
    // them may be found.
    ASSERT_TRUE(writeBytes(file(), "k=before\r\n"
                                   "; c=comment\r\n"
                                   "[Sec]\r\n"
                                   "  Spaced  =  hello  world  \r\n"
                                   "empty=\r\n"
                                   ";hidden=1\r\n"
                                   "quoted=\"x\"\r\n"
                                   "plain line\r\n"
                                   "[Été]\r\n"
                                   "Clé=accent\r\n"));
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Blanks around a key and its value are trimmed but the double space inside is kept; an empty
    // value reads as "", not as the default; quotes stay part of the value.
    const Case cases[] = {
        {"sec", "spaced", "hello  world"}, {"Sec", "empty", ""},     {"Sec", "quoted", "\"x\""},
        {"Sec", "k", "default"},           {"", "k", "default"},     {"Sec", ";hidden", "default"},
        {"Sec", "plain line", "default"},  {"ÉTÉ", "CLÉ", "accent"}, {"Missing", "x", "default"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IniProfile::readString(file(), QString::fromUtf8(c.section),
                                         QString::fromUtf8(c.key), "default"),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
    }
    EXPECT_EQ(IniProfile::readString(file("none.ini"), "Sec", "empty", "default"), "default");
}

TEST_F(IniProfileTest, KeepsTheByteOrderMarkAndEncoding) {
    inEveryEncoding([](const QString& path, const auto& bytesOf) {
        // The same text is checked in each encoding: a read through it, a rewrite in place and an
        // append of a new section must all keep the mark and the encoding.
        ASSERT_TRUE(writeBytes(path, bytesOf("[Été]\r\nclé=à\r\n")));
        EXPECT_EQ(IniProfile::readString(path, "été", "CLÉ", ""), "à");
        ASSERT_TRUE(IniProfile::writeString(path, "Été", "clé", "ô")); // rewrite
        ASSERT_TRUE(IniProfile::writeString(path, "Hé", "ü", "ß"));    // append
        EXPECT_EQ(readBytes(path), bytesOf("[Été]\r\nclé=ô\r\n[Hé]\r\nü=ß\r\n"));
    });
}

TEST_F(IniProfileTest, SeveralEntriesAtOnceKeepTheEncodingAndTheLaterLookUps) {
    inEveryEncoding([](const QString& path, const auto& bytesOf) {
        ASSERT_TRUE(writeBytes(path, bytesOf("[Été]\r\nclé=à\r\n[Zoé]\r\nk=v\r\n")));
        // A replaced value, a key put into an earlier section, a new section.
        ASSERT_TRUE(IniProfile::writeStrings(
            path, {{"été", "CLÉ", "ô"}, {"Été", "Nouvelle", "é"}, {"Hé", "ü", "ß"}}));
        // [Zoé] moved down after the insertion; the later look-ups must still find it.
        EXPECT_EQ(IniProfile::readString(path, "ZOÉ", "K", ""), "v");
        EXPECT_EQ(IniProfile::readString(path, "été", "nouvelle", ""), "é");
        // "k2" goes at the end of [Zoé], which now sits before [Hé].
        ASSERT_TRUE(IniProfile::writeString(path, "zoé", "k2", "ï"));
        EXPECT_EQ(readBytes(path), bytesOf("[Été]\r\nclé=ô\r\nNouvelle=é\r\n[Zoé]\r\nk=v\r\n"
                                           "k2=ï\r\n[Hé]\r\nü=ß\r\n"));
        EXPECT_EQ(IniProfile::readString(path, "HÉ", "Ü", ""), "ß");
    });
}

TEST_F(IniProfileTest, AppendsOnlyAddedLinesAndReplacesTheFileOtherwise) {
    const QString path = file();
    ASSERT_TRUE(IniProfile::writeString(path, "A", "x", "1"));
    // The inode tells appending from replacing: an append keeps the file, while a replacement
    // writes a new one in its place.
    const quint64 created = inodeOf(path);

    ASSERT_TRUE(IniProfile::writeString(path, "B", "y", "2")); // new section
    ASSERT_TRUE(IniProfile::writeString(path, "b", "z", "3")); // new key of the last section
    EXPECT_EQ(inodeOf(path), created) << "an addition at the end must append";

    ASSERT_TRUE(IniProfile::writeString(path, "A", "w", "4")); // key of an earlier section
    const quint64 rewritten = inodeOf(path);
    EXPECT_NE(rewritten, created);
    ASSERT_TRUE(IniProfile::writeString(path, "B", "y", "5")); // replacement in place
    // Even a replacement of the same length, in place, produces a new file.
    EXPECT_NE(inodeOf(path), rewritten);

    EXPECT_EQ(readBytes(path), "[A]\r\nx=1\r\nw=4\r\n[B]\r\ny=5\r\nz=3\r\n");
    EXPECT_EQ(entriesOf(tmp.path()), QStringList{"test.ini"});
}

TEST_F(IniProfileTest, SeesEveryChangeMadeBehindItsBack) {
    const QString path = file();
    ASSERT_TRUE(IniProfile::writeString(path, "A", "x", "1"));
    ASSERT_EQ(IniProfile::readString(path, "A", "x", ""), "1");
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

    // Another program replaces the file by one of the same size and the same
    // modification time: only its identity tells it apart.
    const QString other = file("other.ini");
    ASSERT_TRUE(writeBytes(other, "[A]\r\nx=2\r\n"));
    // The replacement gets the old access and modification times and has the same size ("x=1" and
    // "x=2"), so only its inode differs.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), times, 0), 0);
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()),
              0);
    EXPECT_EQ(IniProfile::readString(path, "A", "x", ""), "2");

    // Changed in place, same size: the modification time differs.
    {
        QFile edit(path);
        ASSERT_TRUE(edit.open(QIODevice::ReadWrite));
        // Offset 7 is just past "[A]\r\nx=", so the single byte written replaces the value "2"
        // with "7".
        ASSERT_TRUE(edit.seek(7));
        ASSERT_EQ(edit.write("7"), 1);
    }
    struct stat edited {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &edited), 0);
    timespec later[2] = {edited.st_atim, edited.st_mtim};
    // One nanosecond is added so the modification time differs even if the edit fell within the
    // same clock tick; the value wraps at one second without carrying.
    later[1].tv_nsec = (later[1].tv_nsec + 1) % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0), 0);
    EXPECT_EQ(IniProfile::readString(path, "A", "x", ""), "7");

    // A section added by someone else is not added a second time.
    {
        QFile edit(path);
        ASSERT_TRUE(edit.open(QIODevice::Append));
        edit.write("[B]\r\ny=1\r\n");
    }
    // [B] now exists through the outside append, so "y" must be replaced there and no second [B]
    // added.
    ASSERT_TRUE(IniProfile::writeString(path, "B", "y", "3"));
    EXPECT_EQ(readBytes(path), "[A]\r\nx=7\r\n[B]\r\ny=3\r\n");

    // Deleted: the next write creates it anew.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(IniProfile::readString(path, "A", "x", "gone"), "gone");
    // After the deletion the read gives the default and the write starts a new file, with no trace
    // of the old copy.
    ASSERT_TRUE(IniProfile::writeString(path, "C", "z", "1"));
    EXPECT_EQ(readBytes(path), "[C]\r\nz=1\r\n");
}

TEST_F(IniProfileTest, NeverCreatesTheFolder) {
    const QString path = tmp.path() + "/missing/test.ini";
    QString error;
    // A missing parent folder makes the write fail with an error, and the folder is not created.
    EXPECT_FALSE(IniProfile::writeString(path, "A", "x", "1", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(tmp.path() + "/missing"));
    EXPECT_FALSE(IniProfile::writeString(QString(), "A", "x", "1"));
    EXPECT_FALSE(IniProfile::writeString(tmp.path(), "A", "x", "1")) << "a folder is no file";
}

TEST_F(IniProfileTest, FailedWriteLeavesTheOldFileWhole) {
    const QString path = file();
    // The file is over 3000 bytes and the new value is 5000 characters, so each write below would
    // pass 4096 bytes.
    const QByteArray original = "[A]\r\nx=" + QByteArray(3000, 'a') + "\r\n[B]\r\ny=1\r\n";
    ASSERT_TRUE(writeBytes(path, original));
    ASSERT_EQ(IniProfile::readString(path, "B", "y", ""), "1");
    const QString big(5000, QLatin1Char('b'));
    {
        FileSizeLimit limit(4096);
        QString error;
        // The three writes cover a rewrite of [A], an append to the last section and a new section
        // at the end; each must fail.
        EXPECT_FALSE(IniProfile::writeString(path, "A", "x", big, &error)); // rewrite
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(IniProfile::writeString(path, "B", "z", big)); // append
        EXPECT_FALSE(IniProfile::writeString(path, "C", "z", big)); // append
    }
    EXPECT_EQ(readBytes(path), original);
    EXPECT_EQ(entriesOf(tmp.path()), QStringList{"test.ini"}) << "no temporary file left";
    // Once the limit is gone, a plain append still lands after "y=1" at the end of [B].
    ASSERT_TRUE(IniProfile::writeString(path, "B", "z", "2"));
    EXPECT_EQ(readBytes(path), original + "z=2\r\n");
}

struct Write {
    const char* section;
    const char* key;
    const char* value;
};

struct SequenceCase {
    const char* what;
    const char* before; // nullptr: no file
    std::vector<Write> writes;
    const char* after;
};

// Bumps the file's modification time so that the next call reads it afresh.
void touch(const QString& path) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Each sequence is written three times: flushed, only written, and read
// afresh before every write. The later writes of a sequence land on the
// copy kept from the earlier ones, so all three must give the same bytes.
// Sequences of writes and the file they leave.
const std::vector<SequenceCase>& sequenceCases() {
    // In "a new file", "b" and "a" match B and A with case aside, so "z" joins [B] and "x=5"
    // replaces "x=2" in place.
    static const std::vector<SequenceCase> cases = {
        {"a tidied log",
         "; log\r\n[IMG_0001]\r\nd1=a\r\n\r\n[IMG_0002]\r\nd1=b\r\n\r\n[IMG_0003]\r\nd1=c\r\n",
         {{"img_0001", "d2", "x"},   // new key in the middle of the file
          {"IMG_0002", "D1", "why"}, // replacement in place
          {"IMG_0002", "d1", "yy"},  // the same line again
          {"IMG_0001", "d3", "été"}, // again into the section that grew
          {"IMG_0003", "d2", "z"},   // new key of the last section: appended
          {"IMG_0004", "d1", "w"},   // new section: appended
          {"IMG_0002", "d2", "v"},   // into the middle after the appends
          {"IMG_0004", "d1", "w2"},  // replacement in the last section
          {"IMG_0003", "d1", "c"},   // the same value: nothing to write
          {"IMG_0001", "d1", "long value"}},
         "; log\r\n[IMG_0001]\r\nd1=long value\r\nd2=x\r\nd3=été\r\n\r\n[IMG_0002]\r\nd1=yy\r\n"
         "d2=v\r\n\r\n[IMG_0003]\r\nd1=c\r\nd2=z\r\n[IMG_0004]\r\nd1=w2\r\n"},
        {"a new file",
         nullptr,
         {{"B", "y", "1"}, {"A", "x", "2"}, {"b", "z", "3"}, {"A", "w", "4"}, {"a", "x", "5"}},
         "[B]\r\ny=1\r\nz=3\r\n[A]\r\nx=5\r\nw=4\r\n"},
        {"bare line feeds and no last break",
         "[A]\nx=1\n\n[B]\ny=1",
         {{"B", "z", "2"}, {"A", "w", "3"}, {"A", "v", "4"}, {"B", "y", "5"}},
         "[A]\r\nx=1\r\nw=3\r\nv=4\r\n\r\n[B]\r\ny=5\r\nz=2\r\n"},
    };
    return cases;
}

TEST_F(IniProfileTest, EveryDurabilityAndAFreshReadGiveTheSameBytes) {
    // Flushed and Written are the two durabilities passed to IniProfile; Fresh uses Flushed but
    // touches the file before every write, so the copy in memory is never used.
    enum class Way { Flushed, Written, Fresh };
    for (const SequenceCase& c : sequenceCases()) {
        for (const textfiles::Encoding& e : textfiles::kEncodings) {
            // With no file to begin with there is no mark to keep, so only the encodings without a
            // mark run that sequence.
            if (!c.before && !e.mark.isEmpty())
                continue;
            SCOPED_TRACE(std::string(c.what) + " / " + e.name);
            QStringEncoder encode(e.encoding);
            const auto bytesOf = [&](const char* text) {
                return e.mark + QByteArray(encode.encode(QString::fromUtf8(text)));
            };
            for (Way way : {Way::Flushed, Way::Written, Way::Fresh}) {
                SCOPED_TRACE(int(way));
                // The first 8 characters of the three descriptions differ, so each sequence,
                // encoding and way has a file of its own.
                const QString path = file(QStringLiteral("%1-%2-%3")
                                              .arg(QString::fromUtf8(c.what).left(8), e.name)
                                              .arg(int(way)));
                if (c.before) {
                    ASSERT_TRUE(writeBytes(path, bytesOf(c.before)));
                }
                for (const Write& w : c.writes) {
                    // A write that creates the file has nothing to touch, so the first one of "a
                    // new file" is skipped.
                    if (way == Way::Fresh && QFile::exists(path)) {
                        touch(path);
                    }
                    QString error;
                    ASSERT_TRUE(IniProfile::writeString(
                        path, QString::fromUtf8(w.section), QString::fromUtf8(w.key),
                        QString::fromUtf8(w.value), &error,
                        way == Way::Written ? IniDurability::Written : IniDurability::Flushed))
                        << error.toStdString();
                    // Each write is read back at once, before the next write changes the copy.
                    EXPECT_EQ(IniProfile::readString(path, QString::fromUtf8(w.section),
                                                     QString::fromUtf8(w.key), "?"),
                              QString::fromUtf8(w.value));
                }
                EXPECT_EQ(readBytes(path), bytesOf(c.after));
                // Every key reads back its last value from the copy kept in memory.
                QMap<QString, QString> last;
                for (const Write& w : c.writes)
                    last[QString::fromUtf8(w.section).toCaseFolded() + u'/' +
                         QString::fromUtf8(w.key).toCaseFolded()] = QString::fromUtf8(w.value);
                for (const Write& w : c.writes) {
                    EXPECT_EQ(IniProfile::readString(path, QString::fromUtf8(w.section),
                                                     QString::fromUtf8(w.key), "?"),
                              last.value(QString::fromUtf8(w.section).toCaseFolded() + u'/' +
                                         QString::fromUtf8(w.key).toCaseFolded()))
                        << w.section << "/" << w.key;
                }
            }
        }
    }
}

TEST_F(IniProfileTest, SeveralEntriesAtOnceLeaveTheBytesOfSingleWrites) {
    int n = 0;
    for (const SequenceCase& c : sequenceCases()) {
        // Every cut of the sequence into two batches, the whole of it included.
        for (size_t cut = 0; cut <= c.writes.size(); ++cut) {
            SCOPED_TRACE(std::string(c.what) + " / cut " + std::to_string(cut));
            const QString path = file(QStringLiteral("batch-%1").arg(n++));
            if (c.before) {
                // The starting file here is the text as written in the source, not encoded per
                // encoding.
                ASSERT_TRUE(writeBytes(path, c.before));
            }
            QList<IniEntry> first;
            QList<IniEntry> second;
            for (size_t i = 0; i < c.writes.size(); ++i) {
                const Write& w = c.writes[i];
                (i < cut ? first : second)
                    .append({QString::fromUtf8(w.section), QString::fromUtf8(w.key),
                             QString::fromUtf8(w.value)});
            }
            // The empty batch must succeed and change nothing, or the bytes would differ from
            // those of single writes.
            for (const QList<IniEntry>& batch : {first, second}) {
                QString error;
                ASSERT_TRUE(IniProfile::writeStrings(path, batch, &error, IniDurability::Written))
                    << error.toStdString();
            }
            EXPECT_EQ(readBytes(path), QByteArray(c.after));
            // Every key that was written must be found; the exact values are checked by the
            // durability test above.
            for (const Write& w : c.writes)
                EXPECT_NE(IniProfile::readString(path, QString::fromUtf8(w.section),
                                                 QString::fromUtf8(w.key), "?"),
                          "?");
        }
    }
}

TEST_F(IniProfileTest, SeveralEntriesAtOnceChangeTheFileOnceOrNotAtAll) {
    const QString path = file();
    ASSERT_TRUE(IniProfile::writeString(path, "A", "x", "1"));
    const quint64 created = inodeOf(path);
    ASSERT_TRUE(
        IniProfile::writeStrings(path, {{"B", "y", "2"}, {"b", "z", "3"}, {"C", "w", "4"}}));
    EXPECT_EQ(inodeOf(path), created) << "additions at the end are appended";

    const QByteArray before = readBytes(path);
    {
        // Eight spare bytes cannot hold "v=inserted" plus its line break, so inserting into [A]
        // needs a rewrite that fails and takes the [C] entry with it.
        FileSizeLimit limit(before.size() + 8);
        QString error;
        EXPECT_FALSE(IniProfile::writeStrings(
            path, {{"A", "v", "inserted"}, {"C", "u", QString(64, QLatin1Char('u'))}}, &error,
            IniDurability::Written));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readBytes(path), before) << "none of the entries";
        // "t=1" alone would fit in the spare bytes, but the [D] section with 64 characters does
        // not; the partly written append must be cut back so no line remains.
        EXPECT_FALSE(IniProfile::writeStrings(
            path, {{"C", "t", "1"}, {"D", "s", QString(64, QLatin1Char('s'))}}, &error));
        EXPECT_EQ(readBytes(path), before) << "a failed append is cut back whole";
    }
    EXPECT_EQ(entriesOf(tmp.path()), QStringList{"test.ini"}) << "no temporary file left";
    // After the failures, the kept copy still matches the file: "v" goes into [A] and "w" is
    // replaced in [C].
    ASSERT_TRUE(IniProfile::writeStrings(path, {{"A", "v", "5"}, {"C", "w", "6"}}));
    EXPECT_EQ(readBytes(path), "[A]\r\nx=1\r\nv=5\r\n[B]\r\ny=2\r\nz=3\r\n[C]\r\nw=6\r\n");
}

TEST_F(IniProfileTest, FailedWriteLeavesTheOldFileWholeInEveryDurability) {
    for (IniDurability durability : {IniDurability::Flushed, IniDurability::Written}) {
        SCOPED_TRACE(int(durability));
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.path() + "/log.ini";
        ASSERT_TRUE(
            writeBytes(path, "[A]\r\nx=" + QByteArray(3000, 'a') + "\r\n\r\n[B]\r\ny=1\r\n"));
        // A first write in the middle, so that the failing ones start from
        // the copy kept in memory.
        ASSERT_TRUE(IniProfile::writeString(path, "A", "w", "1", nullptr, durability));
        const QByteArray original = readBytes(path);
        const QString big(5000, QLatin1Char('b'));
        {
            FileSizeLimit limit(4096);
            // Each kind of change is tried under the limit: a replacement, an insertion, an append
            // to the last section and a new section, each with a value of 5000 characters.
            const Write failing[] = {{"A", "x", "replaced"},
                                     {"A", "v", "inserted"},
                                     {"B", "z", "appended"},
                                     {"C", "z", "new section"}};
            for (const Write& w : failing) {
                QString error;
                EXPECT_FALSE(
                    IniProfile::writeString(path, w.section, w.key, big, &error, durability))
                    << w.value;
                EXPECT_FALSE(error.isEmpty()) << w.value;
                EXPECT_EQ(readBytes(path), original) << w.value;
            }
        }
        EXPECT_EQ(entriesOf(folder.path()), QStringList{"log.ini"}) << "no temporary file left";
        ASSERT_TRUE(IniProfile::writeString(path, "A", "v", "2", nullptr, durability));
        // "v=2" follows "w=1", so none of the failed writes reached the kept copy either.
        EXPECT_EQ(readBytes(path),
                  "[A]\r\nx=" + QByteArray(3000, 'a') + "\r\nw=1\r\nv=2\r\n\r\n[B]\r\ny=1\r\n");
    }
}

TEST_F(IniProfileTest, WritesThroughALinkAndKeepsPermissions) {
    const QString target = file("real.ini");
    const QString link = file("link.ini");
    ASSERT_TRUE(writeBytes(target, "[A]\r\nx=1\r\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    // The profile is written through the link both by a rewrite and by an append.
    ASSERT_TRUE(QFile::link(target, link));

    ASSERT_TRUE(IniProfile::writeString(link, "A", "x", "2")); // rewrite
    ASSERT_TRUE(IniProfile::writeString(link, "B", "y", "3")); // append

    // The link stays a link and the target keeps mode 0640, even after the rewrite replaced the
    // file.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(target), "[A]\r\nx=2\r\n[B]\r\ny=3\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniProfileTest, ReadOnlyFileIsNotWritten) {
    const QString path = file();
    ASSERT_TRUE(writeBytes(path, "[A]\r\nx=1\r\n"));
    // Mode 0444 blocks writing once root's privileges are dropped; both a rewrite and an append
    // must then fail.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    {
        Unprivileged user({QFile::encodeName(QFileInfo(path).path())});
        if (!user.ok())
            GTEST_SKIP() << "cannot drop privileges";
        EXPECT_FALSE(IniProfile::writeString(path, "A", "x", "2")); // rewrite
        EXPECT_FALSE(IniProfile::writeString(path, "B", "y", "3")); // append
    }
    EXPECT_EQ(readBytes(path), "[A]\r\nx=1\r\n");
}

TEST_F(IniProfileTest, StoresAnyNameAndValueReversibly) {
    const QString nul(QChar(0));
    // Names hold closing brackets, line breaks, leading and trailing blanks, "%~" and "%", and
    // even a text that would look like a new header; the keys add "=", ";", "[", a NUL and the
    // empty key.
    const QStringList sections = {"Plain",
                                  "a]b",
                                  "x\ny",
                                  " lead",
                                  "trail\t",
                                  "%~mark",
                                  "50%",
                                  "photo[1].jpg",
                                  "a=b",
                                  "",
                                  "line\r\n[OPTIONS]\r\nDOSSIER=/"};
    const QStringList keys = {"k",   "k=v", "[k",    ";k",     "a\r\nb", "nul" + nul,
                              " k ", "%~",  "%~%0A", "a;b[c]", ""};
    const QStringList values = {
        "v",     "line1\r\nline2",   " v ", "%~", "=", "[x]", "\n", "tab\t", "",
        "50%0A", "nul" + nul + "end"};
    // Prefixing the section's index gives each section and key pair a value of its own, so a
    // mixed-up lookup would be caught.
    const auto valueFor = [&](int s, int k) {
        return QString::number(s) + ":" + values[k];
    };
    const QString path = file();
    for (int s = 0; s < sections.size(); ++s) {
        for (int k = 0; k < keys.size(); ++k)
            ASSERT_TRUE(IniProfile::writeString(path, sections[s], keys[k], valueFor(s, k)));
    }
    for (int s = 0; s < sections.size(); ++s) {
        for (int k = 0; k < keys.size(); ++k)
            EXPECT_EQ(IniProfile::readString(path, sections[s], keys[k], "?"), valueFor(s, k))
                << s << " / " << k;
    }
    for (const QString& value : values) {
        ASSERT_TRUE(IniProfile::writeString(path, "Values", "v", value));
        EXPECT_EQ(IniProfile::readString(path, "Values", "v", "?"), value);
    }

    // One line per section and per key: no name or value added a line.
    const QStringList lines = QString::fromUtf8(readBytes(path)).split("\r\n");
    // 11 sections with 11 keys each and a header make 132 lines, [Values] and its key add 2, and
    // splitting after the last CR LF adds 1 empty piece: 135.
    EXPECT_EQ(lines.size(), sections.size() * (keys.size() + 1) + 2 + 1);
    int headers = 0;
    for (const QString& line : lines)
        headers += line.startsWith('[') ? 1 : 0;
    // Exactly 12 lines start with "[", the 11 sections and [Values], so no key written, "[k"
    // included, starts a line with "[".
    EXPECT_EQ(headers, sections.size() + 1);

    // Names and values that need no stored form are stored as they are.
    for (const char* kept : {"[Plain]", "[50%]", "[a=b]", "[]", "k=0:v", "a;b[c]=0:50%0A"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(kept))) << kept;
}

TEST_F(IniProfileTest, StoredFormsFollowTheCaseRuleAndStayApart) {
    const QString path = file();
    // Names that need a stored form are still matched case aside: "A\nB" and "a\nb" are one
    // section.
    ASSERT_TRUE(IniProfile::writeString(path, "A\nB", "K\rEY", "1"));
    EXPECT_EQ(IniProfile::readString(path, "a\nb", "k\rey", "?"), "1");
    ASSERT_TRUE(IniProfile::writeString(path, "a\nb", "k\rey", "2"));
    EXPECT_EQ(IniProfile::readString(path, "A\nB", "K\rEY", "?"), "2");

    // Texts that a plain or a stored form could confuse remain distinct.
    const QStringList apart = {"a\nb", "a%0Ab", "%~a%0Ab", "a\rb", "a b", "a b ", " a b", "a\tb"};
    for (int i = 0; i < apart.size(); ++i)
        ASSERT_TRUE(IniProfile::writeString(path, "S", apart[i], QString::number(i)));
    for (int i = 0; i < apart.size(); ++i)
        EXPECT_EQ(IniProfile::readString(path, "S", apart[i], "?"), QString::number(i)) << i;
}

TEST_F(IniProfileTest, AStrayByteOfANameIsStoredReversiblyAndKeptApartFromItsLookAlike) {
    // How a file name's byte that is not valid UTF-8 is carried (FileSystem):
    // a lone surrogate, which no UTF-8 text can hold.
    const QString stray = QStringLiteral("caf") + QChar(char16_t(0xDC82));
    // The others are the replacement character, another lone low surrogate, the literal text of
    // the stray's stored form, a lone high surrogate at the end, a lone low one at the start, and
    // a lone high one before a valid pair.
    const QStringList texts = {stray,
                               QStringLiteral("caf\uFFFD"),
                               QStringLiteral("caf") + QChar(char16_t(0xDCA2)),
                               QStringLiteral("caf%uDC82"),
                               QStringLiteral("x") + QChar(char16_t(0xD83D)),
                               QChar(char16_t(0xDE00)) + QStringLiteral("y"),
                               QChar(char16_t(0xD83D)) + QStringLiteral("\U0001F600")};
    for (const Encoding& encoding : kEncodings) {
        const QString path = file(QString::fromLatin1(encoding.name) + ".ini");
        // The file starts as the mark alone, so every write keeps that encoding.
        ASSERT_TRUE(writeBytes(path, encoding.mark));
        for (const QString& section : texts) {
            for (const QString& key : texts)
                ASSERT_TRUE(IniProfile::writeString(path, section, key, section + "|" + key));
        }
        for (const QString& section : texts) {
            for (const QString& key : texts)
                EXPECT_EQ(IniProfile::readString(path, section, key, "?"), section + "|" + key)
                    << encoding.name;
        }
        // Letter case aside, as for any name.
        EXPECT_EQ(IniProfile::readString(path, "CAF" + stray.mid(3), "CAF" + stray.mid(3), "?"),
                  stray + "|" + stray);
        QStringDecoder decoder(encoding.encoding);
        // Stored forms keep the file valid text in its encoding: decoding after the mark reports
        // no error.
        const QString content = decoder.decode(readBytes(path).mid(encoding.mark.size()));
        EXPECT_FALSE(decoder.hasError()) << encoding.name;
        // The "%~" prefix appears once at the start of a stored form, so the value "stray|stray"
        // becomes "%~caf%uDC82|caf%uDC82".
        EXPECT_TRUE(content.contains("[%~caf%uDC82]\r\n%~caf%uDC82=%~caf%uDC82|caf%uDC82\r\n"))
            << encoding.name;
    }
}

TEST_F(IniProfileTest, StoredFormsWrittenBeforeReadAsTheyAlwaysDid) {
    // A "%" of the text itself is always stored as "%25", so a "%u" only ever
    // stands for a surrogate in a stored form written since.
    const QString path = file();
    // k1 is a stored form whose "%25" gives "%", k2's "%u" runs name no surrogate, k3 has no "%~"
    // and is plain text, and k4's "%u" run gives the lone surrogate while "%5D" gives "]".
    ASSERT_TRUE(writeBytes(path, crlf({"[%~a%0Ab]", "k1=%~50%25uDC82", "k2=%~%u0041%u", "k3=%uDC82",
                                       "k4=%~%uDC82%5D"})));
    EXPECT_EQ(IniProfile::readString(path, "a\nb", "k1", "?"), "50%uDC82");
    EXPECT_EQ(IniProfile::readString(path, "a\nb", "k2", "?"), "%u0041%u");
    EXPECT_EQ(IniProfile::readString(path, "a\nb", "k3", "?"), "%uDC82");
    EXPECT_EQ(IniProfile::readString(path, "a\nb", "k4", "?"),
              QChar(char16_t(0xDC82)) + QStringLiteral("]"));
}

} // namespace

TEST_F(IniProfileTest, ReadsSeveralKeysAndTellsAMissingOneApart) {
    const QString path = file();
    ASSERT_TRUE(writeBytes(path, "[A]\r\nx=1\r\nempty=\r\n[B]\r\ny=2\r\n"));
    // The third field of each entry plays no part in a read; a missing key gives nullopt, while an
    // empty value gives "".
    const QList<std::optional<QString>> values = IniProfile::readStrings(
        path, {{"a", "X", "ignored"}, {"A", "empty", ""}, {"A", "y", ""}, {"C", "x", ""}});
    EXPECT_EQ(values, (QList<std::optional<QString>>{"1", "", std::nullopt, std::nullopt}));
    // A missing file gives nullopt for every entry.
    EXPECT_EQ(IniProfile::readStrings(file("none.ini"), {{"A", "x", ""}}),
              QList<std::optional<QString>>{std::nullopt});
}

TEST_F(IniProfileTest, ErasesKeysAndTheSectionsTheyLeaveEmpty) {
    struct Case {
        const char* what;
        QByteArray before;
        QList<IniEntry> keys;
        QByteArray after;
    };
    // A section left with only blank lines is removed with them; a comment is enough to keep a
    // section.
    const Case cases[] = {
        {"a key, case aside; its section keeps its other keys",
         "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n",
         {{"a", "X", ""}},
         "[A]\r\ny=2\r\n[B]\r\nz=3\r\n"},
        {"a section left with blank lines only goes, blank lines and all",
         "[A]\r\nx=1\r\n\r\n[B]\r\nz=3\r\n",
         {{"A", "x", ""}},
         "[B]\r\nz=3\r\n"},
        {"two keys of one section, the last one in the file",
         "[A]\r\nw=0\r\n[B]\r\nx=1\r\ny=2\r\n",
         {{"B", "x", ""}, {"B", "y", ""}},
         "[A]\r\nw=0\r\n"},
        {"a comment keeps its section",
         "[A]\r\n; note\r\nx=1\r\n",
         {{"A", "x", ""}},
         "[A]\r\n; note\r\n"},
        {"missing keys change nothing",
         "[A]\r\nx=1\r\n",
         {{"A", "q", ""}, {"Q", "x", ""}},
         "[A]\r\nx=1\r\n"},
    };
    for (const Case& c : cases) {
        const QString path = file();
        ASSERT_TRUE(writeBytes(path, c.before));
        EXPECT_TRUE(IniProfile::eraseStrings(path, c.keys)) << c.what;
        EXPECT_EQ(readBytes(path), c.after) << c.what;
    }
    // Erasing from a missing file succeeds and creates nothing.
    EXPECT_TRUE(IniProfile::eraseStrings(file("none.ini"), {{"A", "x", ""}}));
    EXPECT_FALSE(QFile::exists(file("none.ini")));
}

TEST_F(IniProfileTest, ALineThatIsNotUtf8IsKeptByteForByte) {
    const QString path = file();
    // Another program's section, written in Latin-1, and a key of its own.
    const QByteArray other = "[AUTRE]\r\nDOSSIER=/srv/Donn\xE9"
                             "es\r\nR\xE9sum\xE9.pdf=.pdf\r\n";
    ASSERT_TRUE(writeBytes(path, other + "[OPTIONS]\r\nA=1\r\n"));
    ASSERT_TRUE(IniProfile::writeString(path, "OPTIONS", "A", "0"));
    ASSERT_TRUE(IniProfile::writeString(path, "AUTRE", "ajout", "1"));
    ASSERT_TRUE(IniProfile::writeString(path, "NEUF", "k", "v"));
    ASSERT_TRUE(IniProfile::writeStrings(path, {{"OPTIONS", "A", "1"}, {"OPTIONS", "M", "0"}}));
    // The key added to [AUTRE] is erased again, so that section ends exactly as it began.
    ASSERT_TRUE(IniProfile::eraseStrings(path, {{"AUTRE", "ajout", ""}}));
    EXPECT_EQ(readBytes(path), other + "[OPTIONS]\r\nA=1\r\nM=0\r\n[NEUF]\r\nk=v\r\n");
    // The value read names the very folder on disk.
    EXPECT_EQ(FileSystem::encode(IniProfile::readString(path, "AUTRE", "DOSSIER", "")),
              "/srv/Donn\xE9"
              "es");
}

TEST_F(IniProfileTest, OnlyARegularFileWithinTheSizeIsReadOrWritten) {
    int n = 0;
    // Each case makes at `path` something that is not a regular file within the size limit, with
    // the exact error text a write must report.
    for (const notafile::Case& c : notafile::cases()) {
        SCOPED_TRACE(c.what);
        // Cases that reach their object through a link pass LinkRule::Follow to `writeStrings`;
        // the rest use NotAtFile.
        const LinkRule links = c.throughLink ? LinkRule::Follow : LinkRule::NotAtFile;
        const QString path = file(QString("refused%1.ini").arg(++n));
        std::optional<PipeWatchdog> dog;
        if (c.make)
            c.make(path);
        else
            dog.emplace(FileSystem::encode(path), std::chrono::seconds(3));
        // A 256 MiB memory limit makes an attempt to load a huge object throw bad_alloc, which is
        // reported as a failure rather than a crash.
        const MemoryLimit limit(256 << 20);
        try {
            EXPECT_EQ(IniProfile::readString(path, "S", "k", "default"), "default");
            QString error;
            EXPECT_FALSE(IniProfile::writeString(path, "S", "k", "v", &error));
            EXPECT_EQ(error, QString::fromUtf8(c.reason));
            EXPECT_FALSE(IniProfile::writeStrings(path, {{"S", "a", "1"}, {"T", "b", "2"}}, &error,
                                                  IniDurability::Written, links));
            EXPECT_EQ(error, QString::fromUtf8(c.reason));
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << "the memory ran out";
        }
        if (dog) {
            EXPECT_FALSE(dog->cameIn()) << "an open waited on the pipe";
        }
        dog.reset();
        struct stat st {};
        ASSERT_EQ(::stat(FileSystem::encode(path).constData(), &st), 0);
        // The path must still not be a regular file of at most 512 MiB; otherwise a profile was
        // written in its place.
        EXPECT_FALSE(S_ISREG(st.st_mode) && st.st_size <= (off_t(512) << 20))
            << "never written over";
    }
}

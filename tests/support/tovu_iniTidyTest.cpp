/*
 * Tests the log tidying routines SortIniSections, SeparateIniSections and TidyLog on a _TRACE.LOG
 * in a temporary folder. The fixture writes lines with CR LF ends, runs one tidy and reads the
 * lines back, so each case only states lines before and after. Sorting moves each section with its
 * lines into the order of the user locale, and separation adjusts empty lines around headers. Both
 * are checked for stability, for leaving the file untouched when nothing changes, for keeping the
 * encoding and bytes that are not UTF-8, and for keeping entries from concurrent writers. Further
 * cases cover the errors raised on failed rewrites, on links refused by a LinkRule, on unreadable
 * files, and on pipes, devices and oversized files.
 */
#include "tovu_ini.h"

#include "FileSizeLimit.h"
#include "FileSystem.h"
#include "FileWatch.h"
#include "IniWriters.h"
#include "MemoryLimit.h"
#include "NotAFile.h"
#include "PipeWatchdog.h"
#include "ProgramPath.h"
#include "QtPrinters.h"
#include "TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace textfiles;

namespace {

class LogTidyingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        log = tmp.path() + "/_TRACE.LOG";
    }

    // Writes the lines with CR LF, runs the given tidy, and returns what is now on disk.
    QStringList linesAfter(void (*tidy)(const QString&), const QStringList& lines) {
        EXPECT_TRUE(writeBytes(log, crlf(lines)));
        tidy(log);
        return linesOnDisk();
    }
    QStringList linesOnDisk() const {
        const QByteArray bytes = readBytes(log);
        EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n")) << "every line ends with CR LF";
        // Splitting on CR LF leaves one empty element after the last line end, which is dropped.
        // An empty file gives a single empty element, which is dropped too, so it reads as no
        // lines.
        QStringList lines = QString::fromUtf8(bytes).split("\r\n");
        lines.removeLast();
        return lines;
    }

    QTemporaryDir tmp;
    QString log;
};

void sortSections(const QString& path) {
    SortIniSections(path);
}

void separateSections(const QString& path) {
    SeparateIniSections(path, false);
}

void separateAfterHeadersToo(const QString& path) {
    SeparateIniSections(path, true);
}

// As the settings save runs them on the trace log.
void tidyTrace(const QString& path) {
    // Sort comes first, so the separation sees sections already in their final order.
    SortIniSections(path);
    SeparateIniSections(path, false);
}

struct TidyCase {
    const char* what;
    QStringList before;
    QStringList after;
};

TEST_F(LogTidyingTest, SortPutsSectionsInOrderWithTheirLines) {
    // Worked rules: sections compare without regard to letter case, and equal ones keep their
    // order. Lines before the first header stay on top, with one empty line added above them. A
    // section line needs only a [ in the first column, and a quote sorts before [.
    const TidyCase cases[] = {
        {"letter case aside",
         {"[b]", "x=1", "[A]", "y=2", "[c]"},
         {"[A]", "y=2", "[b]", "x=1", "[c]"}},
        {"an empty line moves with the section above it",
         {"[b]", "x=1", "", "[a]", "y=2"},
         {"[a]", "y=2", "[b]", "x=1", ""}},
        {"no section line: one empty line added on top", {"a=1", "b=2"}, {"", "a=1", "b=2"}},
        {"lines before the first section stay on top",
         {"k=1", "", "[b]", "[a]"},
         {"", "k=1", "", "[a]", "[b]"}},
        {"n empty lines become n + 1", {"", "", ""}, {"", "", "", ""}},
        {"bars, blanks and tabs kept",
         {"[b]", " a | b\t", "\tc", "|", "[a]"},
         {"[a]", "[b]", " a | b\t", "\tc", "|"}},
        {"a blank before [ makes no section line", {"[b]", " [a]", "[c]"}, {"[b]", " [a]", "[c]"}},
        {"lines with quotes come back unchanged",
         {"[b]", "k=\"x y\" z", "\"", "\"|\"", "[a]", "v=\""},
         {"[a]", "v=\"", "[b]", "k=\"x y\" z", "\"", "\"|\""}},
        {"the quote sorts before [", {"[[x]", "1", "[\"x]", "2"}, {"[\"x]", "2", "[[x]", "1"}},
        {"a section line needs no closing bracket", {"[b", "[a]"}, {"[a]", "[b"}},
        {"equal sections keep their order",
         {"[A]", "1", "[a]", "2", "[A]", "3"},
         {"[A]", "1", "[a]", "2", "[A]", "3"}},
    };
    for (const TidyCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(linesAfter(sortSections, c.before), c.after);
    }
}

TEST_F(LogTidyingTest, SortFollowsTheUserLocale) {
    const QLocale previous;
    // Under both the C locale and French, a quote comes before [ and letters compare without case,
    // so these results must not depend on which locale is set.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::French, QLocale::France)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        EXPECT_EQ(linesAfter(sortSections, {"[[x]", "[\"x]", "[B]", "[a]", "k=1"}),
                  (QStringList{"[\"x]", "[[x]", "[a]", "k=1", "[B]"}))
            << "quote before [, then letters without regard to case";
        EXPECT_EQ(linesAfter(sortSections, {"k=0", "[\"]", "[[]"}),
                  (QStringList{"", "k=0", "[\"]", "[[]"}));
    }
    // French collation puts the unaccented letter first and ignores case: Ete before été, Zebre
    // before zèbre.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(linesAfter(sortSections, {"[f]", "[été]", "[Ete]", "[zèbre]", "[Zebre]"}),
              (QStringList{"[Ete]", "[été]", "[f]", "[Zebre]", "[zèbre]"}))
        << "accents count after letters, case does not";
    // Puts the default locale back so later tests sort as before.
    QLocale::setDefault(previous);
}

TEST_F(LogTidyingTest, SortLeavesMissingAndEmptyFilesAlone) {
    // A missing file is not created by a sort.
    SortIniSections(log);
    EXPECT_FALSE(QFile::exists(log));

    // An empty file, and one with only a mark and no text, keep their bytes and are not even
    // rewritten, as the unchanged inode shows.
    for (const QByteArray& content : {QByteArray(""), QByteArray("\xEF\xBB\xBF")}) {
        ASSERT_TRUE(writeBytes(log, content));
        const quint64 inode = inodeOf(log);
        SortIniSections(log);
        EXPECT_EQ(readBytes(log), content);
        EXPECT_EQ(inodeOf(log), inode) << "not rewritten";
    }
}

TEST_F(LogTidyingTest, SeparationPutsOneEmptyLineBeforeEachSection) {
    // Worked rules from these cases: an empty line is put before each header that has none,
    // leading empty lines are dropped, and a run of empty lines between other lines loses one
    // (three become two). A header must have a [ in the first column followed by a name and a
    // closing ], so [] and [x are left alone. A Unicode line separator inside a value does not
    // split the line.
    const TidyCase cases[] = {
        {"one empty line between sections",
         {"[A]", "k=v", "[B]", "k=v"},
         {"[A]", "k=v", "", "[B]", "k=v"}},
        {"twice the same header", {"[A]", "x", "[A]", "y"}, {"[A]", "x", "", "[A]", "y"}},
        {"empty lines only", {"", "", ""}, {}},
        {"empty lines at the top removed, a line of blanks kept",
         {"", "", " ", "[A]"},
         {" ", "", "[A]"}},
        {"three empty lines become two", {"a", "", "", "", "b"}, {"a", "", "", "b"}},
        {"four become three", {"a", "", "", "", "", "b"}, {"a", "", "", "", "b"}},
        {"an existing empty line before a header stays one",
         {"[A]", "x", "", "[B]", "y"},
         {"[A]", "x", "", "[B]", "y"}},
        {"brackets inside lines never cut them",
         {"[/home/[A]/photos]", "photo[1].jpg=/home/[A]/photos/photo[1].jpg", "[B]", "k=v [B]",
          "x=[/home/[A]/photos]"},
         {"[/home/[A]/photos]", "photo[1].jpg=/home/[A]/photos/photo[1].jpg", "", "[B]", "k=v [B]",
          "x=[/home/[A]/photos]"}},
        {"a header with text after its bracket",
         {"x", "[A] trailing", "y"},
         {"x", "", "[A] trailing", "y"}},
        {"a header line that begins with another header text",
         {"[A]", "1", "[A] [B]", "2"},
         {"[A]", "1", "", "[A] [B]", "2"}},
        {"a line break of another kind ends no line",
         {"k=a\u2028[B]", "[B]"},
         {"k=a\u2028[B]", "", "[B]"}},
        {"a blank before [ is no header line",
         {"a", " [B]", "[]", "[x"},
         {"a", " [B]", "[]", "[x"}},
    };
    for (const TidyCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(linesAfter(separateSections, c.before), c.after);
    }
    // A second run changes a tidy file no more, and thins runs further.
    EXPECT_EQ(linesAfter(separateSections, {"[A]", "k=v", "", "[B]", "k=v"}),
              (QStringList{"[A]", "k=v", "", "[B]", "k=v"}));
    EXPECT_EQ(linesAfter(separateSections, {"a", "", "", "b"}), (QStringList{"a", "", "b"}));
}

TEST_F(LogTidyingTest, SeparationCanAlsoBreakAfterEachHeaderText) {
    // With true as the second argument, text after a header's closing bracket goes to a line of
    // its own, and the rest of a cut line is searched again for header texts. The expected lines
    // show where empty lines result.
    const TidyCase cases[] = {
        {"text after a header goes on its own line", {"[A]x", "[B]"}, {"[A]", "x", "", "[B]", ""}},
        {"the rest of a cut line is a line for the later header texts",
         {"[A][B]", "[A]", "[B]"},
         {"[A]", "", "[B]", "", "", "[A]", "", "[B]", ""}},
    };
    for (const TidyCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(linesAfter(separateAfterHeadersToo, c.before), c.after);
    }
}

TEST_F(LogTidyingTest, SettingsSaveTidyingIsStable) {
    // Sort then separate gives the sections in order with one empty line between them, and a
    // second run leaves those lines as they are.
    EXPECT_EQ(linesAfter(tidyTrace, {"[b]", "x=1", "[A]", "y=2"}),
              (QStringList{"[A]", "y=2", "", "[b]", "x=1"}));
    tidyTrace(log);
    EXPECT_EQ(linesOnDisk(), (QStringList{"[A]", "y=2", "", "[b]", "x=1"}));
}

// Which file stands at a path, and its last write to the nanosecond.
struct Identity {
    // Equal inode and nanosecond modification time mean the file was neither replaced nor written.
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
};

// Lets GoogleTest print an Identity in failure messages.
void PrintTo(const Identity& identity, std::ostream* out) {
    *out << "inode " << identity.inode << ", written at " << identity.modifiedNs << " ns";
}

Identity identityOf(const QString& path) {
    struct stat st {};
    // A path that cannot be stat'ed gives the zero identity.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // The time becomes seconds times 1000000000 plus the nanoseconds.
    return {quint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

TEST_F(LogTidyingTest, ATidyThatGivesTheSameBytesWritesNothing) {
    // Each case's bytes are already what its tidy produces, so the routine has to compare them and
    // skip the write.
    const struct {
        const char* what;
        void (*tidy)(const QString&);
        QByteArray tidied;
    } cases[] = {
        {"sort", sortSections, "[A]\r\ny=2\r\n[b]\r\nx=1\r\n"},
        {"separation", separateSections, "[b]\r\nx=1\r\n\r\n[A]\r\ny=2\r\n"},
        {"the trace's tidy at a close", tidyTrace, "[A]\r\ny=2\r\n\r\n[b]\r\nx=1\r\n"},
        {"an empty file", tidyTrace, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeBytes(log, c.tidied));
        const Identity before = identityOf(log);
        c.tidy(log);
        EXPECT_EQ(readBytes(log), c.tidied);
        EXPECT_EQ(identityOf(log), before) << "the file was replaced or written";
    }
}

TEST_F(LogTidyingTest, ACloseTidyPassesOverALogNobodyChangedSinceItsLastTidy) {
    ASSERT_TRUE(writeBytes(log, "[b]\r\nx=1\r\n[A]\r\ny=2\r\n"));
    // The first tidy sorts and separates, and leaves a note on the file as an extended attribute
    // where the file system supports one.
    TidyLog(log, true, LinkRule::NotAtFileNorFolder);
    const QByteArray tidied = "[A]\r\ny=2\r\n\r\n[b]\r\nx=1\r\n";
    ASSERT_EQ(readBytes(log), tidied);
    char note[256];
    // If no note can be read, the file system keeps none, and the rest of the test depends on
    // notes.
    if (::getxattr(QFile::encodeName(log).constData(), "user.sortivane.tidy", note, sizeof note) <
        0)
        GTEST_SKIP() << "the temporary folder's file system keeps no notes on files";

    // The next close neither reads the log nor writes it.
    FileWatch watch(log);
    ASSERT_TRUE(watch.watching());
    const Identity before = identityOf(log);
    TidyLog(log, true, LinkRule::NotAtFileNorFolder);
    // No access or modify event means the second tidy went by the note alone.
    EXPECT_EQ(watch.events() & (IN_ACCESS | IN_MODIFY), 0u) << "the log was read or written";
    EXPECT_EQ(identityOf(log), before);

    // Changed since, by a sort's append: read and tidied again.
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write("[0]\r\nz=3\r\n"), 10);
    }
    // Drains the events from the append, so only the next tidy's events are counted.
    watch.events();
    TidyLog(log, true, LinkRule::NotAtFileNorFolder);
    EXPECT_NE(watch.events() & IN_ACCESS, 0u) << "a changed log must be read";
    EXPECT_EQ(readBytes(log), "[0]\r\nz=3\r\n\r\n[A]\r\ny=2\r\n\r\n[b]\r\nx=1\r\n");

    // Another file that carries the same note, the same bytes and the same
    // time, saved over the log: the note names another file, so it is read.
    const QString copy = tmp.path() + "/copy";
    ASSERT_TRUE(writeBytes(copy, "[b]\r\n[a]\r\n"));
    const QByteArray kept =
        QByteArray(note, qsizetype(::getxattr(QFile::encodeName(log).constData(),
                                              "user.sortivane.tidy", note, sizeof note)));
    ASSERT_EQ(::setxattr(QFile::encodeName(copy).constData(), "user.sortivane.tidy",
                         kept.constData(), size_t(kept.size()), 0),
              0);
    // After the rename the note is the same but the file is another, so the tidy must read and
    // tidy it: [b] and [a] come back sorted and separated.
    ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(log).constData()), 0);
    TidyLog(log, true, LinkRule::NotAtFileNorFolder);
    EXPECT_EQ(readBytes(log), "[a]\r\n\r\n[b]\r\n");
}

TEST_F(LogTidyingTest, ATidyKeepsWhatOtherProgramsWriteMeanwhile) {
    QStringList lines;
    // Two hundred sections named N200 down to N1, so a sort reorders all of them.
    for (int i = 0; i < 200; ++i)
        lines << QString("[N%1]").arg(200 - i) << "x=1";
    ASSERT_TRUE(writeBytes(log, crlf(lines)));
    // Each of the two writers adds 300 keys to the log; release starts them, and tidies run every
    // 10 ms until both are done.
    IniWriters others;
    others.addWriter(log, "N100", "one", 300, true); // a section the sort moves about
    others.addWriter(log, "Zed", "two", 300, true);  // new, last in order too
    others.release();
    int tidies = 0;
    // A tidy at every moment of their writes, each as a close runs one.
    while (others.writing()) {
        tidyTrace(log);
        ++tidies;
        QThread::msleep(10);
    }
    EXPECT_TRUE(others.writersSucceeded());
    EXPECT_GT(tidies, 0);
    // Each key from either writer must still hold its number, whatever moment the tidies ran at.
    for (const auto& [section, prefix] : {std::pair{"N100", "one"}, {"Zed", "two"}}) {
        QStringList missing;
        for (int i = 0; i < 300; ++i) {
            const QString key = prefix + QString::number(i);
            if (ReadIniString(section, key, "", log) != QString::number(i))
                missing << key;
        }
        EXPECT_EQ(missing, QStringList()) << section;
    }
}

TEST_F(LogTidyingTest, TidyingKeepsTheFileEncoding) {
    // For each listed encoding with its mark, lone LF and CR ends become CR LF, the é section
    // sorts after a, and the mark and encoding are kept.
    for (const textfiles::Encoding& c : textfiles::kEncodings) {
        SCOPED_TRACE(c.name);
        QStringEncoder encode(c.encoding);
        const auto bytesOf = [&](const QString& text) {
            return c.mark + QByteArray(encode.encode(text));
        };
        ASSERT_TRUE(writeBytes(log, bytesOf("[é]\nà=1\n[a]\rb=2")));
        SortIniSections(log);
        EXPECT_EQ(readBytes(log), bytesOf("[a]\r\nb=2\r\n[é]\r\nà=1\r\n"));
        SeparateIniSections(log, false);
        EXPECT_EQ(readBytes(log), bytesOf("[a]\r\nb=2\r\n\r\n[é]\r\nà=1\r\n"));

        // A file with only the mark stays exactly the mark after separation.
        ASSERT_TRUE(writeBytes(log, c.mark));
        SeparateIniSections(log, false);
        EXPECT_EQ(readBytes(log), c.mark) << "an empty file is written back empty";
    }
}

TEST_F(LogTidyingTest, MissingFileIsNeverCreatedAndEmptyPathIsTheSettingsFile) {
    SeparateIniSections(log, false);
    SeparateIniSections(log, true);
    EXPECT_FALSE(QFile::exists(log));
    // A folder path is passed to both routines, and neither may raise or change anything.
    SeparateIniSections(tmp.path(), false); // a folder is no file
    SortIniSections(tmp.path());

    // With the program placed, an empty path tidies prog.INI beside it. The program path is
    // cleared before the check, so a failure cannot leave it set.
    ProgramPath::setForTesting(tmp.path() + "/prog");
    ASSERT_TRUE(writeBytes(tmp.path() + "/prog.INI", "[b]\r\n[a]\r\n"));
    SortIniSections(QString());
    SeparateIniSections(QString(), false);
    ProgramPath::setForTesting(QString());
    EXPECT_EQ(readBytes(tmp.path() + "/prog.INI"), "[a]\r\n\r\n[b]\r\n");
}

TEST_F(LogTidyingTest, FailedRewriteRaisesAndLeavesTheFileWhole) {
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QString("[%1]").arg(300 - i) << "source=/home/user/photos/picture.jpg";
    const QByteArray before = crlf(lines);
    ASSERT_TRUE(writeBytes(log, before));
    // A size limit one byte under the file makes the rewrite fail. The log must keep its old
    // bytes, and no other file may be left in the folder.
    FileSizeLimit limit(before.size() - 1);
    try {
        SortIniSections(log);
        ADD_FAILURE() << "no file error";
    } catch (const EFCreateError& e) {
        // The message begins with the French could-not-create text quoting the path, and the
        // system's reason follows it.
        EXPECT_TRUE(e.message().startsWith(
            QString::fromUtf8("Impossible de créer le fichier \"%1\". ").arg(log)))
            << e.message().toStdString();
        EXPECT_GT(e.message().size(),
                  QString("Impossible de créer le fichier \"%1\". ").arg(log).size())
            << "the system's reason follows";
    }
    EXPECT_THROW(SeparateIniSections(log, false), EFCreateError);
    EXPECT_EQ(readBytes(log), before);
    EXPECT_EQ(entriesOf(tmp.path()), QStringList{"_TRACE.LOG"});
}

TEST_F(LogTidyingTest, UnderARuleThatRefusesLinksALinkedLogIsNeitherReadNorRewritten) {
    const QString outside = tmp.path() + "/outside.txt";
    const QByteArray secret = "[b]\nx=1\n[A]\ny=2\n";
    ASSERT_TRUE(writeBytes(outside, secret));
    const QString logs = tmp.path() + "/LOGS/";
    ASSERT_TRUE(QDir().mkpath(logs));
    // Two links in the log folder: one to a file with sections, one to a path that does not exist.
    ASSERT_TRUE(QFile::link(outside, logs + "_TRACE.LOG"));
    ASSERT_TRUE(QFile::link(tmp.path() + "/nothing.txt", logs + "_JOURNAL.LOG"));
    const QString linked =
        QString::fromUtf8("Impossible de créer le fichier \"%1\". ") + qt_error_string(ELOOP);
    for (const QString& name : {QString("_TRACE.LOG"), QString("_JOURNAL.LOG")}) {
        for (int routine = 0; routine < 2; ++routine) {
            try {
                if (routine == 0)
                    SortIniSections(logs + name, LinkRule::NotAtFileNorFolder);
                else
                    SeparateIniSections(logs + name, false, LinkRule::NotAtFileNorFolder);
                ADD_FAILURE() << "no file error from routine " << routine;
            } catch (const EFCreateError& e) {
                // Under NotAtFileNorFolder both routines refuse each link with ELOOP. The linked
                // file keeps its bytes, and the dangling link's target is never created.
                EXPECT_EQ(e.message(), linked.arg(logs + name));
            }
        }
    }
    EXPECT_EQ(readBytes(outside), secret);
    EXPECT_FALSE(QFile::exists(tmp.path() + "/nothing.txt"));
    EXPECT_EQ(entriesOf(logs), (QStringList{"_JOURNAL.LOG", "_TRACE.LOG"}));

    // A log folder that is a link holds no log to tidy.
    ASSERT_TRUE(QFile::link(tmp.path() + "/LOGS", tmp.path() + "/LINKED"));
    ASSERT_TRUE(writeBytes(tmp.path() + "/LOGS/DOSSIERS_TRACE.LOG", secret));
    SortIniSections(tmp.path() + "/LINKED/DOSSIERS_TRACE.LOG", LinkRule::NotAtFileNorFolder);
    SeparateIniSections(tmp.path() + "/LINKED/DOSSIERS_TRACE.LOG", false,
                        LinkRule::NotAtFileNorFolder);
    EXPECT_EQ(readBytes(tmp.path() + "/LOGS/DOSSIERS_TRACE.LOG"), secret);
}

TEST_F(LogTidyingTest, UnreadableFileRaisesTheOpenError) {
    // A file whose first bytes cannot be read, even by the super-user.
    const QString unreadable = "/proc/self/mem";
    if (!QFileInfo(unreadable).isFile())
        GTEST_SKIP() << "no " << unreadable.toStdString();
    // Both routines must raise EFOpenError with a message that names the file.
    for (int routine = 0; routine < 2; ++routine) {
        try {
            if (routine == 0)
                SortIniSections(unreadable);
            else
                SeparateIniSections(unreadable, false);
            ADD_FAILURE() << "no file error from routine " << routine;
        } catch (const EFOpenError& e) {
            EXPECT_TRUE(e.message().startsWith(
                QString::fromUtf8("Impossible d'ouvrir le fichier \"/proc/self/mem\". ")))
                << e.message().toStdString();
        }
    }
}

TEST_F(LogTidyingTest, ValueRoutinesSeeTheTidiedFile) {
    WriteIniString("b", "x", "1", log);
    WriteIniString("a", "y", "2", log);
    tidyTrace(log);
    // Section a is now earlier, so z goes after y inside it, and the new section c goes at the
    // end.
    WriteIniString("a", "z", "3", log); // now an earlier section
    WriteIniString("c", "w", "4", log);
    EXPECT_EQ(linesOnDisk(), (QStringList{"[a]", "y=2", "z=3", "", "[b]", "x=1", "[c]", "w=4"}));

    // A name holding a line break stays on one line through the tidying.
    WriteIniString("d", "bad\r\n[a]\r\nname", "v", log);
    tidyTrace(log);
    EXPECT_EQ(ReadIniString("d", "bad\r\n[a]\r\nname", "", log), "v");
    int headers = 0;
    for (const QString& line : linesOnDisk())
        headers += line.startsWith('[') ? 1 : 0;
    EXPECT_EQ(headers, 4);
}

} // namespace

TEST_F(LogTidyingTest, TidyingKeepsBytesThatAreNotUtf8) {
    // A journal of a day whose file name came in Latin-1.
    const QString journal = tmp.path() + "/_JOURNAL.LOG";
    ASSERT_TRUE(writeBytes(journal, "[07/03/2024 (jeudi)]\r\nR\xE9sum\xE9.pdf=.pdf\r\n"
                                    "[08/03/2024 (vendredi)]\r\na.jpg=.jpg\r\n"));
    // Separation passes bytes that are not UTF-8 through unchanged.
    SeparateIniSections(journal, false);
    EXPECT_EQ(readBytes(journal), "[07/03/2024 (jeudi)]\r\nR\xE9sum\xE9.pdf=.pdf\r\n\r\n"
                                  "[08/03/2024 (vendredi)]\r\na.jpg=.jpg\r\n");
    // A trace whose section and folder hold such bytes: sorted and spaced as
    // any other, the section found as a header.
    ASSERT_TRUE(
        writeBytes(log, "[b]\r\nd=/t\r\n[R\xE9sum\xE9]\r\nd=/t/\xE9t\xE9\r\n[a]\r\nd=/t\r\n"));
    // The section holding such bytes is recognized as a header and sorted after b, with an empty
    // line before it.
    tidyTrace(log);
    EXPECT_EQ(readBytes(log), "[a]\r\nd=/t\r\n\r\n[b]\r\nd=/t\r\n\r\n"
                              "[R\xE9sum\xE9]\r\nd=/t/\xE9t\xE9\r\n");
}

TEST_F(LogTidyingTest, APipeADeviceOrAFileTooLargeIsRefusedWithoutWaiting) {
    int n = 0;
    // Each case from notafile::cases expects an open error with its own reason. When a case makes
    // nothing, a PipeWatchdog watches the path for three seconds and records whether an open came
    // in.
    for (const notafile::Case& c : notafile::cases()) {
        SCOPED_TRACE(c.what);
        // Cases marked throughLink run with links followed; the others run with links refused.
        const LinkRule links = c.throughLink ? LinkRule::Follow : LinkRule::NotAtFileNorFolder;
        const QString path = tmp.path() + QString("/refused%1.LOG").arg(++n);
        std::optional<PipeWatchdog> dog;
        if (c.make)
            c.make(path);
        else
            dog.emplace(FileSystem::encode(path), std::chrono::seconds(3));
        // A 256 MB memory limit turns any attempt to read an oversized file whole into bad_alloc,
        // which is reported as a failure instead of the expected open error.
        const MemoryLimit limit(256 << 20);
        for (int routine = 0; routine < 2; ++routine) {
            try {
                if (routine == 0)
                    SortIniSections(path, links);
                else
                    SeparateIniSections(path, false, links);
                ADD_FAILURE() << "no file error from routine " << routine;
            } catch (const EFOpenError& e) {
                EXPECT_EQ(e.message(),
                          QString::fromUtf8("Impossible d'ouvrir le fichier \"%1\". %2")
                              .arg(path, QString::fromUtf8(c.reason)));
            } catch (const std::bad_alloc&) {
                ADD_FAILURE() << "the memory ran out in routine " << routine;
            } catch (const Exception& e) {
                ADD_FAILURE() << e.message().toStdString();
            }
        }
        if (dog) {
            // An open that came in on the watched pipe means a routine waited on it, which fails
            // the case.
            EXPECT_FALSE(dog->cameIn()) << "an open waited on the pipe";
        }
    }
}

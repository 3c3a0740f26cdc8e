/*
 * Tests the settings-file helpers: names taken from the program path, reading and writing strings,
 * integers and booleans, failures raised as EIniFileException, and the handling of symbolic links.
 * A fixture places a program under a temporary folder through ProgramPath::setForTesting, so the
 * default settings file is that program's base name with an INI extension, in the same folder.
 * Expectations are checked on raw bytes, which show sections and entries written with CR LF ends.
 * Guards that limit file size or open descriptors drive the failure paths, and each expects the
 * target file to be left as it was.
 */
#include "tovu_ini.h"

#include "FileSizeLimit.h"
#include "FileSystem.h"
#include "OpenFilesLimit.h"
#include "ProgramPath.h"
#include "TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <functional>

using namespace textfiles;

namespace {

// Places "the program" in a temporary folder for the test's duration.
class TovuIniTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // A name with two dots, showing that only the last extension is cut.
        placeProgram("Outils/Tri.bis.exe");
    }
    void TearDown() override { ProgramPath::setForTesting(QString()); }

    void placeProgram(const QString& relative) {
        const QString path = tmp.path() + "/" + relative;
        // Only the program's folder is created; the program file itself need not exist for the
        // name routines.
        QDir().mkpath(path.left(path.lastIndexOf('/')));
        ProgramPath::setForTesting(path);
    }
    QString file(const QString& name) const { return tmp.path() + "/" + name; }

    QTemporaryDir tmp;
};

TEST_F(TovuIniTest, NameRoutinesCutTheProgramPath) {
    struct Case {
        const char* program;
        const char* upper;
        const char* base;
        const char* folder;
        const char* ini;
    };
    // Worked case: Outils/Tri.bis.exe gives base Tri.bis, upper TRI.BIS and settings file
    // Outils/Tri.bis.INI. Only ASCII letters are raised, so éclair becomes éCLAIR and É stays as
    // it is. A name without an extension is kept whole, and a dot in a folder name such as Bin.d
    // is not taken as an extension.
    const Case cases[] = {
        {"Outils/Tri.bis.exe", "TRI.BIS", "Tri.bis", "Outils/", "Outils/Tri.bis.INI"},
        {"ÉTÉ/Éclair", "ÉCLAIR", "Éclair", "ÉTÉ/", "ÉTÉ/Éclair.INI"},
        {"été/éclair.bin", "éCLAIR", "éclair", "été/", "été/éclair.INI"},
        {"Bin.d/prog", "PROG", "prog", "Bin.d/", "Bin.d/prog.INI"},
        {"Bin/SortivaneParDate", "SORTIVANEPARDATE", "SortivaneParDate", "Bin/",
         "Bin/SortivaneParDate.INI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        placeProgram(QString::fromUtf8(c.program));
        EXPECT_EQ(GetUpperExeName(), QString::fromUtf8(c.upper));
        // GetExeBaseName(true) must equal GetUpperExeName for every program path.
        EXPECT_EQ(GetExeBaseName(true), QString::fromUtf8(c.upper));
        EXPECT_EQ(GetExeBaseName(false), QString::fromUtf8(c.base));
        EXPECT_EQ(GetExeFolder(), file(QString::fromUtf8(c.folder)));
        EXPECT_EQ(GetDefaultIniPath(), file(QString::fromUtf8(c.ini)));
    }
}

TEST_F(TovuIniTest, EmptyPathIsTheDefaultFileAndABlankIsAPath) {
    // A null path writes the default settings file. The read in lower case shows that sections and
    // keys match without regard to case.
    WriteIniString("OPTIONS", "DOSSIER", "/srv/photos", QString());
    EXPECT_EQ(readBytes(GetDefaultIniPath()), "[OPTIONS]\r\nDOSSIER=/srv/photos\r\n");
    EXPECT_EQ(ReadIniString("options", "dossier", "", QString()), "/srv/photos");

    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    // A single blank is not treated as empty: it names a file called by that blank in the current
    // folder, which is reset before any check can fail.
    WriteIniBool("OPTIONS", "A", true, " ");
    QDir::setCurrent(previous);
    EXPECT_EQ(readBytes(file(" ")), "[OPTIONS]\r\nA=1\r\n");
}

TEST_F(TovuIniTest, WritesIntegersAndBooleansInTheirTextForm) {
    const QString path = file("s.ini");
    WriteIniInteger("S", "neg", -5, path);
    // INT_MIN is written out in full as text.
    WriteIniInteger("S", "min", INT_MIN, path);
    WriteIniInteger("S", "zero", 0, path);
    WriteIniBool("S", "yes", true, path);
    WriteIniBool("S", "no", false, path);
    EXPECT_EQ(readBytes(path), "[S]\r\nneg=-5\r\nmin=-2147483648\r\nzero=0\r\nyes=1\r\nno=0\r\n");
}

TEST_F(TovuIniTest, ReadIniBoolTakesIntegerTextElseTheDefault) {
    const QString path = file("b.ini");
    struct Case {
        const char* stored; // nullptr: no key
        bool withFalseDefault;
        bool withTrueDefault;
    };
    // ReadIniBool uses only text that converts to an integer, giving true for any nonzero value.
    // Anything else gives the default: a trailing blank, a bare 0x, or a number outside int such
    // as 2147483648. Leading blanks, a sign, and $ or 0x hexadecimal are accepted, so $A reads as
    // 10 and gives true.
    const Case cases[] = {
        {nullptr, false, true}, {"", false, true},           {"oui", false, true},
        {"0x", false, true},    {"4294967296", false, true}, {"2147483648", false, true},
        {"1 ", false, true},    {"1", true, true},           {"-1", true, true},
        {"2", true, true},      {"+1", true, true},          {"$A", true, true},
        {"0x10", true, true},   {" 7", true, true},          {"0", false, false},
        {"00", false, false},   {"0x0", false, false},       {"-0", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own numbered key, so a case with no stored text really has no key.
        const QString key = QString::number(n++);
        if (c.stored)
            WriteIniString("B", key, QString::fromUtf8(c.stored), path);
        EXPECT_EQ(ReadIniBool("B", key, false, path), c.withFalseDefault)
            << (c.stored ? c.stored : "(none)");
        EXPECT_EQ(ReadIniBool("B", key, true, path), c.withTrueDefault)
            << (c.stored ? c.stored : "(none)");
    }
}

// Reads stop at 2047 characters. A returned default is cut the same way, and a missing file gives
// the default.
TEST_F(TovuIniTest, ReadsAreCutAt2047Characters) {
    const QString path = file("long.ini");
    const QString longText(2500, QLatin1Char('x'));
    WriteIniString("S", "long", longText, path);
    EXPECT_EQ(ReadIniString("S", "long", "", path), longText.left(2047));
    EXPECT_EQ(ReadIniString("S", "absent", longText, path), longText.left(2047));
    const QString exact(2047, QLatin1Char('y'));
    WriteIniString("S", "exact", exact, path);
    EXPECT_EQ(ReadIniString("S", "exact", "", path), exact);
    EXPECT_EQ(ReadIniString("S", "long", "default", file("missing.ini")), "default");
}

TEST_F(TovuIniTest, FailedWriteRaisesNamingThePath) {
    const QString path = file("no/such/folder/s.ini");
    // The three write routines fail the same way. The message names the path, then CR LF, then the
    // system's reason for the missing folder.
    for (int routine = 0; routine < 3; ++routine) {
        try {
            if (routine == 0)
                WriteIniString("S", "k", "v", path);
            else if (routine == 1)
                WriteIniInteger("S", "k", 1, path);
            else
                WriteIniBool("S", "k", true, path);
            ADD_FAILURE() << "no exception from routine " << routine;
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8("Impossible d'écrire dans ") + path + "\r\n" +
                                       qt_error_string(ENOENT));
        }
    }
    // A failed write creates none of the missing folders, and a later read falls back to the
    // default.
    EXPECT_FALSE(QDir(file("no")).exists());
    EXPECT_EQ(ReadIniString("S", "k", "d", path), "d");

    // A full disk: the old file stays whole.
    const QString settings = file("settings.ini");
    WriteIniString("S", "k", "old", settings);
    const QByteArray before = readBytes(settings);
    // A 1024-byte size limit makes writing 4000 characters fail; the file must keep its earlier
    // bytes exactly.
    FileSizeLimit limit(1024);
    EXPECT_THROW(WriteIniString("S", "k", QString(4000, QLatin1Char('n')), settings),
                 EIniFileException);
    EXPECT_EQ(readBytes(settings), before);
}

TEST_F(TovuIniTest, LogWritesThatNeedNotReachTheDeviceFollowTheSameRules) {
    const QString log = file("_TRACE.LOG");
    ASSERT_TRUE(writeBytes(log, "[a]\r\nd1=x\r\n\r\n[b]\r\nd1=y\r\n"));
    // Even with IniDurability::Written, d2 is added to the existing section a, found from A, ahead
    // of its empty line. The new section c goes at the end.
    WriteIniString("A", "d2", "/t/a", log, IniDurability::Written);
    WriteIniString("c", "d1", "/t/c", log, IniDurability::Written);
    const QByteArray written = "[a]\r\nd1=x\r\nd2=/t/a\r\n\r\n[b]\r\nd1=y\r\n[c]\r\nd1=/t/c\r\n";
    EXPECT_EQ(readBytes(log), written);

    // The 16-byte limit is below the file's size, so the next write fails with EFBIG and the log
    // must keep its bytes.
    FileSizeLimit limit(16);
    try {
        WriteIniString("a", "d3", "/t/a", log, IniDurability::Written);
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Impossible d'écrire dans ") + log + "\r\n" +
                                   qt_error_string(EFBIG));
    }
    EXPECT_EQ(readBytes(log), written);
}

TEST_F(TovuIniTest, AWriteWithoutADescriptorLeftSaysSoAndChangesNothing) {
    const QString log = file("_TRACE.LOG");
    ASSERT_TRUE(writeBytes(log, "[a]\r\nd1=x\r\n"));
    struct Case {
        const char* name;
        QString path;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"a new settings file", file("settings.ini"),
         [&] {
             WriteIniString("S", "k", "v", file("settings.ini"));
         }},
        {"entries added to a log", log,
         [&] {
             // Several entries written in one call under LinkRule::NotAtFile must fail as a whole
             // when no descriptor can be opened.
             WriteIniEntries({{"a", "d2", "/t/a"}, {"b", "d1", "/t/b"}}, log,
                             IniDurability::Written, LinkRule::NotAtFile);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool existed = QFile::exists(c.path);
        const QByteArray before = readBytes(c.path);
        try {
            // With no descriptors left, writing a new file and appending to an existing log must
            // both fail with the EMFILE reason. Afterwards the path must exist only if it did
            // before, with the same bytes.
            const OpenFilesLimit none(0);
            c.write();
            ADD_FAILURE() << "no exception";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8("Impossible d'écrire dans ") + c.path +
                                       "\r\n" + FileSystem::reason(EMFILE));
        }
        EXPECT_EQ(QFile::exists(c.path), existed);
        EXPECT_EQ(readBytes(c.path), before);
    }
    // Every reason follows the plain text on a line of its own, said once.
    EXPECT_EQ(EIniFileException::writeFailed(log, FileSystem::reason(ENFILE)).message(),
              QString::fromUtf8("Impossible d'écrire dans ") + log + "\r\n" +
                  FileSystem::reason(ENFILE));
    EXPECT_EQ(EIniFileException::writeFailed(log, FileSystem::reason(ENOSPC)).message(),
              QString::fromUtf8("Impossible d'écrire dans ") + log + "\r\n" +
                  FileSystem::reason(ENOSPC));
}

TEST_F(TovuIniTest, OnlyTheDefaultSettingsFileIsWrittenThroughALink) {
    const QString outside = file("outside.ini");
    ASSERT_TRUE(writeBytes(outside, "[S]\r\nk=1\r\n"));
    // A link in the temporary folder, which is not the default settings path of the program placed
    // by SetUp.
    const QString planted = file("SortivaneParDate.INI");
    ASSERT_TRUE(QFile::link(outside, planted));
    // SettingsLinks gives NotAtFile for such a path, so each write refuses a link at the file
    // itself with ELOOP.
    EXPECT_EQ(SettingsLinks(planted), LinkRule::NotAtFile);
    const std::function<void()> writes[] = {
        [&] { WriteIniString("S", "k", "2", planted); },
        [&] { WriteIniInteger("S", "n", 3, planted); },
        [&] { WriteIniBool("T", "b", true, planted); },
    };
    for (const auto& write : writes) {
        try {
            write();
            ADD_FAILURE() << "no exception";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8("Impossible d'écrire dans ") + planted +
                                       "\r\n" + qt_error_string(ELOOP));
        }
    }
    // The target keeps its bytes, and the link is not replaced by a plain file.
    EXPECT_EQ(readBytes(outside), "[S]\r\nk=1\r\n");
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    // Nor is it read through: its target holds no setting of the folder's.
    EXPECT_EQ(ReadIniString("S", "k", "d", planted), "d");
    // SettingsFileRefusal gives the ELOOP reason for the planted link and an empty string for the
    // default file.
    EXPECT_EQ(SettingsFileRefusal(planted), qt_error_string(ELOOP));

    // The default settings file, beside the program, is the user's own.
    ASSERT_TRUE(QFile::link(outside, GetDefaultIniPath()));
    EXPECT_EQ(SettingsLinks(QString()), LinkRule::Follow);
    EXPECT_EQ(SettingsLinks(GetDefaultIniPath()), LinkRule::Follow);
    WriteIniString("S", "k", "2", QString());
    WriteIniBool("S", "b", false, GetDefaultIniPath());
    EXPECT_EQ(readBytes(outside), "[S]\r\nk=2\r\nb=0\r\n");
    EXPECT_EQ(ReadIniString("S", "k", "d", QString()), "2");
    EXPECT_EQ(SettingsFileRefusal(QString()), QString());
}

// SplitToArray cuts at each exact, case-sensitive occurrence of the delimiter and keeps inner
// empty parts. It drops a single last empty part, and an empty delimiter leaves the text whole.
// Worked case: --- with -- is cut once after the first two dashes, giving an empty part and -.
TEST(SplitToArray, CutsAtEveryDelimiterAndDropsALastEmptyPart) {
    struct Case {
        const char* text;
        const char* delimiter;
        QStringList parts;
    };
    const Case cases[] = {
        {"10:20:30:40", ":", {"10", "20", "30", "40"}},
        {"a::b", ":", {"a", "", "b"}},
        {"a:", ":", {"a"}},
        {"a::", ":", {"a", ""}},
        {":a", ":", {"", "a"}},
        {"", ":", {}},
        {"a", ":", {"a"}},
        {"a--b-c", "--", {"a", "b-c"}},
        {"a:b", "", {"a:b"}},
        {"aXbxc", "x", {"aXb", "c"}},
        {"---", "--", {"", "-"}},
    };
    for (const Case& c : cases) {
        // Starts with a stale entry to show the list is cleared before it is filled.
        TarrayOfString parts{"stale"};
        SplitToArray(QString::fromUtf8(c.text), QString::fromUtf8(c.delimiter), parts);
        EXPECT_EQ(parts, c.parts) << c.text << " / " << c.delimiter;
    }
}

} // namespace

// Names that are not valid UTF-8 beside names that look the same once shown:
// every routine that takes a path acts on the very entry it is handed.
#include "tovu_DIR.h"
#include "tovu_FILE.h"
#include "tovu_WIN.h"
#include "tovu_ini.h"

#include "DateTimeValue.h"
#include "DialogRecorder.h"
#include "DirectorySearch.h"
#include "FileSystem.h"
#include "ProgramPath.h"
#include "TreeFixture.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// "caf\x82.txt" is a name from an old code page; "caf\xEF\xBF\xBD.txt" is
// named with the bytes of U+FFFD, which is how the first one is shown.
const QByteArray kStray = "caf\x82.txt";
const QByteArray kLookAlike = "caf\xEF\xBF\xBD.txt";
// Distinct times let a stamp read through one name be told apart from its look-alike's.
constexpr time_t kStrayTime = 1368374400;     // 2013-05-12
constexpr time_t kLookAlikeTime = 1600000000; // 2020-09-13

// Converts epoch seconds in local time to the program's date-time value, the form GetFileTimeStamp
// is compared in.
double stampOf(time_t seconds) {
    return DateTimeValue::fromDateTime(QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime));
}

// A folder entry with only its type set. It blanks real folders in snapshots and stands for
// folders a case expects to be created.
tree::Entry folderEntry() {
    tree::Entry entry;
    entry.type = 'd';
    return entry;
}

// A snapshot in which folders count by their names only: their times change
// whenever an entry comes or goes.
tree::Snapshot contentsOf(const QByteArray& root) {
    tree::Snapshot snapshot = tree::snapshot(root);
    // Files keep every recorded detail; only folders are reduced to the bare entry.
    for (auto& [path, entry] : snapshot) {
        if (entry.type == 'd')
            entry = folderEntry();
    }
    return snapshot;
}

using Change = std::function<void(tree::Snapshot*)>;

// The change for cases expected to leave the tree as it was.
void none(tree::Snapshot*) {}

// The entry `from`, and everything below it, now stands at `to`.
Change moved(const QByteArray& from, const QByteArray& to) {
    // Builds a new snapshot because keys change. Moving dossier\x82 to cible/dossier\x82 maps
    // dossier\x82/un.txt to cible/dossier\x82/un.txt, since mid keeps "/un.txt". The "/" in the
    // prefix test leaves a sibling whose name only starts with from in place.
    return [from, to](tree::Snapshot* s) {
        tree::Snapshot out;
        for (const auto& [path, entry] : *s) {
            if (path == from || path.startsWith(from + '/'))
                out[to + path.mid(from.size())] = entry;
            else
                out[path] = entry;
        }
        *s = out;
    };
}

Change copied(const QByteArray& from, const QByteArray& to) {
    // The copy is expected to carry the very entry recorded for its source.
    return [from, to](tree::Snapshot* s) {
        (*s)[to] = s->at(from);
    };
}

// Each listed folder is expected to appear as a bare folder entry.
Change madeFolders(const QList<QByteArray>& folders) {
    return [folders](tree::Snapshot* s) {
        for (const QByteArray& folder : folders)
            (*s)[folder] = folderEntry();
    };
}

class LookAlikeNames : public ::testing::Test {
public:
    // dir is the text path handed to the routines, and root is the same path as bytes for the tree
    // helpers, which work on raw names.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path();
        root = FileSystem::encode(dir);
        build();
    }
    void TearDown() override { tree::removeAll(root); }

    // The folder as the test starts it, built anew.
    void rebuild() {
        // Each case starts from an identical tree: removed, remade with owner-only permissions,
        // then filled.
        tree::removeAll(root);
        tree::makeDir(root, 0700);
        build();
    }

    void build() {
        // The stray and its look-alike differ in content, mode and time, so a routine that reaches
        // the wrong one shows up in its result or in the snapshot.
        tree::writeFile(raw(kStray), "octet isolé", 0644, kStrayTime);
        tree::writeFile(raw(kLookAlike), "sosie", 0600, kLookAlikeTime);
        // A second file pair with two stray bytes, then two look-alike folders holding different
        // numbers of files.
        tree::writeFile(raw("bad\xFF\xFE.txt"), "bad bytes");
        tree::writeFile(raw("bad\xEF\xBF\xBD\xEF\xBF\xBD.txt"), "bad look-alike");
        tree::makeDir(raw("dossier\x82"));
        tree::writeFile(raw("dossier\x82/un.txt"), "1");
        tree::writeFile(raw("dossier\x82/deux.txt"), "2");
        tree::makeDir(raw("dossier\xEF\xBF\xBD"));
        tree::writeFile(raw("dossier\xEF\xBF\xBD/seul.txt"), "seul");
        // cible is the empty target folder for copies and moves.
        tree::makeDir(raw("cible"));
    }

    // The path as the program carries it: the text of the name's bytes.
    QString at(const QByteArray& name) const { return dir + '/' + FileSystem::decode(name); }
    // Joins bytes without conversion, so the result names exactly the entry on disk.
    QByteArray raw(const QByteArray& name) const { return root + '/' + name; }

    QTemporaryDir tmp;
    QString dir;
    QByteArray root;
};

} // namespace

TEST_F(LookAlikeNames, DirectorySearchListsBothNamesApartAndEachSpellsItsOwnEntry) {
    QList<QByteArray> names;
    // The pattern matches both names, and each found name, encoded back to bytes, must equal one
    // of the two originals rather than its shown form.
    for (const SearchEntry& entry : DirectorySearch::find(dir, QStringLiteral("caf*"), 0))
        names << FileSystem::encode(entry.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, QList<QByteArray>({kStray, kLookAlike}));
    // The root holds four files; folders and their contents are not counted.
    EXPECT_EQ(CountFilesInFolder(dir, QStringLiteral("*.*")), 4);
    // Each folder counts only its own files: two in one, one in its look-alike.
    EXPECT_EQ(CountFilesInFolder(at("dossier\x82"), QStringLiteral("*.*")), 2);
    EXPECT_EQ(CountFilesInFolder(at("dossier\xEF\xBF\xBD"), QStringLiteral("*.*")), 1);
    int tree = 0;
    // The tree count from the slash-ended folder finds its two files, not the three spread across
    // both look-alike folders.
    EXPECT_TRUE(CountTreeMatches(at("dossier\x82/"), QStringLiteral("*.*"), tree));
    EXPECT_EQ(tree, 2);
}

TEST_F(LookAlikeNames, EachRoutineActsOnItsOwnEntryAndLeavesTheLookAlikeAlone) {
    // Each case gives a label for failure messages, the call to make on the fixture, the expected
    // return, and the change it should make to the tree snapshot.
    struct Case {
        const char* routine;
        std::function<bool(const LookAlikeNames&)> call;
        bool result;
        Change change;
    };
    // "caf\x83.txt", "bad\xFE\xFF.txt" and "dossier\x83" do not exist: only
    // names that look the same do.
    const Case cases[] = {
        {"IsFile", [](auto& t) { return IsFile(t.at(kStray)); }, true, none},
        {"IsFile of a name only a look-alike has",
         [](auto& t) { return IsFile(t.at("caf\x83.txt")); }, false, none},
        {"IsFolder", [](auto& t) { return IsFolder(t.at("dossier\x82")); }, true, none},
        {"IsFolder of a name only a look-alike has",
         [](auto& t) { return IsFolder(t.at("dossier\x83")); }, false, none},
        {"GetFileTimeStamp",
         [](auto& t) { return GetFileTimeStamp(t.at(kStray)) == stampOf(kStrayTime); }, true, none},
        {"GetFileTimeStamp of the look-alike",
         [](auto& t) { return GetFileTimeStamp(t.at(kLookAlike)) == stampOf(kLookAlikeTime); },
         true, none},
        {"GetFileTimeStamp of a name only a look-alike has",
         [](auto& t) { return GetFileTimeStamp(t.at("caf\x83.txt")) == 0; }, true, none},
        {"CopyFileTo", [](auto& t) { return CopyFileTo(t.at(kStray), t.at("cible/" + kStray)); },
         true, copied(kStray, "cible/" + kStray)},
        {"CopyFileTo of a name only a look-alike has",
         [](auto& t) { return CopyFileTo(t.at("caf\x83.txt"), t.at("cible/x.txt")); }, false, none},
        {"CopyFileTo onto the look-alike",
         [](auto& t) { return CopyFileTo(t.at(kStray), t.at(kLookAlike)); }, false, none},
        {"MoveFileTo", [](auto& t) { return MoveFileTo(t.at(kStray), t.at("cible/" + kStray)); },
         true, moved(kStray, "cible/" + kStray)},
        {"MoveFileTo of two stray bytes",
         [](auto& t) { return MoveFileTo(t.at("bad\xFF\xFE.txt"), t.at("cible/bad\xFF\xFE.txt")); },
         true, moved("bad\xFF\xFE.txt", "cible/bad\xFF\xFE.txt")},
        {"MoveFileTo of a name only a look-alike has",
         [](auto& t) { return MoveFileTo(t.at("bad\xFE\xFF.txt"), t.at("cible/x.txt")); }, false,
         none},
        {"MoveFileTo onto the look-alike",
         [](auto& t) { return MoveFileTo(t.at(kStray), t.at(kLookAlike)); }, false, none},
        {"MoveFileTo onto itself", [](auto& t) { return MoveFileTo(t.at(kStray), t.at(kStray)); },
         true, none},
        {"MoveFileViaShell",
         [](auto& t) { return MoveFileViaShell(t.at("dossier\x82"), t.at("cible/dossier\x82")); },
         true, moved("dossier\x82", "cible/dossier\x82")},
        {"CreateDir beside a look-alike",
         [](auto& t) { return CreateDir(t.at("dossier\x83/sous\x82")); }, true,
         madeFolders({"dossier\x83", "dossier\x83/sous\x82"})},
    };
    // Each case rebuilds the tree, applies its expected change to a snapshot taken before the
    // call, then compares the tree after the call. Any dialog shown counts as a failure, so
    // routines report only through their results.
    for (const Case& c : cases) {
        rebuild();
        const tree::Snapshot before = contentsOf(root);
        tree::Snapshot expected = before;
        c.change(&expected);
        DialogRecorder recorder;
        // Passing *this lets each lambda build its paths with at().
        EXPECT_EQ(c.call(*this), c.result) << c.routine;
        EXPECT_EQ(contentsOf(root), expected) << c.routine;
        EXPECT_TRUE(recorder.shown.isEmpty()) << c.routine;
    }
}

TEST_F(LookAlikeNames, TheTrashTakesTheExactNameAndCanRestoreIt) {
    // The trash folder is built from XDG_DATA_HOME alone, so the test relies on that variable
    // being set.
    const QByteArray trash = FileSystem::encode(qEnvironmentVariable("XDG_DATA_HOME")) + "/Trash";
    // The test checks the home trash, which is used only for entries on the home's file system,
    // and is skipped otherwise.
    if (tree::deviceOf(FileSystem::encode(qEnvironmentVariable("HOME"))) != tree::deviceOf(root))
        GTEST_SKIP() << "the temporary folder is not on the home's file system";
    tree::Snapshot expected = contentsOf(root);
    // Only the stray file should leave the root.
    expected.erase(kStray);

    DialogRecorder recorder;
    EXPECT_TRUE(SendToRecycleBin(at(kStray)));
    EXPECT_TRUE(recorder.shown.isEmpty());
    EXPECT_EQ(contentsOf(root), expected);
    // The trashed file keeps its raw name and its content.
    EXPECT_EQ(tree::readAll(trash + "/files/" + kStray), "octet isolé");
    const QList<QByteArray> info =
        tree::readAll(trash + "/info/" + kStray + ".trashinfo").split('\n');
    // The Path= line holds the original path percent-encoded. Decoded, it must be the raw bytes,
    // so a restore would bring back the exact name.
    const auto path = std::find_if(info.cbegin(), info.cend(),
                                   [](const QByteArray& line) { return line.startsWith("Path="); });
    ASSERT_NE(path, info.cend());
    EXPECT_EQ(QByteArray::fromPercentEncoding(path->mid(5)), raw(kStray));
    // Removes what this test put into the shared trash so that repeated runs start clean.
    tree::removeAll(trash + "/files/" + kStray);
    tree::removeAll(trash + "/info/" + kStray + ".trashinfo");
}

TEST_F(LookAlikeNames, SettingsAndLogsKeepBothNamesApartAndReadBackExactly) {
    // Settings file, section, key and value: each with a stray byte, each
    // beside its look-alike.
    const QString settings = at("r\xE9glages.INI");
    const QString stray = FileSystem::decode(kStray);
    const QString lookAlike = FileSystem::decode(kLookAlike);
    // Writes, in order: the stray everywhere, the look-alike everywhere, a look-alike key under
    // the stray section, and the stray key again under a section differing from the stray only in
    // case.
    WriteIniString(stray, stray, stray, settings);
    WriteIniString(lookAlike, lookAlike, lookAlike, settings);
    WriteIniString(stray, lookAlike, QStringLiteral("clé sosie"), settings);
    // The read below gives "remplacée", so this section name, equal but for case, lands in the
    // stray's section.
    WriteIniString(QStringLiteral("CAF") + stray.mid(3), stray, QStringLiteral("remplacée"),
                   settings);

    // The settings file is created under its raw name, not under the name it is shown as.
    EXPECT_TRUE(tree::exists(raw("r\xE9glages.INI")));
    EXPECT_FALSE(tree::exists(raw("r\xEF\xBF\xBDglages.INI")));
    const QByteArray bytes = tree::readAll(raw("r\xE9glages.INI"));
    // The contents stay valid UTF-8 even though names with stray bytes were written into them.
    EXPECT_TRUE(QByteArrayView(bytes).isValidUtf8());
    const QList<QByteArray> lines = bytes.split('\n');
    // Two headers, the stray's and the look-alike's, show that the case-only variant made no third
    // section.
    EXPECT_EQ(std::count_if(lines.cbegin(), lines.cend(),
                            [](const QByteArray& line) { return line.startsWith('['); }),
              2);

    EXPECT_EQ(ReadIniString(stray, stray, QString(), settings), "remplacée");
    EXPECT_EQ(ReadIniString(stray, lookAlike, QString(), settings), "clé sosie");
    EXPECT_EQ(ReadIniString(lookAlike, lookAlike, QString(), settings), lookAlike);
    // The look-alike section has no stray key, so the default comes back.
    EXPECT_EQ(ReadIniString(lookAlike, stray, QStringLiteral("absent"), settings), "absent");

    // A value with a stray byte, once encoded, reads back as the exact original bytes.
    WriteIniString(QStringLiteral("journal"), stray, stray, settings);
    EXPECT_EQ(FileSystem::encode(ReadIniString(QStringLiteral("journal"), stray, {}, settings)),
              kStray);
}

TEST_F(LookAlikeNames, TheDefaultSettingsFileIsWrittenThroughALinkToItsExactName) {
    // Only the default settings file, beside the program, is written through a link.
    ProgramPath::setForTesting(at("lien"));
    // The guard restores the program path however the test ends.
    const auto restore = qScopeGuard([] { ProgramPath::setForTesting(QString()); });
    // Two files of the same name in look-alike folders; the link points only at the first.
    tree::writeFile(raw("dossier\x82/log.INI"), "[A]\r\nx=1\r\n");
    tree::writeFile(raw("dossier\xEF\xBF\xBD/log.INI"), "[A]\r\nx=sosie\r\n");
    // The relative target resolves from the link's own folder, the root.
    ASSERT_EQ(::symlink("dossier\x82/log.INI", raw("lien.INI").constData()), 0);
    WriteIniString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"), at("lien.INI"));
    WriteIniString(QStringLiteral("B"), QStringLiteral("y"), QStringLiteral("3"), at("lien.INI"));
    // Both writes land in the link's target, in order and with CRLF line ends, while the
    // look-alike folder's file is untouched.
    EXPECT_EQ(tree::readAll(raw("dossier\x82/log.INI")), "[A]\r\nx=2\r\n[B]\r\ny=3\r\n");
    EXPECT_EQ(tree::readAll(raw("dossier\xEF\xBF\xBD/log.INI")), "[A]\r\nx=sosie\r\n");
    // The link itself stays a link instead of being replaced by a regular file.
    EXPECT_EQ(contentsOf(root).at("lien.INI").type, 'l');
}

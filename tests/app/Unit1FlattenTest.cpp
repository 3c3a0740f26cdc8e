/*
 * Checks the flatten command: Button2 counts the files below the root, asks for confirmation,
 * moves every file from the entered sub-folders into the root and ends with a summary box. The
 * first two tests check the text helpers of FlattenRules on their own. The others build real trees
 * under <tmp>/tree by their bytes, answer the message boxes through `boxes` and read the result
 * back with lstat. Several tests pump the event queue with EveryPump to watch the status, gauge
 * and cursor midway, or to press stop, start again or close the window during the run.
 */
#include "WindowFixture.h"

#include "AppControl.h"
#include "DirectorySearch.h"
#include "FileSystem.h"
#include "FlattenRules.h"
#include "FolderRules.h"
#include "OpenFilesLimit.h"
#include "TreeFixture.h"
#include "Unprivileged.h"

#include <QAction>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <functional>
#include <map>
#include <set>

namespace {

// Runs `step` at each pass of the event queue while it lives; the count and
// the walk pass once per folder.
class EveryPump {
public:
    // A zero-interval timer fires each time the event loop has handled its pending events, so
    // `step` runs whenever the flatten code lets events through.
    explicit EveryPump(std::function<void()> step) {
        // The timer is also the connection's context, so the step is disconnected when the
        // EveryPump goes out of scope.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(step));
        timer_.start(0);
    }

private:
    QTimer timer_;
};

// The flatten page's root is <tmp>/tree, also the working folder.
class FlattenTest : public WindowFixture {
protected:
    // The path is kept as bytes as well, because names created below it may not be UTF-8.
    void SetUp() override {
        WindowFixture::SetUp();
        tree = root + "/tree";
        treeBytes = FileSystem::encode(tree);
        tree::makeDir(treeBytes);
    }

    // Names that are not UTF-8 are beyond QTemporaryDir: the tree goes by its bytes.
    void TearDown() override {
        // The window is destroyed first, then the tree is removed by bytes, then the base fixture
        // ends.
        form.reset();
        tree::removeAll(treeBytes);
        WindowFixture::TearDown();
    }

    QByteArray at(const QByteArray& relative) const { return treeBytes + '/' + relative; }

    // "a/b/" makes a folder; any other path a file that holds its own path.
    void make(std::initializer_list<QByteArray> paths) {
        // Each file holds its own relative path, so a moved file tells where it came from:
        // root/c.txt reads "a/b/c/c.txt".
        for (const QByteArray& path : paths) {
            if (path.endsWith('/'))
                tree::makeDir(at(path.chopped(1)));
            else
                tree::writeFile(at(path), path);
        }
    }

    void link(const QByteArray& relative, const QByteArray& target) {
        // The target is stored as given, so relative targets such as ".." resolve from the link's
        // own folder.
        ASSERT_EQ(::symlink(target.constData(), at(relative).constData()), 0) << relative.data();
    }

    // The names of the entries in a folder of the tree that are not folders.
    std::set<QByteArray> filesIn(const QByteArray& relative) const {
        // lstat looks at the entry itself, so links count as non-folders whatever they point to,
        // even dangling ones or links to folders; an empty `relative` means the root.
        std::set<QByteArray> out;
        const QByteArray folder = relative.isEmpty() ? treeBytes : at(relative);
        for (const QByteArray& name : tree::names(folder)) {
            struct stat st {};
            if (::lstat((folder + '/' + name).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
                out.insert(name);
        }
        return out;
    }

    TForm1& startOnTree() { return start({tree}); }

    // The user presses the flatten button and answers OK to the question.
    void flatten(TForm1& f) {
        // The OK answer is queued before the click, because the question box is shown while the
        // click is handled.
        boxes.answer(mrOk);
        f.Button2->click();
    }

    // Expected texts are built here apart from FlattenQuestion and FlattenSummary, with the
    // window's \r\n breaks.
    static QString question(int count, const QString& name) {
        return QStringLiteral("Extraire les %1 fichiers contenus dans l'arborescence de :\r\n\r\n")
                   .arg(count) +
               name;
    }
    static QString summary(int count, const QString& root) {
        return QStringLiteral("%1 fichiers présents ou déplacés dans %2\r\n\r\nVous pouvez "
                              "supprimer les dossiers vides si vous le désirez")
            .arg(count)
            .arg(root);
    }
    // A shown box means the count is over and the question has been asked, so pumps use it to tell
    // counting from walking.
    bool questionAsked() const { return !boxes.shown.isEmpty(); }

    QString tree;
    QByteArray treeBytes;
};

using Names = std::set<QByteArray>;

} // namespace

TEST(FlattenRules, TextsAreThoseOfTheWindow) {
    EXPECT_EQ(FlattenQuestion(3, "Photos"),
              "Extraire les 3 fichiers contenus dans l'arborescence de :\r\n\r\nPhotos");
    // An empty name leaves nothing after the line breaks.
    EXPECT_EQ(FlattenQuestion(0, QString()),
              "Extraire les 0 fichiers contenus dans l'arborescence de :\r\n\r\n")
        << "the root folder has no name";
    EXPECT_EQ(FlattenStatusText(4, "a/b", "c.txt"), "4 - [a/b]=>c.txt");
    // A name holding "%1" or "%" appears as is, not as a further placeholder.
    EXPECT_EQ(FlattenStatusText(0, QString(), "%1 50%.txt"), "0 - []=>%1 50%.txt");
    EXPECT_EQ(FlattenSummary(2, "/"),
              "2 fichiers présents ou déplacés dans /\r\n\r\n"
              "Vous pouvez supprimer les dossiers vides si vous le désirez");
    // A stray byte of a name is shown as the replacement character.
    const QString stray = FileSystem::decode("caf\x82");
    EXPECT_EQ(FlattenStatusText(1, stray, stray + ".txt"), "1 - [caf\uFFFD]=>caf\uFFFD.txt");
    EXPECT_TRUE(FlattenQuestion(1, stray).endsWith("caf\uFFFD"));
}

// Each noted entry gives a line: "path" : reason. EEXIST gets the text for a name taken in the
// root; other errors get FileSystem::reason.
TEST(FlattenRules, TheSummaryListsWhatStayedUpToTwentyAndCountsTheRest) {
    FlattenLeft left;
    NoteFlattenLeft(left, "a/x.txt", EEXIST);
    NoteFlattenLeft(left, "b/%1.txt", EACCES);
    EXPECT_EQ(
        FlattenSummary(3, "/r", left),
        "3 fichiers présents ou déplacés dans /r\r\n\r\nCes éléments sont restés en place :"
        "\r\n\r\n\"a/x.txt\" : son nom est déjà pris dans le dossier racine\r\n\"b/%1.txt\" : " +
            FileSystem::reason(EACCES));
    // 27 entries in all: the split gives 4 heading lines, the 20 listed (a, b, c/0 … c/17) and one
    // last line counting the 7 others.
    for (int i = 0; i < 25; ++i)
        NoteFlattenLeft(left, QString("c/%1").arg(i), ENOSPC);
    const QStringList lines = FlattenSummary(3, "/r", left).split("\r\n");
    EXPECT_EQ(lines.size(), 4 + FlattenListed + 1);
    EXPECT_EQ(lines.value(4 + FlattenListed - 1), "\"c/17\" : " + FileSystem::reason(ENOSPC));
    EXPECT_EQ(lines.last(), "... et 7 autres");
}

// No answer is queued before the click, and nothing may change after the question. The count of 3
// is r.txt, a/a.txt and a/b/b.txt, since the hidden folder ".hid" is not counted.
TEST_F(FlattenTest, CancelCountsTheTreeAndChangesNothing) {
    make({"r.txt", "a/", "a/a.txt", "a/b/", "a/b/b.txt", ".hid/", ".hid/h.txt"});
    const tree::Snapshot before = tree::snapshot(treeBytes);
    TForm1& f = startOnTree();
    f.PageControl_Range->setCurrentIndex(1);
    // A nonzero tag shows the counter is reset even when the user cancels.
    f.JvStatusBar1->setTag(7);

    f.Button2->click();

    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].type, mtConfirmation);
    EXPECT_EQ(boxes.shown[0].text, question(3, "tree"));
    EXPECT_EQ(boxes.shown[0].buttons, QStringList({"OK", "Annuler"}));
    EXPECT_EQ(tree::snapshot(treeBytes), before);
    EXPECT_EQ(f.JvStatusBar1->tag(), 0) << "the counter is cleared before the question";
    EXPECT_TRUE(f.Gauge1->isHidden());
    EXPECT_EQ(f.PageControl_Range->currentIndex(), 1);
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_FALSE(f.FlattenRunning);
    EXPECT_EQ(AppControl::cursor(), crDefault);
}

// Files are moved and compared by their raw bytes; the status tag counts all three files.
TEST_F(FlattenTest, NamesThatAreNotUtf8AreFlattenedByTheirExactBytes) {
    // Two names that look the same once shown: each is moved as itself.
    make({"a/", "a/caf\x82.txt", "b/", "b/caf\xEF\xBF\xBD.txt", "caf\xC3\xA9/", "caf\xC3\xA9/x"});
    TForm1& f = startOnTree();

    flatten(f);

    EXPECT_EQ(filesIn(""), Names({"caf\x82.txt", "caf\xEF\xBF\xBD.txt", "x"}));
    EXPECT_EQ(tree::readAll(at("caf\x82.txt")), "a/caf\x82.txt");
    EXPECT_EQ(tree::readAll(at("caf\xEF\xBF\xBD.txt")), "b/caf\xEF\xBF\xBD.txt");
    EXPECT_EQ(f.JvStatusBar1->tag(), 3);
}

// Files of entered folders move whatever their names, hidden ones included, while hidden folders
// are never entered. That gives 6 files: r.txt, a.txt, README, .dot, b.txt and c.txt.
TEST_F(FlattenTest, ATreeEndsInItsRootWithItsFoldersLeftEmpty) {
    make({"r.txt", "a/", "a/a.txt", "a/README", "a/.dot", "a/b/", "a/b/b.txt", "a/b/c/",
          "a/b/c/c.txt", "a/.hidsub/", "a/.hidsub/y.txt", ".hid/", ".hid/h.txt", ".hid/sub/",
          ".hid/sub/x.txt"});
    TForm1& f = startOnTree();
    f.PageControl_Range->setCurrentIndex(1);
    f.PageControl_Fichiers->setCurrentIndex(1);
    ASSERT_EQ(f.JvFileListBox1->count(), 1);

    flatten(f);

    EXPECT_EQ(filesIn(""), Names({"r.txt", "a.txt", "README", ".dot", "b.txt", "c.txt"}))
        << "hidden files of entered folders and names without a dot move too";
    EXPECT_EQ(tree::readAll(at("c.txt")), "a/b/c/c.txt");
    for (const char* emptied : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(filesIn(emptied), Names()) << emptied;
    EXPECT_TRUE(tree::exists(at("a/b/c"))) << "emptied folders stay";
    EXPECT_EQ(filesIn("a/.hidsub"), Names({"y.txt"})) << "hidden folders are not entered";
    EXPECT_EQ(filesIn(".hid"), Names({"h.txt"}));
    EXPECT_EQ(filesIn(".hid/sub"), Names({"x.txt"}));

    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[0].text, question(6, "tree"));
    EXPECT_EQ(boxes.shown[1].type, mtInformation);
    EXPECT_EQ(boxes.shown[1].text, summary(6, tree));
    EXPECT_EQ(f.JvStatusBar1->tag(), 6);
    // The status shows the count before the last file's move: 5, for the sixth file.
    EXPECT_EQ(f.JvStatusBar1->panelText(0), "5 - [a/b/c]=>c.txt") << "the last file handled";
    EXPECT_EQ(f.PageControl_Range->currentIndex(), 0);
    EXPECT_EQ(f.PageControl_Fichiers->currentIndex(), 0);
    // After the run the file list shows 5 entries for the 6 files now in the root.
    EXPECT_EQ(f.JvFileListBox1->count(), 5) << "the file list is read again";
    EXPECT_EQ(shell.opened, QStringList{tree});
    EXPECT_TRUE(f.Gauge1->isHidden());
    EXPECT_EQ(f.Gauge1->maxValue(), 6);
    EXPECT_EQ(f.Gauge1->progress(), 6);
    EXPECT_FALSE(f.FlattenRunning);
    EXPECT_EQ(AppControl::cursor(), crDefault);
}

// Files already in the root are counted but stay untouched, and a tree of empty folders counts 0.
TEST_F(FlattenTest, TreesWithNothingToMoveCountWhatStandsInTheRoot) {
    struct Case {
        const char* name;
        std::initializer_list<QByteArray> entries;
        int count;
    };
    const Case cases[] = {
        {"files only", {"one.txt", "two", ".three"}, 3},
        {"empty folders", {"a/", "a/b/"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree::removeAll(treeBytes);
        tree::makeDir(treeBytes);
        make(c.entries);
        const tree::Snapshot before = tree::snapshot(treeBytes);
        boxes.shown.clear();
        TForm1& f = startOnTree();
        flatten(f);
        EXPECT_EQ(tree::snapshot(treeBytes), before) << "files in the root stay untouched";
        ASSERT_EQ(boxes.shown.size(), 2);
        EXPECT_EQ(boxes.shown[0].text, question(c.count, "tree"));
        EXPECT_EQ(boxes.shown[1].text, summary(c.count, tree));
    }
}

// keep.txt in the root blocks w/keep.txt. Only the first IMG_0001.JPG handled reaches the root,
// and since walk order decides which one, the test reads the root copy to learn which photos
// stayed.
TEST_F(FlattenTest, ANameAlreadyInTheRootKeepsTheLaterFilesWhereTheyAre) {
    make({"keep.txt", "w/", "w/keep.txt", "x/", "x/IMG_0001.JPG", "y/", "y/IMG_0001.JPG", "z/",
          "z/IMG_0001.JPG"});
    TForm1& f = startOnTree();
    flatten(f);

    EXPECT_EQ(tree::readAll(at("keep.txt")), "keep.txt");
    EXPECT_EQ(filesIn("w"), Names({"keep.txt"}));
    std::set<QByteArray> photos;
    for (const char* folder : {"", "x/", "y/", "z/"}) {
        if (tree::exists(at(QByteArray(folder) + "IMG_0001.JPG")))
            photos.insert(tree::readAll(at(QByteArray(folder) + "IMG_0001.JPG")));
    }
    EXPECT_EQ(photos, Names({"x/IMG_0001.JPG", "y/IMG_0001.JPG", "z/IMG_0001.JPG"}))
        << "all three photos are still there";
    EXPECT_TRUE(tree::exists(at("IMG_0001.JPG")));
    ASSERT_EQ(boxes.shown.size(), 2);
    // 5 counted: keep.txt, w/keep.txt and three photos. The summary's 2 are keep.txt and the one
    // photo that moved.
    EXPECT_EQ(boxes.shown[0].text, question(5, "tree"));
    const QString head = QStringLiteral("2 fichiers présents ou déplacés dans %1\r\n\r\n"
                                        "Ces éléments sont restés en place :\r\n\r\n")
                             .arg(tree);
    ASSERT_TRUE(boxes.shown[1].text.startsWith(head)) << "a file that stayed is not counted";
    QStringList left = boxes.shown[1].text.mid(head.size()).split("\r\n");
    left.sort();
    QStringList expected;
    const QByteArray first = tree::readAll(at("IMG_0001.JPG"));
    for (const QByteArray stayed :
         {"w/keep.txt", "x/IMG_0001.JPG", "y/IMG_0001.JPG", "z/IMG_0001.JPG"}) {
        if (stayed != first)
            expected << "\"" + stayed + "\" : son nom est déjà pris dans le dossier racine";
    }
    EXPECT_EQ(left, expected);
}

// Each level is created and opened relative to the folder opened above it, so no full path is ever
// needed. depth adds 201 bytes per level, one slash and a 200-byte name.
TEST_F(FlattenTest, FilesDeeperThanAPathCanNameAreCountedAndMoved) {
    make({"top.txt", "a/", "a/shallow.txt"});
    // 30 levels of 200-byte names below "a", each made from the one above: the
    // last ones lie past the system's limit for a path.
    int folder = ::open(at("a").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    qsizetype depth = at("a").size();
    Names expected{"top.txt", "shallow.txt"};
    for (int level = 1; level <= 30; ++level) {
        // For example, level 1 becomes 199 underscores followed by "1".
        const QByteArray name = QByteArray::number(level).rightJustified(200, '_');
        ASSERT_EQ(::mkdirat(folder, name.constData(), 0755), 0) << level;
        const int next = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
        ASSERT_GE(folder, 0) << level;
        depth += 1 + name.size();
        if (level == 10 || level == 25 || level == 30) {
            const QByteArray file = "level" + QByteArray::number(level) + ".txt";
            const int fd = ::openat(folder, file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0) << level;
            ::close(fd);
            expected.insert(file);
            if (level == 25) {
                // By level 25 the path runs 25 × 201 = 5025 bytes past the tree's own path.
                ASSERT_GT(depth, PATH_MAX);
            }
        }
    }
    ::close(folder);
    TForm1& f = startOnTree();

    flatten(f);

    // 5 files: top.txt, shallow.txt, level10.txt, level25.txt and level30.txt all end in the root.
    EXPECT_EQ(filesIn(""), expected);
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[0].text, question(5, "tree"));
    EXPECT_EQ(boxes.shown[1].text, summary(5, tree));
    EXPECT_TRUE(f.JvStatusBar1->panelText(0).endsWith("]=>level30.txt"))
        << "the status names the deepest folder in full";
    EXPECT_GT(f.JvStatusBar1->panelText(0).size(), PATH_MAX);
}

// LogFolderOf(working) is neither counted nor entered, whether the working folder is the root
// itself or "work" below it. The root is set on JvDirectoryListBox2, since the window starts on
// the working folder.
TEST_F(FlattenTest, TheWorkingFoldersOwnLogFolderIsNeitherCountedNorEntered) {
    struct Case {
        const char* what;
        const char* working; // below the tree
    };
    const Case cases[] = {
        {"the working folder is the root", ""},
        {"the working folder lies below the root", "work"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree::removeAll(treeBytes);
        tree::makeDir(treeBytes);
        boxes.shown.clear();
        shell.opened.clear();
        const QByteArray working = *c.working ? at(c.working) : treeBytes;
        if (*c.working)
            tree::makeDir(working);
        // The log folder gets three logs and an "old" sub-folder, and its snapshot must come
        // through the run unchanged.
        const QByteArray logs = FileSystem::encode(LogFolderOf(FileSystem::decode(working)));
        tree::makeDir(logs);
        for (const char* log : {"_TRACE.LOG", "_JOURNAL.LOG", "DOSSIERS_TRACE.LOG"})
            tree::writeFile(logs + log, log);
        tree::makeDir(logs + "old");
        tree::writeFile(logs + "old/_TRACE.LOG", "older");
        make({"r.txt", "a/", "a/a.txt", "a/b/", "a/b/b.txt"});
        const tree::Snapshot logsBefore = tree::snapshot(logs);
        TForm1& f = start({FileSystem::decode(working)});
        f.JvDirectoryListBox2->setDirectory(tree);

        flatten(f);

        EXPECT_EQ(tree::snapshot(logs), logsBefore) << "the logs stay where they were";
        EXPECT_EQ(filesIn(""), Names({"r.txt", "a.txt", "b.txt"}));
        ASSERT_EQ(boxes.shown.size(), 2);
        EXPECT_EQ(boxes.shown[0].text, question(3, "tree"));
        EXPECT_EQ(boxes.shown[1].text, summary(3, tree));
    }
}

TEST_F(FlattenTest, LinksToFoldersAreNeverEnteredAndLinksToFilesMoveAsLinks) {
    const QByteArray outside = FileSystem::encode(root) + "/outside";
    tree::makeDir(outside);
    tree::writeFile(outside + "/o.txt", "outside");
    make({"a/", "a/f.txt"});
    link("a/up", "..");
    link("a/self", ".");
    link("a/out", outside);
    link("a/flink", outside + "/o.txt");
    link("a/dangling", "nowhere");
    TForm1& f = startOnTree();
    flatten(f);

    EXPECT_EQ(filesIn(""), Names({"f.txt", "flink"}));
    tree::Snapshot moved = tree::snapshot(treeBytes);
    EXPECT_EQ(moved["flink"].type, 'l');
    EXPECT_EQ(moved["flink"].data, outside + "/o.txt");
    EXPECT_EQ(filesIn("a"), Names({"up", "self", "out", "dangling"}));
    EXPECT_EQ(tree::names(outside), QList<QByteArray>{"o.txt"});
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[0].text, question(3, "tree")) << "the dangling link counts";
    EXPECT_EQ(boxes.shown[1].text, summary(2, tree)) << "and stays";
}

// `last` is the last name DirectorySearch returns for "a", which the test takes as the last file
// moved from "a".
TEST_F(FlattenTest, AFoldersLastFileAndItsCountAreShownBeforeTheEventsArePumped) {
    // Six files go by faster than the status is drawn: the later ones are
    // shown only as the folder's last one. The lone file of "a/sub" is shown
    // before it moves.
    make({"a/", "a/f1", "a/f2", "a/f3", "a/f4", "a/f5", "a/f6", "a/sub/", "a/sub/g"});
    QString last;
    for (const SearchEntry& entry : DirectorySearch::find(tree + "/a", "*.*", 0))
        last = entry.name;
    TForm1& f = startOnTree();
    struct Seen {
        QString text;
        int gauge = -1;
    };
    // What the first pump after each folder gave up its files finds.
    std::map<QByteArray, Seen> seen;
    // The pump records the status and gauge the first time each folder is found empty while the
    // gauge shows.
    EveryPump pump([&] {
        for (const QByteArray folder : {"a", "a/sub"}) {
            if (!seen.count(folder) && !f.Gauge1->isHidden() && filesIn(folder).empty())
                seen[folder] = {f.JvStatusBar1->panelText(0), f.Gauge1->progress()};
        }
    });
    flatten(f);

    ASSERT_EQ(seen.size(), 2u);
    // The status names the last file of "a" with count 5, while the gauge already shows 6: every
    // file of "a" is moved before the events are pumped.
    EXPECT_EQ(seen["a"].text, FlattenStatusText(5, "a", last)) << "the count before its move";
    EXPECT_EQ(seen["a"].gauge, 6) << "every file moved so far";
    EXPECT_EQ(seen["a/sub"].text, FlattenStatusText(6, "a/sub", "g"));
    EXPECT_EQ(seen["a/sub"].gauge, 7);
}

TEST_F(FlattenTest, AStopTakesEffectOnceTheFolderInHandHasItsFilesMoved) {
    make({"r.txt", "a/", "a/a1", "a/a2", "a/a3", "a/deep/", "a/deep/ad", "b/", "b/b1", "b/b2",
          "b/b3", "b/deep/", "b/deep/bd"});
    TForm1& f = startOnTree();
    bool stopped = false;
    // The root starts with r.txt alone, so more than one file there means a sub-folder has given
    // up its files.
    EveryPump pump([&] {
        // The first pump after a sub-folder's files have reached the root.
        if (!stopped && filesIn("").size() > 1) {
            f.Button3->click();
            stopped = true;
        }
    });
    flatten(f);

    ASSERT_TRUE(stopped);
    const std::size_t leftInA = filesIn("a").size();
    const std::size_t leftInB = filesIn("b").size();
    // The folder in hand is emptied. The other top folder keeps its 3 files, and neither "deep"
    // folder is entered.
    EXPECT_EQ(std::min(leftInA, leftInB), 0u) << "the folder in hand gave up all its files";
    EXPECT_EQ(std::max(leftInA, leftInB), 3u) << "the later folder was not entered";
    EXPECT_EQ(filesIn("a/deep"), Names({"ad"}));
    EXPECT_EQ(filesIn("b/deep"), Names({"bd"}));
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[1].text, summary(4, tree));
    // Even after a stop the gauge reaches the whole count: r.txt plus 4 files under each of a and
    // b, 9 in all.
    EXPECT_EQ(f.Gauge1->progress(), 9) << "the gauge fills";
    EXPECT_EQ(shell.opened, QStringList{tree});
}

TEST_F(FlattenTest, AStopDuringTheCountIsDropped) {
    make({"a/", "a/a.txt", "a/b/", "a/b/b.txt"});
    TForm1& f = startOnTree();
    int stops = 0;
    // Stop presses made before the question are dropped, so the full run still moves both files.
    EveryPump pump([&] {
        if (!questionAsked()) {
            f.Button3->click();
            ++stops;
        }
    });
    flatten(f);

    EXPECT_GT(stops, 0);
    EXPECT_EQ(filesIn(""), Names({"a.txt", "b.txt"}));
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[1].text, summary(2, tree));
}

TEST_F(FlattenTest, ItsRootStaysPutAndNoSecondRunStartsWhileItRuns) {
    make({"r.txt", "a/", "a/a.txt", "b/", "b/b.txt"});
    const QByteArray elsewhere = FileSystem::encode(root) + "/elsewhere";
    tree::makeDir(elsewhere);
    TForm1& f = startOnTree();
    struct Seen {
        bool running = false, hourglass = false, gauge = false;
    } counting, walking;
    bool moved = false;
    EveryPump pump([&] {
        // Counting and walking are each recorded: both phases keep FlattenRunning and the
        // hourglass, but only the walk shows the gauge, with a maximum of 3.
        Seen& seen = questionAsked() ? walking : counting;
        seen.running = f.FlattenRunning;
        seen.hourglass = AppControl::cursor() == crHourGlass;
        seen.gauge = !f.Gauge1->isHidden() && f.Gauge1->maxValue() == 3;
        // Choosing another folder and pressing Button2 again mid-walk must start nothing: no files
        // reach "elsewhere" and no box is asked.
        if (questionAsked() && !moved) {
            f.JvDirectoryListBox2->setDirectory(FileSystem::decode(elsewhere));
            f.Button2->click();
            moved = true;
        }
    });
    flatten(f);

    ASSERT_TRUE(moved);
    EXPECT_TRUE(counting.running && counting.hourglass && !counting.gauge);
    EXPECT_TRUE(walking.running && walking.hourglass && walking.gauge);
    EXPECT_EQ(filesIn(""), Names({"r.txt", "a.txt", "b.txt"}));
    EXPECT_TRUE(tree::names(elsewhere).isEmpty());
    ASSERT_EQ(boxes.shown.size(), 2) << "the second press asked nothing";
    EXPECT_EQ(boxes.shown[1].text, summary(3, tree));
    EXPECT_EQ(shell.opened, QStringList{tree}) << "the working folder";

    // With SortRunning set, Button2 starts no flatten and shows no box.
    f.SortRunning = true;
    f.Button2->click();
    EXPECT_EQ(boxes.shown.size(), 2) << "no flatten while a sort runs";
}

TEST_F(FlattenTest, AClosedWindowEndsTheRunAndSavesOnce) {
    struct Case {
        const char* name;
        bool duringWalk;
    };
    // The window is closed during the count in one case and during the walk in the other. Either
    // way the app terminates, settings are saved exactly once and SortivaneParDate.INI appears in
    // the tree.
    for (const Case& c : {Case{"during the count", false}, Case{"during the walk", true}}) {
        SCOPED_TRACE(c.name);
        tree::removeAll(treeBytes);
        tree::makeDir(treeBytes);
        make({"r.txt", "a/", "a/a.txt", "a/b/", "a/b/b.txt"});
        boxes.shown.clear();
        shell.opened.clear();
        AppControl::resetTerminated();
        CommandLine::setArguments({program, tree});
        auto* window = new SaveCountingForm;
        form.reset(window);
        window->show();
        bool closed = false;
        EveryPump pump([&] {
            // questionAsked() matching duringWalk picks the phase in which to close.
            if (!closed && questionAsked() == c.duringWalk) {
                window->close();
                closed = true;
            }
        });
        flatten(*window);

        EXPECT_TRUE(closed);
        EXPECT_TRUE(AppControl::terminated());
        AppControl::resetTerminated();
        EXPECT_EQ(window->saves, 1);
        EXPECT_TRUE(tree::exists(at("SortivaneParDate.INI")));
        EXPECT_FALSE(window->isVisible());
        // No box appears after the close: none when closed during the count, only the question
        // when closed during the walk.
        EXPECT_EQ(boxes.shown.size(), c.duringWalk ? 1 : 0) << "no box after the close";
        EXPECT_TRUE(shell.opened.isEmpty());
        EXPECT_EQ(filesIn("a"), Names({"a.txt"})) << "no folder entered after the close";
        EXPECT_FALSE(window->FlattenRunning);
        EXPECT_TRUE(window->Gauge1->isHidden());
        EXPECT_EQ(AppControl::cursor(), crDefault);
    }
}

TEST_F(FlattenTest, TheSummaryListsWhatStayedWithItsReasonAndNoLongerCallsTheFoldersEmpty) {
    // Run as an ordinary user: a name taken in the root, a folder that may
    // not be changed, one that may not even be opened, and one that may be
    // listed but not entered.
    make({"x.txt", "s1/", "s1/x.txt", "s2/", "s2/y.txt", "s3/", "s3/ok.txt", "s4/", "s4/z.txt",
          "s5/", "s5/w.txt"});
    TForm1& f = startOnTree();
    // The fixture root gets mode 0711 so the unprivileged user can pass through it to the tree.
    ASSERT_EQ(::chmod(FileSystem::encode(root).constData(), 0711), 0);
    {
        Unprivileged user({treeBytes});
        if (!user.ok())
            GTEST_SKIP() << "cannot drop privileges";
        // s2 (0555) can be read but not changed, s4 (0) cannot be opened, and s5 (0444) can be
        // listed but not entered.
        ASSERT_EQ(::chmod(at("s2").constData(), 0555), 0);
        ASSERT_EQ(::chmod(at("s4").constData(), 0), 0);
        ASSERT_EQ(::chmod(at("s5").constData(), 0444), 0);
        flatten(f);
        ::chmod(at("s2").constData(), 0755);
        ::chmod(at("s4").constData(), 0755);
        ::chmod(at("s5").constData(), 0755);
    }

    EXPECT_EQ(filesIn(""), Names({"x.txt", "ok.txt"}));
    EXPECT_EQ(tree::readAll(at("x.txt")), "x.txt");
    EXPECT_EQ(filesIn("s1"), Names({"x.txt"}));
    EXPECT_EQ(filesIn("s2"), Names({"y.txt"}));
    EXPECT_EQ(filesIn("s4"), Names({"z.txt"}));
    EXPECT_EQ(filesIn("s5"), Names({"w.txt"}));
    ASSERT_EQ(boxes.shown.size(), 2);
    // 5 counted: x.txt, s1/x.txt, s2/y.txt, s3/ok.txt and s5/w.txt; s4 cannot be read.
    EXPECT_EQ(boxes.shown[0].text, question(5, "tree")) << "the closed folder cannot be counted";
    const QString head = QStringLiteral("2 fichiers présents ou déplacés dans %1\r\n\r\n"
                                        "Ces éléments sont restés en place :\r\n\r\n")
                             .arg(tree);
    const QString text = boxes.shown[1].text;
    ASSERT_TRUE(text.startsWith(head)) << text.toStdString();
    QStringList left = text.mid(head.size()).split("\r\n");
    left.sort();
    // Each stayed entry gives its reason. s4 stays as a whole folder, and any stayed entry makes
    // the summary a warning.
    EXPECT_EQ(left, (QStringList{"\"s1/x.txt\" : son nom est déjà pris dans le dossier racine",
                                 "\"s2/y.txt\" : " + FileSystem::reason(EACCES),
                                 "\"s4\" : " + FileSystem::reason(EACCES),
                                 "\"s5/w.txt\" : " + FileSystem::reason(EACCES)}));
    EXPECT_EQ(boxes.shown[1].type, mtWarning);
    EXPECT_EQ(f.JvStatusBar1->tag(), 2);
    EXPECT_EQ(shell.opened, QStringList{tree});
}

// 1500 nested "d" folders are built by openat, so no long path is needed.
TEST_F(FlattenTest, AChainDeeperThanTheLimitOfOpenFilesIsCountedAndMovedToItsLastFile) {
    // 1,500 levels, each opened from the one above, under the usual desktop
    // limit of 1,024 open files.
    constexpr int kLevels = 1500;
    make({"top.txt"});
    int folder = ::open(treeBytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (int level = 0; level < kLevels; ++level) {
        ASSERT_EQ(::mkdirat(folder, "d", 0755), 0) << level;
        const int next = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
        ASSERT_GE(folder, 0) << level;
        // The files go at index 750 and 1499, so they are named "level751.txt" and
        // "level1500.txt".
        if (level == kLevels / 2 || level == kLevels - 1) {
            const QByteArray file = "level" + QByteArray::number(level + 1) + ".txt";
            const int fd = ::openat(folder, file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0) << level;
            ::close(fd);
        }
    }
    ::close(folder);
    TForm1& f = startOnTree();
    {
        // The limit of 1024 open files is lower than the 1500 levels, and it holds only while the
        // flatten runs.
        const OpenFilesLimit limit(1024);
        flatten(f);
    }

    EXPECT_EQ(filesIn(""), Names({"top.txt", "level751.txt", "level1500.txt"}));
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[0].text, question(3, "tree"));
    EXPECT_EQ(boxes.shown[1].text, summary(3, tree));
    EXPECT_TRUE(f.JvStatusBar1->panelText(0).endsWith("]=>level1500.txt"));
}

// The file sort's trash step, decided by the held file's identity: wherever
// the trash stands, whatever another program saves or trashes meanwhile, and
// for a file that moved inside its folder.
#include "SortFixture.h"

#include "CopiedFiles.h"
#include "FileSystem.h"
#include "FuseView.h"
#include "LoopDisk.h"
#include "OtherWriter.h"
#include "PathText.h"
#include "SeamGuard.h"
#include "SortRules.h"
#include "TreeFixture.h"
#include "UserLocale.h"
#include "tovu_ini.h"

#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QDate Day(2024, 3, 7);
const QStringList Six{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"};
const QStringList SixButC{"a.jpg", "b.jpg", "d.jpg", "e.jpg", "f.jpg"};

class Unit1SortTrashTest : public SortFixture {
protected:
    // Sorts the six files of `folder` as confirmed, the window then closed:
    // every one is sorted but c.jpg, which the pass gives up.
    void sortPassingOverC(TForm1& window, const QString& folder) {
        boxes.shown.clear();
        sortConfirmed(window);
        watch.reset();
        form.reset();
        EXPECT_EQ(boxTexts(), (QStringList{question("ANNEE ", 6, folder), SummaryText(5, 1)}));
        expectCopied(folder, SixButC);
    }

    // Runs `body` in another process, as another program would, and waits
    // for it; `body` answers whether it did its work.
    static void inOtherProcess(const std::function<bool()>& body) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            ::_exit(body() ? 0 : 1);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    // The items a trash folder holds, by their bytes, sorted.
    static QList<QByteArray> itemsIn(const QByteArray& trash) {
        QList<QByteArray> items;
        for (const QByteArray& name : tree::names(trash + "/files"))
            items << tree::readAll(trash + "/files/" + name);
        std::sort(items.begin(), items.end());
        return items;
    }

    static QByteArray homeTrash() { return qgetenv("XDG_DATA_HOME") + "/Trash"; }

    // Each of `names` stands in the year folder, its source gone.
    static void expectCopied(const QString& folder, const QStringList& names) {
        for (const QString& name : names) {
            EXPECT_EQ(readText(folder + "/2024/" + name), name.toUtf8()) << name.toStdString();
            EXPECT_FALSE(tree::exists(FileSystem::encode(folder + "/" + name)))
                << name.toStdString();
        }
    }

    void expectLogged(const QString& folder, const QString& name, bool logged) const {
        const QLocale locale = UserLocale::current();
        const QDate today = QDate::currentDate();
        const QString trace = folder + "/SORTIVANEPARDATE_LOG/_TRACE.LOG";
        const QString journal = folder + "/SORTIVANEPARDATE_LOG/_JOURNAL.LOG";
        EXPECT_EQ(ReadIniString(TraceSection(name), ShortDate(today, locale), "?", trace),
                  logged ? folder + "/2024" : "?")
            << name.toStdString();
        EXPECT_EQ(ReadIniString(JournalDate(today, locale), name, "?", journal),
                  logged ? PathText::extension(name) : "?")
            << name.toStdString();
    }
};

// The folders the cases below sort in, and the trash that serves them.
struct Place {
    QString folder;
    QByteArray trash;
    QString backing = {}; // where the files are written, when not through `folder`
};

} // namespace

TEST_F(Unit1SortTrashTest, ANewSaveTheTrashTookGoesStraightBackWhereverTheTrashIs) {
    const QStringList& others = SixButC;
    QList<QByteArray> otherBytes;
    for (const QString& name : others)
        otherBytes << name.toUtf8();

    std::optional<LoopDisk> disk;
    std::optional<FuseView> fuse;
    struct Case {
        const char* name;
        // Makes the folder to sort and says which trash serves it.
        std::function<std::optional<Place>()> arrange;
        // Where no lease is trusted, a file must be quiet for ten seconds.
        bool quiet = false;
    };
    const Case cases[] = {
        // The home trash is a link to a folder elsewhere (a bigger disk).
        {"the home trash behind a link",
         [&]() -> std::optional<Place> {
             const QByteArray trash = homeTrash();
             const QByteArray elsewhere = FileSystem::encode(root) + "/bigger/trash of home";
             EXPECT_EQ(FileSystem::makePath(elsewhere), 0);
             EXPECT_EQ(FileSystem::makePath(FileSystem::parentOf(trash)), 0);
             ::rename(trash.constData(), (trash + ".aside").constData());
             EXPECT_EQ(::symlink(elsewhere.constData(), trash.constData()), 0);
             const QString folder = root + "/linked trash";
             EXPECT_TRUE(QDir(root).mkpath("linked trash"));
             return Place{folder, elsewhere};
         }},
        // Its record, percent-encoded, is longer than 8 KiB.
        {"a long path of accented names",
         [&]() -> std::optional<Place> {
             QString folder = root;
             for (int i = 0; i < 12; ++i)
                 folder += "/" + QString(125, QChar(0xE9));
             EXPECT_TRUE(QDir().mkpath(folder));
             return Place{folder, homeTrash()};
         }},
        // A disk with its own trash, whose times keep whole seconds, reached
        // through a link to one of its folders: the record is relative to
        // the disk's top along the real path.
        {"a disk of its own reached through a link",
         [&]() -> std::optional<Place> {
             const QByteArray top = FileSystem::encode(root) + "/disk";
             tree::makeDir(top);
             disk.emplace(FileSystem::encode(root) + "/disk.img", top);
             if (!disk->missing().empty())
                 return std::nullopt;
             EXPECT_EQ(FileSystem::makePath(top + "/real/sub"), 0);
             EXPECT_EQ(::symlink((top + "/real").constData(),
                                 FileSystem::encode(root + "/link").constData()),
                       0);
             return Place{root + "/link/sub", top + "/.Trash-" + QByteArray::number(::geteuid())};
         }},
        // A FUSE view, which refuses a rename that must replace nothing: its
        // own trash at its top.
        {"a FUSE view",
         [&]() -> std::optional<Place> {
             const QByteArray far = FileSystem::encode(root) + "/far";
             const QByteArray view = FileSystem::encode(root) + "/view";
             tree::makeDir(far);
             tree::makeDir(view);
             fuse.emplace(far, view);
             if (!fuse->missing().empty())
                 return std::nullopt;
             return Place{FileSystem::decode(view),
                          view + "/.Trash-" + QByteArray::number(::geteuid()),
                          FileSystem::decode(far)};
         },
         true},
    };
    const auto unlinkHomeTrash = [] {
        const QByteArray trash = homeTrash();
        struct stat st {};
        if (::lstat(trash.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            ::unlink(trash.constData());
            ::rename((trash + ".aside").constData(), trash.constData());
        }
    };
    const auto restoreHomeTrash = qScopeGuard(unlinkHomeTrash);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Place> place = c.arrange();
        if (!place)
            continue;
        const QString folder = place->folder;
        put(place->backing.isEmpty() ? folder : place->backing, Six, Day);
        if (c.quiet)
            ::usleep(10500 * 1000);
        TForm1& window = startOn(folder);
        // The walk hands f, e, d, then c to the trash: c is saved anew as the
        // trash takes it, so the trash takes the new file.
        at(CopiedFiles::Step::Offered, 4, [&](const QString& source) {
            ASSERT_EQ(source, folder + "/c.jpg");
            OtherWriter::saveAnew(FileSystem::encode(source), "new c");
        });
        boxes.shown.clear();
        sortConfirmed(window);
        watch.reset();
        form.reset();

        EXPECT_EQ(boxTexts(), (QStringList{question("ANNEE ", 6, folder), SummaryText(5, 1)}));
        expectCopied(folder, others);
        EXPECT_EQ(readText(folder + "/c.jpg"), "new c") << "in its place, as saved";
        EXPECT_FALSE(tree::exists(FileSystem::encode(folder + "/2024/c.jpg"))) << "its copy goes";
        EXPECT_EQ(itemsIn(place->trash), otherBytes) << "the trash holds the five others";
        expectLogged(folder, "c.jpg", false);
        expectLogged(folder, "a.jpg", true);
        unlinkHomeTrash();
    }
    if (disk && !disk->missing().empty())
        GTEST_SKIP() << disk->missing();
    if (fuse && !fuse->missing().empty())
        GTEST_SKIP() << fuse->missing();
}

TEST_F(Unit1SortTrashTest, AFileAnotherProgramTrashesMeanwhileStaysInTheTrash) {
    const QByteArray source = FileSystem::encode(inbox + "/c.jpg");
    const QByteArray trash = homeTrash();
    put(inbox, Six, Day);
    TForm1& window = startOn(inbox);
    at(CopiedFiles::Step::Offered, 4, [&](const QString&) {
        // A new save the trash then takes; and another program's own item
        // from that very path, trashed on purpose a moment later.
        OtherWriter::saveAnew(source, "new c");
        inOtherProcess([&] {
            const QByteArray name = "c.jpg.theirs";
            const QByteArray record = trash + "/info/" + name + ".trashinfo";
            const int fd = ::open(record.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            const QByteArray text = "[Trash Info]\nPath=" + source.toPercentEncoding("/") +
                                    "\nDeletionDate=2030-01-01T00:00:00\n";
            if (fd < 0 || ::write(fd, text.constData(), size_t(text.size())) != text.size())
                return false;
            ::close(fd);
            const struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
            ::utimensat(AT_FDCWD, record.constData(), later, 0);
            const int item =
                ::open((trash + "/files/" + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            return item >= 0 && ::write(item, "theirs", 6) == 6 && ::close(item) == 0;
        });
    });
    boxes.shown.clear();
    sortConfirmed(window);
    watch.reset();
    form.reset();

    EXPECT_EQ(boxTexts(), (QStringList{question("ANNEE ", 6, inbox), SummaryText(5, 1)}));
    EXPECT_EQ(readText(inbox + "/c.jpg"), "new c");
    EXPECT_EQ(tree::readAll(trash + "/files/c.jpg.theirs"), "theirs") << "theirs stays";
    EXPECT_TRUE(tree::exists(trash + "/info/c.jpg.theirs.trashinfo"));
    EXPECT_FALSE(tree::exists(FileSystem::encode(inbox + "/2024/c.jpg")));
    expectLogged(inbox, "c.jpg", false);
}

TEST_F(Unit1SortTrashTest, AFileRenamedInsideItsFolderLosesItsCopyWithoutABox) {
    // An editor renames c.jpg to c.jpg~ before it writes c.jpg anew: the held
    // file still has a name of its own, so it is not the only copy left.
    struct Case {
        const char* name;
        CopiedFiles::Step step;
    };
    const Case cases[] = {
        {"before the last look", CopiedFiles::Step::Trashing},
        {"as the trash takes it", CopiedFiles::Step::Offered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root + "/" + c.name;
        ASSERT_TRUE(QDir(root).mkpath(c.name));
        put(folder, Six, Day);
        TForm1& window = startOn(folder);
        at(c.step, 4, [&](const QString& source) {
            ASSERT_EQ(source, folder + "/c.jpg");
            const QByteArray path = FileSystem::encode(source);
            inOtherProcess(
                [&] { return ::rename(path.constData(), (path + "~").constData()) == 0; });
        });
        sortPassingOverC(window, folder);
        EXPECT_EQ(readText(folder + "/c.jpg~"), "c.jpg");
        EXPECT_FALSE(tree::exists(FileSystem::encode(folder + "/2024/c.jpg"))) << "no second copy";
        EXPECT_TRUE(trashedFrom(folder + "/c.jpg").isEmpty());
        expectLogged(folder, "c.jpg", false);
    }
}

TEST_F(Unit1SortTrashTest, ANewSaveTheTrashTookIsFoundWhereTheSystemCannotNameTheHeldFile) {
    // A working folder so deep that the held file, once it has lost its name,
    // cannot be named by the system: its path and the mark of a removed file
    // pass the longest path. Logs off, as their folder's files would pass it.
    constexpr qsizetype kDepth = 4082;
    QString folder = root;
    while (FileSystem::encode(folder).size() < kDepth - 300)
        folder += "/" + QString(249, QLatin1Char('d'));
    folder += "/" + QString(kDepth - FileSystem::encode(folder).size() - 1, QLatin1Char('e'));
    ASSERT_EQ(FileSystem::encode(folder).size(), kDepth);
    ASSERT_EQ(FileSystem::makePath(FileSystem::encode(folder)), 0);
    put(folder, Six, Day);
    TForm1& window = startOn(folder);
    window.chk_MOUCHARD->setChecked(false);
    at(CopiedFiles::Step::Offered, 4, [&](const QString& source) {
        ASSERT_EQ(source, folder + "/c.jpg");
        OtherWriter::saveAnew(FileSystem::encode(source), "new c");
    });
    sortPassingOverC(window, folder);
    EXPECT_EQ(readText(folder + "/c.jpg"), "new c") << "in its place, as saved";
    EXPECT_FALSE(tree::exists(FileSystem::encode(folder + "/2024/c.jpg"))) << "its copy goes";
    EXPECT_TRUE(trashedFrom(folder + "/c.jpg").isEmpty()) << "nothing of it in the trash";
}

// Each file sorted whole or not at all: a sort cut short at any moment, a
// source that changes, a log that cannot be written, a trash that refuses, a
// low limit of open files.
#include "SortFixture.h"

#include "CopiedFiles.h"
#include "Exception.h"
#include "FileSizeLimit.h"
#include "FileSystem.h"
#include "FileTransfer.h"
#include "FolderLock.h"
#include "FuseView.h"
#include "KilledChild.h"
#include "OpenFilesLimit.h"
#include "OtherWriter.h"
#include "PathText.h"
#include "PipeWatchdog.h"
#include "RefusingTrash.h"
#include "SeamGuard.h"
#include "SortLogs.h"
#include "SortRules.h"
#include "SourceHold.h"
#include "TreeFixture.h"
#include "Unprivileged.h"
#include "UserLocale.h"
#include "tovu_ini.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QDate Day(2024, 3, 7);
const QStringList Six{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"};

class Unit1SortWholeTest : public SortFixture {
protected:
    void TearDown() override {
        stopWatching();
        finishWriters();
        SortFixture::TearDown();
    }

    void standInKernel(FileTransfer::KernelCopy copy) {
        kernel.reset();
        kernel.emplace(&FileTransfer::setKernelCopy, std::move(copy));
    }

    void stopWatching() {
        watch.reset();
        kernel.reset();
    }

    std::optional<SeamGuard<FileTransfer::KernelCopy>> kernel;

    static time_t modifiedSeconds(const QString& path) {
        struct stat st {};
        return ::stat(FileSystem::encode(path).constData(), &st) == 0 ? st.st_mtim.tv_sec : 0;
    }

    // Another program appends to the file; it may have to wait until the
    // sort lets go of it, and is waited for by finishWriters().
    void append(const QString& path, const QByteArray& bytes) {
        writers.push_back(OtherWriter::appendOnce(FileSystem::encode(path), bytes));
    }
    void finishWriters() { writers.clear(); }

    std::vector<OtherWriter> writers;

    QString traceLog(const QString& folder) const {
        return folder + "/SORTIVANEPARDATE_LOG/_TRACE.LOG";
    }
    QString journalLog(const QString& folder) const {
        return folder + "/SORTIVANEPARDATE_LOG/_JOURNAL.LOG";
    }

    // The trace's section lines, in their order.
    static QStringList sectionsOf(const QString& log) {
        QStringList sections;
        for (const QString& line : filledLines(log)) {
            if (line.startsWith('['))
                sections << line;
        }
        return sections;
    }

    // Each file stands in the year folder with its bytes and time, and its
    // original is in the trash, restorable.
    static void expectSorted(const QString& folder, const QStringList& names) {
        for (const QString& name : names) {
            const QString copy = folder + "/2024/" + name;
            EXPECT_EQ(readText(copy), name.toUtf8()) << name.toStdString();
            EXPECT_EQ(modifiedSeconds(copy), QDateTime(Day, QTime(12, 0)).toSecsSinceEpoch())
                << name.toStdString();
            EXPECT_FALSE(tree::exists(FileSystem::encode(folder + "/" + name)))
                << name.toStdString();
            EXPECT_EQ(trashedContents(folder + "/" + name), QList<QByteArray>{name.toUtf8()})
                << name.toStdString();
        }
    }

    void expectLogged(const QString& folder, const QString& name, bool logged) const {
        const QLocale locale = UserLocale::current();
        const QDate today = QDate::currentDate();
        EXPECT_EQ(
            ReadIniString(TraceSection(name), ShortDate(today, locale), "?", traceLog(folder)),
            logged ? folder + "/2024" : "?")
            << name.toStdString();
        EXPECT_EQ(ReadIniString(JournalDate(today, locale), name, "?", journalLog(folder)),
                  logged ? PathText::extension(name) : "?")
            << name.toStdString();
    }
};

} // namespace

TEST_F(Unit1SortWholeTest, TheNextSortFinishesWhatASortCutShortLeft) {
    using Step = CopiedFiles::Step;
    struct Cut {
        const char* name;
        Step step;
        int nth;
    };
    // The walk goes from the last row up: f.jpg first. The first file is
    // written on its own; the others gather into batches.
    const Cut cuts[] = {
        {"after the first copy", Step::Copied, 1},      {"after a later copy", Step::Copied, 3},
        {"after a batch's log write", Step::Logged, 2}, {"before a trash", Step::Trashing, 4},
        {"before the last trash", Step::Trashing, 6},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        const QString folder = root + "/" + cut.name;
        ASSERT_TRUE(QDir(root).mkpath(cut.name));
        put(folder, Six, Day);
        TForm1& window = startOn(folder);
        // Thrown from inside the pass, which then ends as a kill would end it:
        // without another step.
        at(cut.step, cut.nth, [](const QString&) { throw Exception("coupure"); });
        boxes.shown.clear();
        sortConfirmed(window);
        ASSERT_EQ(boxTexts().value(1), "coupure");

        stopWatching();
        boxes.shown.clear();
        sortConfirmed(window);
        EXPECT_EQ(boxes.shown.size(), 2) << boxTexts().join(" | ").toStdString();
        expectSorted(folder, Six);
        const QStringList sections = sectionsOf(traceLog(folder));
        EXPECT_EQ(sections, (QStringList{"[f]", "[e]", "[d]", "[c]", "[b]", "[a]"}));
        for (const QString& name : Six)
            expectLogged(folder, name, true);
    }
}

TEST_F(Unit1SortWholeTest, AFileThatChangesOrThatTheTrashRefusesStaysWithoutItsCopy) {
    using Step = CopiedFiles::Step;
    // A name the trash cannot note: its information file's name is too long.
    const QString longName = QString(246, 'n') + ".jpg";
    struct Case {
        const char* name;
        QString file;
        std::function<void(const QString& folder)> arrange;
        bool boxed;
    };
    const Case cases[] = {
        {"changed during its copy", "c.jpg",
         [this](const QString& folder) {
             standInKernel(
                 [this, folder, done = false](int in, int out, qint64 length) mutable -> qint64 {
                     char link[64];
                     std::snprintf(link, sizeof link, "/proc/self/fd/%d", in);
                     QByteArray path(4096, '\0');
                     const ssize_t n = ::readlink(link, path.data(), size_t(path.size()));
                     if (!done && n > 0 && path.left(n).endsWith("/c.jpg")) {
                         done = true;
                         append(folder + "/c.jpg", "+");
                     }
                     return ::copy_file_range(in, nullptr, out, nullptr, size_t(length), 0);
                 });
         },
         false},
        {"changed after its copy", "c.jpg",
         [this](const QString& folder) {
             at(Step::Copied, 4,
                [this, folder](const QString&) { append(folder + "/c.jpg", "+"); });
         },
         false},
        {"changed before its trash", "c.jpg",
         [this](const QString& folder) {
             at(Step::Trashing, 4,
                [this, folder](const QString&) { append(folder + "/c.jpg", "+"); });
         },
         false},
        {"refused by the trash", longName, [](const QString&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root + "/" + c.name;
        ASSERT_TRUE(QDir(root).mkpath(c.name));
        QStringList others = Six;
        others.removeAll(c.file);
        put(folder, Six, Day);
        put(folder, {c.file}, Day);
        const QByteArray before = readText(folder + "/" + c.file);
        TForm1& window = startOn(folder);
        c.arrange(folder);
        boxes.shown.clear();
        sortConfirmed(window);
        stopWatching();
        finishWriters();

        const QStringList texts = boxTexts();
        ASSERT_EQ(texts.size(), c.boxed ? 3 : 2) << texts.join(" | ").toStdString();
        if (c.boxed) {
            EXPECT_TRUE(texts[1].startsWith("Impossible de mettre")) << texts[1].toStdString();
        }
        expectSorted(folder, others);
        EXPECT_TRUE(readText(folder + "/" + c.file).startsWith(before)) << "the file stays";
        EXPECT_FALSE(tree::exists(FileSystem::encode(folder + "/2024/" + c.file)))
            << "its copy goes";
        EXPECT_TRUE(trashedFrom(folder + "/" + c.file).isEmpty());
        expectLogged(folder, c.file, false);
        for (const QString& name : others)
            expectLogged(folder, name, true);
        EXPECT_EQ(sectionsOf(traceLog(folder)).size(), others.size());
    }
}

TEST_F(Unit1SortWholeTest, AnEntryAnotherWriterMadeForAFileLeftInPlaceIsNotTakenBack) {
    put(inbox, Six, Day);
    TForm1& window = startOn(inbox);
    const QLocale locale = UserLocale::current();
    const QString traceDay = ShortDate(QDate::currentDate(), locale);
    const QString journalDay = JournalDate(QDate::currentDate(), locale);
    // Between this sort's log write and its trash, another writer logs the
    // same file, and the file changes, so that this sort takes its own back.
    at(CopiedFiles::Step::Trashing, 4, [&](const QString&) {
        append(inbox + "/c.jpg", "+");
        WriteIniString("c", traceDay, "/elsewhere/2024", traceLog(inbox));
        WriteIniString(journalDay, "c.jpg", ".other", journalLog(inbox));
    });
    sortConfirmed(window);
    stopWatching();

    EXPECT_EQ(ReadIniString("c", traceDay, "?", traceLog(inbox)), "/elsewhere/2024");
    EXPECT_EQ(ReadIniString(journalDay, "c.jpg", "?", journalLog(inbox)), ".other");
    EXPECT_FALSE(tree::exists(FileSystem::encode(inbox + "/2024/c.jpg")));
    QStringList others = Six;
    others.removeAll("c.jpg");
    expectSorted(inbox, others);
    for (const QString& name : others)
        expectLogged(inbox, name, true);
}

TEST_F(Unit1SortWholeTest, AFailedLogWriteInTheMiddleOfAPassPutsItsBatchBack) {
    struct Case {
        const char* name;
        qsizetype journalBefore; // bytes of earlier journal entries
    };
    // The trace fails first; or the trace is written and the journal, grown
    // large, fails after it.
    const Case cases[] = {{"trace", 0}, {"journal", 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root + "/" + c.name;
        ASSERT_TRUE(QDir(folder).mkpath("SORTIVANEPARDATE_LOG"));
        put(folder, Six, Day);
        if (c.journalBefore > 0) {
            QByteArray journal = "[01/01/2000 (samedi)]\r\n";
            while (journal.size() < c.journalBefore)
                journal += "old-" + QByteArray::number(journal.size()) + ".jpg=.jpg\r\n";
            writeText(journalLog(folder), journal);
        }
        TForm1& window = startOn(folder);
        // The first file is sorted on its own; the disk fills before the next.
        std::unique_ptr<FileSizeLimit> full;
        at(CopiedFiles::Step::Copied, 2, [&](const QString&) {
            full = std::make_unique<FileSizeLimit>(c.journalBefore > 0 ? 2000 : 16);
        });
        boxes.shown.clear();
        sortConfirmed(window);
        full.reset();
        const QStringList traceAfter = filledLines(traceLog(folder));

        ASSERT_EQ(boxes.shown.size(), 2);
        EXPECT_EQ(boxes.shown[1].type, mtError);
        EXPECT_TRUE(boxes.shown[1].text.startsWith("Impossible d'écrire dans "));
        expectSorted(folder, {"f.jpg"});
        EXPECT_EQ(textfiles::entriesOf(folder + "/2024"), QStringList{"f.jpg"});
        for (const QString& name : Six.mid(0, 5)) {
            EXPECT_EQ(readText(folder + "/" + name), name.toUtf8());
            expectLogged(folder, name, false);
        }
        EXPECT_EQ(sectionsOf(traceLog(folder)), QStringList{"[f]"}) << "taken back";
        EXPECT_EQ(traceAfter.size(), 2);
    }
}

TEST_F(Unit1SortWholeTest, ASortUnderALowLimitOfOpenFilesSortsEveryFile) {
    // More files than the process may hold open: a batch holds its sources
    // open until their trash, and must leave room for its logs, its copies,
    // the trash and the toolkit.
    QStringList names;
    for (int i = 0; i < 800; ++i)
        names << QString("f%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    put(inbox, names, Day);
    TForm1& window = startOn(inbox);
    // The first hold of the process raises its limit: taken now, so that the
    // limit lowered below stays for the pass.
    SourceHold::take(FileSystem::encode(inbox));
    boxes.shown.clear();
    {
        const OpenFilesLimit limit(256);
        sortConfirmed(window);
    }

    ASSERT_EQ(boxes.shown.size(), 2) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(boxes.shown[1].text, SummaryText(800, 0));
    // Each file whose copy, original or entries are not where a sorted
    // file's are.
    const QLocale locale = UserLocale::current();
    const QDate today = QDate::currentDate();
    QStringList missed;
    for (const QString& name : names) {
        if (readText(inbox + "/2024/" + name) != name.toUtf8() ||
            tree::exists(FileSystem::encode(inbox + "/" + name)) ||
            ReadIniString(TraceSection(name), ShortDate(today, locale), "?", traceLog(inbox)) !=
                inbox + "/2024" ||
            ReadIniString(JournalDate(today, locale), name, "?", journalLog(inbox)) != ".jpg")
            missed << name;
    }
    EXPECT_EQ(missed.size(), 0) << missed.mid(0, 5).join(' ').toStdString() << "...";
    EXPECT_EQ(textfiles::entriesOf(inbox + "/2024").size(), 800);
    EXPECT_EQ(trashedFrom(inbox).size(), 800);
    expectIdle(window);
}

TEST_F(Unit1SortWholeTest, ALogWriteWithoutADescriptorLeftIsToldAsSuch) {
    put(inbox, Six, Day);
    TForm1& window = startOn(inbox);
    // The first file is sorted on its own; no descriptor is left once the
    // second is copied.
    std::unique_ptr<OpenFilesLimit> none;
    at(CopiedFiles::Step::Copied, 2,
       [&](const QString&) { none = std::make_unique<OpenFilesLimit>(0); });
    boxes.shown.clear();
    sortConfirmed(window);
    none.reset();

    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[1].type, mtError);
    EXPECT_EQ(boxes.shown[1].text,
              "Impossible d'écrire dans " + traceLog(inbox) + "\r\n" + FileSystem::reason(EMFILE));
    expectSorted(inbox, {"f.jpg"});
    EXPECT_EQ(textfiles::entriesOf(inbox + "/2024"), QStringList{"f.jpg"});
    for (const QString& name : Six.mid(0, 5)) {
        EXPECT_EQ(readText(inbox + "/" + name), name.toUtf8());
        expectLogged(inbox, name, false);
    }
}

TEST_F(Unit1SortWholeTest, ANamedPipeAtALogIsRefusedWithoutWaitingAndNamedWithNoFileHeld) {
    put(inbox, Six, Day);
    ASSERT_TRUE(QDir(inbox).mkpath("SORTIVANEPARDATE_LOG"));
    // Planted by whoever else may write to the folder: no one ever writes
    // into it.
    PipeWatchdog dog(FileSystem::encode(journalLog(inbox)), std::chrono::seconds(5));
    ASSERT_TRUE(dog.made());
    TForm1& window = startOn(inbox);
    QStringList held;
    boxes.onShown = [&](const DialogRequest& box) {
        QList<QByteArray> files;
        for (const QString& name : Six)
            files << FileSystem::encode(inbox + "/" + name);
        for (const QByteArray& path : OtherWriter::wouldWait(files))
            held << FileSystem::decode(path);
        // The pass is over once it tells its error: another may begin.
        if (box.type == mtError && FolderLock::take(inbox).busy())
            held << "the working folder's lock";
    };
    boxes.shown.clear();
    sortConfirmed(window);
    boxes.onShown = nullptr;

    EXPECT_FALSE(dog.cameIn()) << "the sort waited on the pipe";
    EXPECT_TRUE(held.isEmpty()) << held.join(' ').toStdString();
    ASSERT_EQ(boxes.shown.size(), 2) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(boxes.shown[1].type, mtError);
    EXPECT_EQ(boxes.shown[1].text, "Impossible d'écrire dans " + journalLog(inbox) +
                                       "\r\nce n'est pas un fichier ordinaire mais un tube nommé");
    for (const QString& name : Six) {
        EXPECT_EQ(readText(inbox + "/" + name), name.toUtf8());
        expectLogged(inbox, name, false);
    }
    EXPECT_EQ(textfiles::entriesOf(inbox + "/2024"), QStringList{});
    expectIdle(window);
}

TEST_F(Unit1SortWholeTest, ALogWriteOnAFullDiskGivesTheSystemsReason) {
    put(inbox, Six, Day);
    const QString logs = inbox + "/SORTIVANEPARDATE_LOG";
    ASSERT_TRUE(QDir(inbox).mkpath("SORTIVANEPARDATE_LOG"));
    // A small disk of its own under the log folder, filled to the last byte.
    if (::mount("tmpfs", FileSystem::encode(logs).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs may be mounted here (errno " << errno << ")";
    const auto detach =
        qScopeGuard([&] { ::umount2(FileSystem::encode(logs).constData(), MNT_DETACH); });
    {
        const int fd =
            ::open(FileSystem::encode(logs + "/filler").constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        ::close(fd);
    }
    TForm1& window = startOn(inbox);
    boxes.shown.clear();
    sortConfirmed(window);

    ASSERT_EQ(boxes.shown.size(), 2) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(boxes.shown[1].type, mtError);
    EXPECT_EQ(boxes.shown[1].text,
              "Impossible d'écrire dans " + traceLog(inbox) + "\r\n" + FileSystem::reason(ENOSPC));
    for (const QString& name : Six)
        EXPECT_EQ(readText(inbox + "/" + name), name.toUtf8());
    expectIdle(window);
}

TEST_F(Unit1SortWholeTest, ATrashThatRefusesEveryFileIsToldOnceAndNothingMoreIsCopied) {
    using Way = RefusingTrash::Way;
    struct Case {
        const char* name;
        Way way;
    };
    const Case cases[] = {{"files no folder", Way::FilesNotAFolder},
                          {"files not writable", Way::FilesNotWritable}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root + "/" + c.name;
        ASSERT_TRUE(QDir(root).mkpath(c.name));
        put(folder, Six, Day);
        TForm1& window = startOn(folder);
        int copies = 0;
        watch.reset();
        watch.emplace(&CopiedFiles::setStepWatch, [&](CopiedFiles::Step step, const QString&) {
            copies += step == CopiedFiles::Step::Copied;
        });
        boxes.shown.clear();
        {
            RefusingTrash refusing(c.way);
            ASSERT_EQ(::chmod(FileSystem::encode(root).constData(), 0711), 0);
            std::optional<Unprivileged> nobody;
            if (c.way == Way::FilesNotWritable) {
                nobody.emplace(QList<QByteArray>{FileSystem::encode(folder), refusing.handOver()});
                if (!nobody->ok())
                    GTEST_SKIP() << "cannot drop privileges";
            }
            sortConfirmed(window);
        }
        stopWatching();

        const QStringList texts = boxTexts();
        ASSERT_EQ(texts.size(), 2) << texts.join(" | ").toStdString();
        EXPECT_EQ(boxes.shown[1].type, mtError);
        EXPECT_TRUE(texts[1].startsWith("Impossible de mettre \"" + folder + "/f.jpg\""))
            << texts[1].toStdString();
        EXPECT_TRUE(texts[1].endsWith(
            "La corbeille ne prend plus aucun fichier : le rangement s'arrête et les fichiers "
            "restent en place."))
            << texts[1].toStdString();
        EXPECT_EQ(copies, 1) << "nothing copied after the refusal";
        for (const QString& name : Six) {
            EXPECT_EQ(readText(folder + "/" + name), name.toUtf8());
            expectLogged(folder, name, false);
        }
        EXPECT_TRUE(textfiles::entriesOf(folder + "/2024").isEmpty()) << "no copy is left";
        EXPECT_TRUE(trashedFrom(folder).isEmpty());
        EXPECT_TRUE(shell.opened.isEmpty());
        expectIdle(window);
    }
}

TEST_F(Unit1SortWholeTest, NothingIsCopiedFromAFolderWhoseFilesNoTrashTakes) {
    // The system keeps no trash for its own internal mounts, such as tmpfs.
    QTemporaryDir shm(QStringLiteral("/dev/shm/sortivane-notrash-XXXXXX"));
    if (!shm.isValid())
        GTEST_SKIP() << "no /dev/shm";
    put(shm.path(), {"a.jpg", "b.jpg"}, Day);
    TForm1& window = startOn(shm.path());
    sortConfirmed(window);

    ASSERT_EQ(boxes.shown.size(), 2) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(boxes.shown[1].type, mtError);
    EXPECT_EQ(boxes.shown[1].text, NoTrashText(shm.path()));
    EXPECT_EQ(textfiles::entriesOf(shm.path()), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_TRUE(shell.opened.isEmpty());
    expectIdle(window);
}

TEST_F(Unit1SortWholeTest, AFolderTheUserMayNotChangeCopiesNothingAndSaysSoOnce) {
    put(inbox, Six, Day);
    TForm1& window = startOn(inbox);
    // The user may read the folder, and reach it, but not change it.
    ASSERT_EQ(::chmod(FileSystem::encode(root).constData(), 0711), 0);
    ASSERT_EQ(::chmod(FileSystem::encode(inbox).constData(), 0555), 0);
    {
        Unprivileged nobody({FileSystem::encode(inbox)});
        if (!nobody.ok())
            GTEST_SKIP() << "cannot drop privileges";
        sortConfirmed(window);
    }
    ::chmod(FileSystem::encode(inbox).constData(), 0755);

    EXPECT_EQ(boxTexts(), (QStringList{question("ANNEE ", 6, inbox), NoTrashText(inbox)}));
    EXPECT_EQ(textfiles::entriesOf(inbox), Six);
    EXPECT_TRUE(shell.opened.isEmpty());
    expectIdle(window);
}

TEST_F(Unit1SortWholeTest, OnlyACopyWithTheSameBytesAndTimeIsTakenForAnEarlierSortsWork) {
    struct Case {
        const char* name;
        QByteArray content;
        QDateTime modified;
        bool taken;
    };
    const QDateTime noon(Day, QTime(12, 0));
    const Case cases[] = {
        {"same bytes and time", "x.jpg", noon, true},
        {"same bytes, another time", "x.jpg", noon.addSecs(1), false},
        {"same time, other bytes", "y.jpg", noon, false},
        {"same time, fewer bytes", "x.j", noon, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root + "/" + c.name;
        ASSERT_TRUE(QDir(folder).mkpath("2024"));
        put(folder, {"x.jpg"}, Day);
        writeText(folder + "/2024/x.jpg", c.content);
        ASSERT_TRUE(setModified(folder + "/2024/x.jpg", c.modified));
        TForm1& window = startOn(folder);
        boxes.shown.clear();
        sortConfirmed(window);

        EXPECT_EQ(readText(folder + "/2024/x.jpg"), c.content) << "never replaced";
        if (c.taken) {
            EXPECT_EQ(boxes.shown.size(), 2) << boxTexts().join(" | ").toStdString();
            expectSorted(folder, {"x.jpg"});
            expectLogged(folder, "x.jpg", true);
        } else {
            EXPECT_EQ(boxTexts().value(1), CopyFailedText("x.jpg", folder + "/2024"));
            EXPECT_EQ(readText(folder + "/x.jpg"), "x.jpg");
            EXPECT_TRUE(trashedFrom(folder + "/x.jpg").isEmpty());
        }
    }
}

TEST_F(Unit1SortWholeTest, TheNextSortRemovesWhatACopyCutShortLeftHiddenInItsFolder) {
    put(inbox, {"a.jpg", "b.jpg"}, Day);
    ASSERT_TRUE(QDir(inbox).mkpath("2024"));
    const QByteArray year = FileSystem::encode(inbox + "/2024");
    // Where the file system has no unnamed files, killed once the data is copied.
    ASSERT_TRUE(killed::inChild([&] {
        const SeamGuard named(&FileTransfer::setUnnamedOpen, killed::noUnnamedFiles());
        FileTransfer::copyFileNoReplace(FileSystem::encode(inbox + "/a.jpg"), year + "/a.jpg",
                                        killed::afterFirstChunk);
    }));
    const QList<QByteArray> left = tree::names(year);
    ASSERT_EQ(left.size(), 1);
    ASSERT_TRUE(FileTransfer::isLeftoverName(left[0])) << left[0].data();
    // The user's own files named alike (one of the leftover's shape with
    // another check), and a link named as a leftover.
    const QList<QByteArray> users{
        ".sortivane-abc",    ".sortivane-backup",
        ".sortivane-config", ".sortivane-latest",
        ".sortivane-notes",  left[0].chopped(1) + (left[0].back() == '0' ? '1' : '0')};
    for (const QByteArray& name : users)
        tree::writeFile(year + "/" + name, "the user's " + name);
    const QByteArray link = ".sortivane-0123456789abcdef-2ec2f57f";
    ASSERT_EQ(::symlink("../a.jpg", (year + "/" + link).constData()), 0);

    TForm1& window = startOn(inbox);
    sortConfirmed(window);
    expectSorted(inbox, {"a.jpg", "b.jpg"});
    QList<QByteArray> expected = users + QList<QByteArray>{link, "a.jpg", "b.jpg"};
    std::sort(expected.begin(), expected.end());
    QList<QByteArray> names = tree::names(year);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
    for (const QByteArray& name : users)
        EXPECT_EQ(tree::readAll(year + "/" + name), "the user's " + name);
}

TEST_F(Unit1SortWholeTest, AFileAnotherProgramIsWritingIsPassedOverWithoutAWord) {
    put(inbox, Six, Day);
    // A download under way: written in parts, open all along, and idle for
    // longer than the whole sort.
    const QString growing = inbox + "/g.jpg";
    OtherWriter writer(FileSystem::encode(growing));
    writer.write(QByteArray(256 << 10, 'g'));
    ASSERT_TRUE(setModified(growing, QDateTime(Day, QTime(12, 0))));
    TForm1& window = startOn(inbox);
    boxes.shown.clear();
    sortConfirmed(window);
    writer.write(QByteArray(256 << 10, 'h'));
    writer.close();

    EXPECT_EQ(boxTexts(), (QStringList{question("ANNEE ", 7, inbox), SummaryText(6, 1)}));
    expectSorted(inbox, Six);
    EXPECT_EQ(readText(growing).size(), 512 << 10) << "whole, in its place";
    EXPECT_FALSE(tree::exists(FileSystem::encode(inbox + "/2024/g.jpg"))) << "no cut copy";
    EXPECT_TRUE(trashedFrom(growing).isEmpty());
    expectLogged(inbox, "g.jpg", false);
}

TEST_F(Unit1SortWholeTest, ACopyWhoseSourceHasGoneIsKept) {
    using Step = CopiedFiles::Step;
    struct Case {
        const char* name;
        Step step;
    };
    // Another program removes c.jpg (the fourth file the walk copies and
    // sends to the trash): its copy may be the only one left.
    const Case cases[] = {{"gone after its copy", Step::Copied},
                          {"gone before its trash", Step::Trashing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root + "/" + c.name;
        ASSERT_TRUE(QDir(root).mkpath(c.name));
        put(folder, Six, Day);
        TForm1& window = startOn(folder);
        at(c.step, 4, [&](const QString&) {
            ASSERT_EQ(::unlink(FileSystem::encode(folder + "/c.jpg").constData()), 0);
        });
        boxes.shown.clear();
        sortConfirmed(window);
        stopWatching();

        QStringList others = Six;
        others.removeAll("c.jpg");
        EXPECT_EQ(boxTexts(), (QStringList{question("ANNEE ", 6, folder), SummaryText(5, 1)}));
        EXPECT_EQ(readText(folder + "/2024/c.jpg"), "c.jpg");
        expectSorted(folder, others);
        EXPECT_TRUE(trashedFrom(folder + "/c.jpg").isEmpty());
        expectLogged(folder, "c.jpg", false);
    }
}

TEST_F(Unit1SortWholeTest, WithoutALeaseAFileChangedInTheLastTenSecondsIsPassedOver) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file of another owner needs root to be made";
    // The user's working folder and trash, holding files of root's: the user
    // may sort them, but gets no lease on them.
    const QByteArray trash = qgetenv("XDG_DATA_HOME") + "/Trash";
    ASSERT_TRUE(QDir().mkpath(QString::fromLocal8Bit(trash + "/files")));
    ASSERT_TRUE(QDir().mkpath(QString::fromLocal8Bit(trash + "/info")));
    // Both reachable by the user, as they are on a desktop: the private home
    // and the test's folder are the only ones on the way that are closed.
    const QByteArray home = qgetenv("HOME");
    ASSERT_TRUE(trash.startsWith(home + '/'));
    for (QByteArray folder = FileSystem::parentOf(trash); folder.startsWith(home);
         folder = FileSystem::parentOf(folder)) {
        ASSERT_EQ(::chmod(folder.constData(), 0711), 0);
    }
    ASSERT_EQ(::chmod(FileSystem::encode(root).constData(), 0711), 0);
    {
        Unprivileged handOver({FileSystem::encode(inbox), trash});
        if (!handOver.ok())
            GTEST_SKIP() << "cannot drop privileges";
    }
    // Written just over ten seconds, just over five, and no time before the
    // sort: a writer may pause five seconds between its writes.
    put(inbox, {"old.jpg"}, Day);
    ::usleep(5200 * 1000);
    put(inbox, {"paused.jpg"}, Day);
    ::usleep(5200 * 1000);
    put(inbox, {"new.jpg"}, Day);
    TForm1& window = startOn(inbox);
    {
        Unprivileged user({});
        ASSERT_TRUE(user.ok());
        sortConfirmed(window);
    }

    EXPECT_EQ(boxTexts(), (QStringList{question("ANNEE ", 3, inbox), SummaryText(1, 2)}));
    expectSorted(inbox, {"old.jpg"});
    for (const QString name : {"paused.jpg", "new.jpg"}) {
        EXPECT_EQ(readText(inbox + "/" + name), name.toUtf8());
        EXPECT_FALSE(tree::exists(FileSystem::encode(inbox + "/2024/" + name)))
            << name.toStdString();
    }
}

TEST_F(Unit1SortWholeTest, OnAFuseViewAFileWrittenOnTheFarSideIsPassedOverWhileItsWriterPauses) {
    // The working folder is a FUSE view of a folder that other programs write
    // directly, as a server or another machine would.
    const QString far = root + "/far";
    const QString view = root + "/view";
    ASSERT_TRUE(QDir(root).mkpath("far"));
    ASSERT_TRUE(QDir(root).mkpath("view"));
    FuseView fuse(FileSystem::encode(far), FileSystem::encode(view));
    if (!fuse.missing().empty())
        GTEST_SKIP() << fuse.missing();
    put(far, {"old.jpg"}, Day);
    ::usleep(5000 * 1000);
    // A download under way on the far side: open all along, last written
    // over five seconds before the sort.
    OtherWriter writer(FileSystem::encode(far + "/g.jpg"));
    writer.write(QByteArray(256 << 10, 'g'));
    ASSERT_TRUE(setModified(far + "/g.jpg", QDateTime(Day, QTime(12, 0))));
    ::usleep(5500 * 1000);
    TForm1& window = startOn(view);
    boxes.shown.clear();
    sortConfirmed(window);
    writer.write(QByteArray(256 << 10, 'h'));
    writer.close();
    form.reset();

    EXPECT_EQ(boxTexts(), (QStringList{question("ANNEE ", 2, view), SummaryText(1, 1)}));
    EXPECT_EQ(readText(view + "/2024/old.jpg"), "old.jpg");
    EXPECT_FALSE(tree::exists(FileSystem::encode(view + "/old.jpg")));
    // The view's own trash, at its top, took the original.
    const QString trash = view + QString("/.Trash-%1").arg(::geteuid());
    EXPECT_EQ(readText(trash + "/files/old.jpg"), "old.jpg");
    expectLogged(view, "old.jpg", true);

    EXPECT_EQ(readText(far + "/g.jpg").size(), 512 << 10) << "whole, in its place";
    EXPECT_FALSE(tree::exists(FileSystem::encode(view + "/2024/g.jpg"))) << "no cut copy";
    EXPECT_FALSE(tree::exists(FileSystem::encode(trash + "/files/g.jpg")));
    expectLogged(view, "g.jpg", false);
}

TEST_F(Unit1SortWholeTest, AWriterThatComesAfterTheLastLookFindsTheFileBackInItsPlace) {
    struct Case {
        const char* name;
        // What another program does to c.jpg once the sort has found it as
        // copied and is handing it to the trash.
        std::function<void(const QString& path)> write;
        QByteArray expected;
        bool keptOld;
    };
    const Case cases[] = {
        // Its open waits on the sort's hold, and its bytes come once let go.
        {"opens it to append", [this](const QString& path) { append(path, "+"); }, "c.jpg+", false},
        // A new file under the name, which the trash then takes.
        {"saves it anew",
         [](const QString& path) { OtherWriter::saveAnew(FileSystem::encode(path), "new c"); },
         "new c", false},
        {"saves it anew, the old one kept aside",
         [](const QString& path) {
             OtherWriter::saveAnew(FileSystem::encode(path), "new c", true);
         },
         "new c", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root + "/" + c.name;
        ASSERT_TRUE(QDir(root).mkpath(c.name));
        put(folder, Six, Day);
        TForm1& window = startOn(folder);
        // The walk hands f, e, d, then c to the trash.
        at(CopiedFiles::Step::Offered, 4, [&](const QString& source) {
            ASSERT_EQ(source, folder + "/c.jpg");
            c.write(source);
        });
        boxes.shown.clear();
        sortConfirmed(window);
        stopWatching();
        finishWriters();

        QStringList others = Six;
        others.removeAll("c.jpg");
        EXPECT_EQ(boxTexts(), (QStringList{question("ANNEE ", 6, folder), SummaryText(5, 1)}));
        expectSorted(folder, others);
        EXPECT_EQ(readText(folder + "/c.jpg"), c.expected) << "in its place, as written";
        EXPECT_EQ(readText(folder + "/c.jpg~"), c.keptOld ? QByteArray("c.jpg") : QByteArray());
        EXPECT_FALSE(tree::exists(FileSystem::encode(folder + "/2024/c.jpg"))) << "its copy goes";
        EXPECT_TRUE(trashedFrom(folder + "/c.jpg").isEmpty()) << "nothing of it in the trash";
        expectLogged(folder, "c.jpg", false);
        EXPECT_EQ(sectionsOf(traceLog(folder)).size(), others.size());
    }
}

TEST_F(Unit1SortWholeTest, NoFileIsHeldWhileABoxOfThePassWaits) {
    const QDate before(2023, 6, 1);
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> arrange;
        QStringList boxed; // the start of each box after the question
    };
    const Case cases[] = {
        // By year and month, x1, x2 and x3 go to 2023/06 first; the batch of
        // x2 and x1 waits when the folder 2024/03 of a.jpg cannot be made, a
        // file standing at its name.
        {"a target folder that cannot be made",
         [&](const QString& folder) {
             put(folder, {"x1.jpg", "x2.jpg", "x3.jpg"}, before);
             put(folder, {"a.jpg"}, Day);
             ASSERT_TRUE(QDir(folder).mkpath("2024"));
             writeText(folder + "/2024/03", "not a folder");
             form->chk_M->setChecked(true);
         },
         {"Echec de création du dossier", "#740: Echec copie", "3 fichiers rangés"}},
        // e, d and the long name wait with c, b and a; the trash refuses the
        // long name, which it cannot note.
        {"a file the trash refuses",
         [&](const QString& folder) {
             put(folder, Six, Day);
             put(folder, {"c" + QString(245, 'n') + ".jpg"}, Day);
         },
         {"Impossible de mettre", "6 fichiers rangés"}},
        {"a log folder that cannot be made",
         [&](const QString& folder) {
             put(folder, Six, Day);
             writeText(folder + "/SORTIVANEPARDATE_LOG", "not a folder");
         },
         {"Echec de création du dossier", "Impossible d'écrire dans"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root + "/" + c.name;
        ASSERT_TRUE(QDir(root).mkpath(c.name));
        TForm1& window = startOn(folder);
        c.arrange(folder);
        // At each box, another program opens every file under the folder for
        // writing, without waiting.
        QStringList held;
        boxes.onShown = [&](const DialogRequest& box) {
            QList<QByteArray> files;
            const QByteArray top = FileSystem::encode(folder);
            for (const auto& [path, entry] : tree::snapshot(top)) {
                if (entry.type == 'f')
                    files << top + '/' + path;
            }
            for (const QByteArray& path : OtherWriter::wouldWait(files))
                held << box.text.left(30) + ": " + FileSystem::decode(path);
        };
        boxes.shown.clear();
        sortConfirmed(window);
        boxes.onShown = nullptr;

        EXPECT_TRUE(held.isEmpty()) << held.join("\n").toStdString();
        const QStringList texts = boxTexts().mid(1);
        ASSERT_EQ(texts.size(), c.boxed.size()) << texts.join(" | ").toStdString();
        for (qsizetype i = 0; i < texts.size(); ++i)
            EXPECT_TRUE(texts[i].startsWith(c.boxed[i])) << texts[i].toStdString();
        expectIdle(window);
    }
}

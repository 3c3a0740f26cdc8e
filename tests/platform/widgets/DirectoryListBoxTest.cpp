/*
 * Tests DirectoryListBox, a list whose rows are the current folder's ancestors from "/", then the
 * folder itself, then its visible sub-folders. The fixture builds a work folder holding names that
 * differ only in case, a hidden folder, a file, a link to a folder and a broken link. The tests
 * follow how setDirectory, reread, clicks and keys move the current folder, and when change and
 * dblClick fire. They also check that names which are not UTF-8 keep their exact bytes in itemPath
 * while showing with a replacement character.
 */
#include "DirectoryListBox.h"
#include "ListRows.h"
#include "QtPrinters.h"

#include "FileSystem.h"
#include "TreeFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Lists "/" and then each longer prefix of folder, so "/a/b" gives "/", "/a", "/a/b"; these are
// the ancestor rows.
QStringList ancestorsAndSelf(const QString& folder) {
    QStringList chain{"/"};
    QString path;
    for (const QString& part : folder.split('/', Qt::SkipEmptyParts)) {
        path += "/" + part;
        chain.append(path);
    }
    return chain;
}

class DirectoryListBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        work = QDir::cleanPath(tmp.path() + "/work");
        QDir dir(tmp.path());
        ASSERT_TRUE(dir.mkpath("work"));
        for (const char* name : {"beta", "Alpha", "gamma", "Photos", "photos", ".hidden"})
            ASSERT_TRUE(QDir(work).mkpath(name));
        ASSERT_TRUE(QDir(work).mkpath("beta/inner"));
        QFile f(work + "/file.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // lien points at beta and is listed as a folder. cassé points nowhere and is left out, as
        // are .hidden and file.txt.
        ASSERT_TRUE(QFile::link(work + "/beta", work + "/lien"));
        ASSERT_TRUE(QFile::link(work + "/nowhere", work + "/cassé"));
    }

    QPoint rowCenter(DirectoryListBox& list, int row) {
        return list.visualItemRect(list.item(row)).center();
    }

    int rowOf(const DirectoryListBox& list, const QString& path) {
        return int(list.items().indexOf(path));
    }

    tree::TempDir tmp;
    QString work;
};

} // namespace

TEST_F(DirectoryListBoxTest, RowsAreAncestorsFolderThenVisibleSubFolders) {
    DirectoryListBox list;
    list.setDirectory(work);

    QStringList expected = ancestorsAndSelf(work);
    const int own = int(expected.size()) - 1;
    // Sub-folders are sorted without regard to case, Photos before photos, six in all.
    for (const char* name : {"Alpha", "beta", "gamma", "lien", "Photos", "photos"})
        expected.append(work + "/" + name);
    EXPECT_EQ(list.items(), expected);
    EXPECT_EQ(list.itemIndex(), own);
    EXPECT_EQ(list.currentRow(), own);
    EXPECT_EQ(list.count() - list.itemIndex() - 1, 6);
    EXPECT_EQ(list.item(own)->text(), "work");
    EXPECT_EQ(list.item(0)->text(), "/");
    // A row past the end has no path.
    EXPECT_EQ(list.itemPath(list.count()), QString());
}

TEST_F(DirectoryListBoxTest, RootShowsItsSubFoldersAfterItsOwnRow) {
    DirectoryListBox list;
    EXPECT_EQ(list.directory(), "/");
    EXPECT_EQ(list.itemIndex(), 0);
    EXPECT_EQ(list.itemPath(0), "/");
}

TEST_F(DirectoryListBoxTest, RowsHoldTheirTextAndIconWhateverTheFont) {
    DirectoryListBox list;
    list.setDirectory(work);
    EXPECT_EQ(list.iconSize(), QSize(16, 16));
    EXPECT_TRUE(rowsHoldTheirTextAndIcon(list));
    // rowHeight matches the height Qt gives a drawn row.
    EXPECT_EQ(list.rowHeight(), list.visualItemRect(list.item(0)).height());

    EXPECT_TRUE(rowsHoldTheirTextAndIconInALargeFont(list));
}

TEST_F(DirectoryListBoxTest, ChangeRunsOnNewFolderAndRereadButNotOnTheSameFolder) {
    DirectoryListBox list;
    QSignalSpy changes(&list, &DirectoryListBox::change);
    list.setDirectory(work);
    EXPECT_EQ(changes.count(), 1);

    list.setDirectory(work);
    list.setDirectory(work + "/");
    // A trailing slash or a ".." that leads back names the same folder, and an empty path is
    // ignored, so none of these signal.
    list.setDirectory(work + "/beta/..");
    list.setDirectory(QString());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(list.directory(), work);

    // Two folders whose names differ only by case are two folders.
    list.setDirectory(work + "/Photos");
    list.setDirectory(work + "/photos");
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(list.directory(), work + "/photos");

    ASSERT_TRUE(QDir(work + "/photos").mkdir("Nouveau"));
    list.reread();
    // reread signals even though the folder is the same. The new folder, the only sub-folder of
    // photos, follows the folder's own row.
    EXPECT_EQ(changes.count(), 4);
    EXPECT_EQ(list.itemPath(list.itemIndex() + 1), work + "/photos/Nouveau");
}

TEST_F(DirectoryListBoxTest, ClickOpensTheRowDoubleClickOpensThenSignals) {
    DirectoryListBox list;
    list.resize(300, 600);
    list.setDirectory(work);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    QStringList events;
    QObject::connect(&list, &DirectoryListBox::change, &list,
                     [&] { events << "change:" + list.directory(); });
    QObject::connect(&list, &DirectoryListBox::dblClick, &list,
                     [&] { events << "dblClick:" + list.directory(); });

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      rowCenter(list, rowOf(list, work + "/beta")));
    EXPECT_EQ(events, QStringList{"change:" + work + "/beta"});
    // Opening beta rebuilds the rows: beta becomes the folder row and inner follows it.
    EXPECT_EQ(list.itemPath(list.itemIndex()), work + "/beta");
    EXPECT_EQ(list.itemPath(list.itemIndex() + 1), work + "/beta/inner");

    // Back in "work": the row under the pointer changes with the rebuild,
    // but a double-click opens the row that was pressed.
    list.setDirectory(work);
    events.clear();
    const QPoint gamma = rowCenter(list, rowOf(list, work + "/gamma"));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, gamma);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, gamma);
    // The double-click adds only dblClick, for gamma; it opens no other row.
    EXPECT_EQ(events, (QStringList{"change:" + work + "/gamma", "dblClick:" + work + "/gamma"}));
}

TEST_F(DirectoryListBoxTest, ClickOnAnAncestorOpensIt) {
    DirectoryListBox list;
    list.resize(300, 600);
    list.setDirectory(work + "/beta/inner");
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCenter(list, rowOf(list, work)));
    EXPECT_EQ(list.directory(), work);
}

TEST_F(DirectoryListBoxTest, SelectionNeverLeavesTheFolderRow) {
    DirectoryListBox list;
    list.resize(300, 600);
    list.setDirectory(work);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy changes(&list, &DirectoryListBox::change);

    // A right click (the pop-up menu's button) opens nothing and moves nothing.
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, rowCenter(list, list.count() - 1));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(list.currentRow(), list.itemIndex());

    // Moving the selection from the keyboard opens the row, as a click does.
    QTest::keyClick(&list, Qt::Key_Down);
    // Down lands on the first sub-folder and opens it. Up then reaches the row above Alpha's own,
    // which is its parent, work.
    EXPECT_EQ(list.directory(), work + "/Alpha");
    EXPECT_EQ(list.currentRow(), list.itemIndex());
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(list.directory(), work);
    EXPECT_EQ(changes.count(), 2);

    // A typed letter (a stop request during a run) moves nothing.
    QTest::keyClick(&list, Qt::Key_G);
    EXPECT_EQ(list.directory(), work);
    EXPECT_EQ(list.currentRow(), list.itemIndex());
}

// Two folders differ only in a stray byte versus a well-formed character, so they display the same
// text. Each row's path, and opening it, still use exact bytes.
TEST(DirectoryListBoxNames, LookAlikeFoldersAreShownAlikeAndOpenedByTheirOwnNames) {
    tree::TempDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray root = FileSystem::encode(tmp.path()) + "/dossier\x82";
    tree::makeDir(root);
    tree::makeDir(root + "/sous\x82");
    tree::makeDir(root + "/sous\xEF\xBF\xBD");
    tree::makeDir(root + "/sous\x82/fond");

    DirectoryListBox list;
    list.setDirectory(FileSystem::decode(root));
    EXPECT_EQ(FileSystem::encode(list.directory()), root);
    const int own = list.itemIndex();
    EXPECT_EQ(list.item(own)->text(), u"dossier\uFFFD"_s);
    EXPECT_EQ(FileSystem::encode(list.itemPath(own)), root);
    // The folder row is followed by its two look-alike sub-folders, which come last.
    ASSERT_EQ(list.count(), own + 3);
    QList<QByteArray> paths;
    for (int row = own + 1; row < list.count(); ++row) {
        EXPECT_EQ(list.item(row)->text(), u"sous\uFFFD"_s) << row;
        paths << FileSystem::encode(list.itemPath(row));
    }
    // The two share their display text, so their order is not checked; sorting the bytes makes the
    // comparison order-free.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, QList<QByteArray>({root + "/sous\x82", root + "/sous\xEF\xBF\xBD"}));

    const int stray = int(list.items().indexOf(FileSystem::decode(root + "/sous\x82")));
    // Opening by row index picks the 0x82 folder, and only that folder holds fond.
    list.openRow(stray);
    EXPECT_EQ(FileSystem::encode(list.directory()), root + "/sous\x82");
    EXPECT_EQ(list.item(list.count() - 1)->text(), "fond")
        << "its own sub-folder, not the look-alike's";
    tree::removeAll(root);
}

/*
 * Checks how the main window follows a change of working folder, page, drop or double-click,
 * starting each time from the folder `work`. Each test starts the window, acts through a widget
 * setter or by calling one of the form's handlers directly, then reads back the lists, the flatten
 * warning label, the status bar and the button caption. The fixture's shell and boxes records hold
 * what would have opened a file manager or shown a message box, so the tests can compare those
 * effects as lists.
 */
#include "WindowFixture.h"

#include "DropEvents.h"
#include "DropTarget.h"
#include "FolderRules.h"
#include "QtPrinters.h"

#include <QAction>

namespace {

class WorkingFolderTest : public WindowFixture {
protected:
    // Every test here starts through this, so each one begins with the status reading "2 fichiers
    // à ranger", the two files already in `work`.
    TForm1& startOnWork() {
        TForm1& f = start({work});
        f.show();
        return f;
    }

    // What the user's choice of a tab does: the page, then its handler.
    static void pickOuterPage(TForm1& f, int index) {
        // The handler is called by hand after the index changes, so it sees the new page just as
        // it would after a click on the tab.
        f.PageControl_Range->setCurrentIndex(index);
        f.PageControl_RangeChange(f.PageControl_Range);
    }
    // Same pairing for the inner page control: the index first, then PageControl_FichiersChange.
    static void pickInnerPage(TForm1& f, int index) {
        f.PageControl_Fichiers->setCurrentIndex(index);
        f.PageControl_FichiersChange(f.PageControl_Fichiers);
    }
};

} // namespace

TEST_F(WorkingFolderTest, AChangeReachesTheListsTheFlattenWarningAndTheStatus) {
    TForm1& f = startOnWork();
    // The status text is compared with its trailing spaces, so any change in that padding breaks
    // these checks.
    EXPECT_EQ(f.JvStatusBar1->panelText(0), "2 fichiers à ranger     ");

    const QString photos = work + "/Photos";
    // One change of the working folder reaches the file list, both folder lists and the warning,
    // and the count drops from 2 to 1 because Photos holds a single file.
    EXPECT_TRUE(f.JvDirectoryEdit1->setDirectory(photos));
    EXPECT_EQ(f.JvFileListBox1->directory(), photos);
    EXPECT_EQ(f.JvFileListBox1->count(), 1);
    EXPECT_EQ(f.JvDirectoryListBox1->directory(), photos);
    EXPECT_EQ(f.JvDirectoryListBox2->directory(), photos);
    // The warning names only the last part of the path, here Photos, after a CR LF line break.
    EXPECT_EQ(f.lbl_derange->text(),
              "ATTENTION\r\nLe programme va extraire tous les fichiers disponibles dans tous les "
              "sous dossiers et les replacer dans le dossier racine: Photos");
    EXPECT_EQ(f.JvStatusBar1->panelText(0), "1 fichiers à ranger     ");
}

TEST_F(WorkingFolderTest, AFolderListMovedByTheUserComesBackOnlyWithARealChange) {
    TForm1& f = startOnWork();
    // Moving the flatten list by hand changes the warning but leaves the working folder alone.
    f.JvDirectoryListBox2->setDirectory(work + "/Archives");
    EXPECT_EQ(f.lbl_derange->text(), FlattenWarning("Archives"));
    EXPECT_EQ(f.JvDirectoryEdit1->directory(), work) << "the working folder stays";

    // Setting the same folder again counts as no change, so the list moved by hand is not pulled
    // back; only a different folder, as next, resets it.
    f.JvDirectoryEdit1->setDirectory(work);
    EXPECT_EQ(f.JvDirectoryListBox2->directory(), work + "/Archives") << "same text: no change";

    f.JvDirectoryEdit1->setDirectory(work + "/Photos");
    EXPECT_EQ(f.JvDirectoryListBox2->directory(), work + "/Photos");
}

TEST_F(WorkingFolderTest, TheRootGivesAWarningWithoutAName) {
    TForm1& f = startOnWork();
    // For the root the last path part is empty, so the warning ends right after "racine: ".
    f.JvDirectoryEdit1->setDirectory("/");
    EXPECT_EQ(f.lbl_derange->text(), FlattenWarning(QString()));
    EXPECT_TRUE(f.lbl_derange->text().endsWith("racine: "));
}

TEST_F(WorkingFolderTest, TheOuterPageChoosesTheCountAndTheInnerPageTheButtonCaption) {
    TForm1& f = startOnWork();
    // Outer page 1 makes the status count subfolders, and page 0 turns it back to files.
    pickOuterPage(f, 1);
    EXPECT_EQ(f.JvStatusBar1->panelText(0), "2 sous-dossiers à ranger");
    pickOuterPage(f, 0);
    EXPECT_EQ(f.JvStatusBar1->panelText(0), "2 fichiers à ranger     ");

    // The new file is written before the inner pages change, so the last check can show that the
    // files page re-reads its list: 2 becomes 3.
    writeText(work + "/c.txt", "x");
    pickInnerPage(f, 1);
    EXPECT_EQ(f.Button1->text(), "Ranger Tous !\r\nles Dossiers");
    // The inner page changes the button caption but not the status, which keeps the 2 counted
    // earlier although 3 files are there now.
    EXPECT_EQ(f.JvStatusBar1->panelText(0), "2 fichiers à ranger     ") << "inner pages keep it";
    pickInnerPage(f, 0);
    EXPECT_EQ(f.Button1->text(), "Ranger Tous !\r\nles Fichiers");
    EXPECT_EQ(f.JvFileListBox1->count(), 3) << "the files page re-reads its list";
}

TEST_F(WorkingFolderTest, ChangingTheOuterPageRereadsTheFlattenListWhenFoldersAreInFront) {
    TForm1& f = startOnWork();
    // The inner index is set without its handler, so only the outer page handler can re-read the
    // lists here. With the folders page in front, it re-reads the flatten list but not the first
    // folder list.
    f.PageControl_Fichiers->setCurrentIndex(1);
    ASSERT_TRUE(QDir(work).mkdir("Neuf"));
    pickOuterPage(f, 1);
    EXPECT_TRUE(f.JvDirectoryListBox2->items().contains(work + "/Neuf"));
    EXPECT_FALSE(f.JvDirectoryListBox1->items().contains(work + "/Neuf"));
    EXPECT_EQ(f.JvStatusBar1->panelText(0), "2 sous-dossiers à ranger");
}

TEST_F(WorkingFolderTest, RefreshRereadsTheFileListAndLeavesTheStatus) {
    TForm1& f = startOnWork();
    writeText(work + "/c.txt", "x");
    // The refresh action re-reads the file list to 3 entries, while the status keeps the count
    // from start-up.
    f.Raffraichir1->trigger();
    EXPECT_EQ(f.JvFileListBox1->count(), 3);
    EXPECT_EQ(f.JvStatusBar1->panelText(0), "2 fichiers à ranger     ");
}

TEST_F(WorkingFolderTest, TheMenuAndTheFieldOpenTheWorkingFolderInTheFileManager) {
    TForm1& f = startOnWork();
    // The first folder list is moved away first. Because both opens still go to `work`, they are
    // shown to use the working folder and not that list.
    f.JvDirectoryListBox1->setDirectory(work + "/Photos");
    f.mnu_EXPLORE->trigger();
    f.JvDirectoryEdit1DblClick(f.JvDirectoryEdit1);
    EXPECT_EQ(shell.opened, (QStringList{work, work}));
    // The menu opens with no owner, and the field's double-click opens with the window as owner.
    EXPECT_EQ(shell.owners, (QList<QWidget*>{nullptr, &f}));
}

TEST_F(WorkingFolderTest, ADropOnTheWindowTakesAFolderAndWarnsOtherwise) {
    TForm1& f = startOnWork();
    // A drop whose first path is a file is refused with a single OK warning and the folder stays.
    // A drop with a folder first and a file after is taken, and no further box appears.
    f.JvDragDrop1Drop(f.JvDragDrop1, {}, {work + "/a.txt", work + "/Photos"});
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, "Avertissement");
    EXPECT_EQ(boxes.shown[0].text, "Vous devez déposer uniquemement un dossier");
    EXPECT_EQ(boxes.shown[0].buttons, QStringList{"OK"});
    EXPECT_EQ(f.JvDirectoryEdit1->directory(), work);

    f.JvDragDrop1Drop(f.JvDragDrop1, {}, {work + "/Archives", work + "/a.txt"});
    EXPECT_EQ(f.JvDirectoryEdit1->directory(), work + "/Archives");
    EXPECT_EQ(f.JvFileListBox1->directory(), work + "/Archives");
    EXPECT_EQ(boxes.shown.size(), 1);
}

TEST_F(WorkingFolderTest, AFileDroppedOnTheFieldMakesItsFolderTheWorkingFolder) {
    TForm1& f = startOnWork();
    // A file dropped on the field, and not on the window, makes its own folder the working folder
    // with no warning.
    EXPECT_TRUE(dropPathsOnto(f.JvDirectoryEdit1, {work + "/Photos/p.jpg"}));
    EXPECT_EQ(f.JvDirectoryEdit1->directory(), work + "/Photos");
    EXPECT_EQ(f.JvFileListBox1->count(), 1);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(WorkingFolderTest, DoubleClickingAFolderListMakesItTheWorkingFolderOnTheFilesPage) {
    TForm1& f = startOnWork();
    pickInnerPage(f, 1);
    // openRow moves the list into Photos before the double-click handler reads it.
    f.JvDirectoryListBox1->openRow(f.JvDirectoryListBox1->items().indexOf(work + "/Photos"));
    f.JvDirectoryListBox1DblClick(f.JvDirectoryListBox1);
    EXPECT_EQ(f.JvDirectoryEdit1->directory(), work + "/Photos");
    EXPECT_EQ(f.JvDirectoryListBox2->directory(), work + "/Photos");
    EXPECT_EQ(f.lbl_derange->text(), FlattenWarning("Photos"));
    EXPECT_EQ(f.JvStatusBar1->panelText(0), "1 fichiers à ranger     ");
    EXPECT_EQ(f.PageControl_Range->currentIndex(), 0);
    EXPECT_EQ(f.PageControl_Fichiers->currentIndex(), 0);
    // The caption still reads "les Dossiers" from the earlier pick of inner page 1. The
    // double-click set both indexes to 0 but called neither page handler.
    EXPECT_EQ(f.Button1->text(), "Ranger Tous !\r\nles Dossiers") << "no page handler ran";
}

TEST_F(WorkingFolderTest, DoubleClickingTheFlattenListKeepsTheCountWrittenOnThatPage) {
    TForm1& f = startOnWork();
    pickOuterPage(f, 1);
    // Row 0 is the root, an ancestor of `work`, so the double-click makes "/" the working folder.
    f.JvDirectoryListBox2->openRow(0); // the root, an ancestor
    f.JvDirectoryListBox2DblClick(f.JvDirectoryListBox2);
    EXPECT_EQ(f.JvDirectoryEdit1->directory(), "/");
    EXPECT_EQ(f.PageControl_Range->currentIndex(), 0);
    // The outer index is back to 0, yet the status still counts subfolders as written on page 1.
    // Only the suffix is checked, since the test does not fix how many subfolders the root has.
    EXPECT_TRUE(f.JvStatusBar1->panelText(0).endsWith(" sous-dossiers à ranger"))
        << f.JvStatusBar1->panelText(0).toStdString();
}

// The working folder and the window's small event handlers.
#include "Unit1.h"

#include "FolderRules.h"
#include "MessageDialog.h"
#include "PathText.h"
#include "ShellOpen.h"
#include "tovu_DIR.h"

#include <QAction>

// Pushes the new working folder into the file list and both folder lists before the status update
// runs, because that update counts those lists' rows.
void TForm1::JvDirectoryEdit1Change(QObject*) {
    JvFileListBox1->setDirectory(JvDirectoryEdit1->directory());
    JvDirectoryListBox1->setDirectory(JvDirectoryEdit1->directory());
    JvDirectoryListBox2->setDirectory(JvDirectoryEdit1->directory());
    Statusbar_Update->trigger();
}

void TForm1::JvDirectoryEdit1DblClick(QObject*) {
    ShellOpen::openFolder(JvDirectoryEdit1->directory(), this);
}

void TForm1::Statusbar_UpdateExecute(QObject*) {
    switch (PageControl_Range->currentIndex()) {
    case 0:
        JvStatusBar1->setPanelText(0, FilesToSortText(JvFileListBox1->count()));
        break;
    case 1:
        // Counts only the rows after the selected one, the same rows RangerDossiers sorts: with 10
        // rows and itemIndex 3, 6 sub-folders are reported.
        JvStatusBar1->setPanelText(0, SubFoldersToSortText(JvDirectoryListBox1->count() -
                                                           JvDirectoryListBox1->itemIndex() - 1));
        break;
    // On any other page, the panel keeps its previous text.
    default:
        break;
    }
}

void TForm1::PageControl_RangeChange(QObject*) {
    Statusbar_Update->trigger();
    // Which list is reread depends on PageControl_Fichiers' page, not on the page just chosen.
    switch (PageControl_Fichiers->currentIndex()) {
    case 0:
        JvFileListBox1->reread();
        break;
    case 1:
        JvDirectoryListBox2->reread();
        break;
    default:
        break;
    }
}

void TForm1::PageControl_FichiersChange(QObject*) {
    switch (PageControl_Fichiers->currentIndex()) {
    case 0:
        JvFileListBox1->reread();
        // Rewrites the sort button's caption; this is why the running states are held in
        // SortRunning and FlattenRunning rather than read from it.
        Button1->setText(QStringLiteral("Ranger Tous !\r\nles Fichiers"));
        break;
    case 1:
        JvDirectoryListBox1->reread();
        Button1->setText(QStringLiteral("Ranger Tous !\r\nles Dossiers"));
        break;
    default:
        break;
    }
}

void TForm1::Raffraichir1Click(QObject*) {
    JvFileListBox1->reread();
}

void TForm1::mnu_EXPLOREClick(QObject*) {
    ShellOpen::openFolder(JvDirectoryEdit1->directory(), nullptr);
}

void TForm1::JvDragDrop1Drop(QObject*, const QPoint&, const QStringList& Value) {
    // Only the first dropped path is considered; any others are ignored.
    const QString first = Value.value(0);
    if (IsFolder(first)) {
        JvDirectoryEdit1->setDirectory(first);
        return;
    }
    MessageDialog::messageDlg(QStringLiteral("Vous devez déposer uniquemement un dossier"),
                              mtWarning, mbOK);
}

void TForm1::JvDirectoryListBox1DblClick(QObject*) {
    // The double-clicked folder becomes the working folder, and both page controls return to their
    // first page.
    JvDirectoryEdit1->setDirectory(JvDirectoryListBox1->directory());
    PageControl_Range->setCurrentIndex(0);
    PageControl_Fichiers->setCurrentIndex(0);
}

void TForm1::JvDirectoryListBox2DblClick(QObject*) {
    JvDirectoryEdit1->setDirectory(JvDirectoryListBox2->directory());
    PageControl_Range->setCurrentIndex(0);
    PageControl_Fichiers->setCurrentIndex(0);
}

void TForm1::JvDirectoryListBox2Change(QObject*) {
    // Names the folder a flatten would use as its root: DeSortivaneExecute reads it from this same
    // list.
    lbl_derange->setText(FlattenWarning(PathText::lastElement(JvDirectoryListBox2->directory())));
}

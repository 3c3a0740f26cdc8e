/*
 * Tests DirectoryEdit, a read-only field holding a folder path, with a button and keyboard
 * shortcuts that open a folder dialog, plus drop handling and change and dblClick signals. A
 * shared fixture makes a temporary tree and a configured field. FolderDialogAnswer answers the
 * dialog and records the title and start folder it was asked with. Dropped paths go through
 * folderForDrop. Names that are not UTF-8 are followed through FileSystem's encode and decode to
 * check their exact bytes survive.
 */
#include "DirectoryEdit.h"
#include "DropEvents.h"
#include "FileSystem.h"
#include "FolderDialogAnswer.h"
#include "QtPrinters.h"
#include "TreeFixture.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class DirectoryEditTest : public ::testing::Test {
protected:
    // Builds root/Photos/2021 and an empty root/Photos/img.jpg, so drops can hit both a folder and
    // a file. "/" is where the dialog starts while the field is empty.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        ASSERT_TRUE(QDir(root).mkpath("Photos/2021"));
        QFile f(root + "/Photos/img.jpg");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        edit.setDialogText("Dossier racine");
        edit.setInitialDir("/");
    }
    tree::TempDir tmp;
    QString root;
    DirectoryEdit edit;
};

} // namespace

TEST_F(DirectoryEditTest, ChangeRunsOnlyWhenTheTextChanges) {
    QSignalSpy changes(&edit, &DirectoryEdit::change);
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_TRUE(edit.setDirectory("/x/Photos"));
    EXPECT_FALSE(edit.setDirectory("/x/Photos"));
    // setText with the text already shown emits nothing, so the count stays at one.
    edit.setText("/x/Photos");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(edit.setDirectory("/x/photos")) << "letter case counts";
    EXPECT_TRUE(edit.setDirectory("/x/photos/"));
    // The comparison is exact: a change of letter case and an added trailing slash each count,
    // giving 1 + 2 = 3.
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(edit.directory(), "/x/photos/");
}

TEST_F(DirectoryEditTest, ButtonOpensTheFolderDialogOnTheFieldsFolder) {
    edit.setDirectory(root);
    QSignalSpy changes(&edit, &DirectoryEdit::change);
    FolderDialogAnswer answer(root + "/Photos");
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));

    auto* button = edit.findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled()) << "the button works although the text cannot be typed";
    QTest::mouseClick(button, Qt::LeftButton);

    EXPECT_EQ(answer.titles, QStringList{"Dossier racine"});
    EXPECT_EQ(answer.startDirs, QStringList{root});
    EXPECT_EQ(edit.directory(), root + "/Photos");
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(DirectoryEditTest, AltDownAndF4PressTheButtonFromTheKeyboard) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    };
    // Only Alt+Down, with or without the keypad flag, and F4 with no modifier open the dialog.
    // Every other key or modifier leaves the field as it was.
    const Case cases[] = {
        {Qt::Key_Down, Qt::AltModifier, true},
        {Qt::Key_Down, Qt::AltModifier | Qt::KeypadModifier, true},
        {Qt::Key_F4, Qt::NoModifier, true},
        {Qt::Key_Down, Qt::NoModifier, false},
        {Qt::Key_Up, Qt::AltModifier, false},
        {Qt::Key_F4, Qt::AltModifier, false},
        {Qt::Key_F4, Qt::ControlModifier, false},
        {Qt::Key_Return, Qt::NoModifier, false},
        {Qt::Key_Space, Qt::NoModifier, false},
    };
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    for (const Case& c : cases) {
        // Each case starts from root with a fresh answer, so a count of one belongs to that key
        // alone.
        edit.setDirectory(root);
        FolderDialogAnswer answer(root + "/Photos");
        QTest::keyClick(&edit, c.key, c.modifiers);
        const QString key = QKeySequence(QKeyCombination(c.modifiers, c.key)).toString();
        EXPECT_EQ(answer.titles.size(), c.opens ? 1 : 0) << key.toStdString();
        EXPECT_EQ(edit.directory(), c.opens ? root + "/Photos" : root) << key.toStdString();
        if (c.opens) {
            EXPECT_EQ(answer.startDirs, QStringList{root}) << key.toStdString();
        }
    }
}

TEST_F(DirectoryEditTest, TheFolderDialogSpeaksFrench) {
    QFileDialog dialog;
    // Title, start folder and directory-only mode come from the arguments. The non-native dialog
    // is what lets Qt's own French labels be checked.
    DirectoryEdit::setUpFolderDialog(dialog, "Dossier racine", root);
    EXPECT_EQ(dialog.windowTitle(), "Dossier racine");
    EXPECT_EQ(dialog.directory().absolutePath(), root);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog))
        << "the desktop's own dialog would speak the desktop's language";
    EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), "Voir dans :");
    EXPECT_EQ(dialog.labelText(QFileDialog::FileName), "Dossier :");
    EXPECT_EQ(dialog.labelText(QFileDialog::FileType), "Fichiers de type :");
    // The accept button's label carries a mnemonic ampersand, removed before comparing.
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept).remove('&'), "Choisir");
    EXPECT_EQ(dialog.labelText(QFileDialog::Reject), "Annuler");
}

// The detail view as the dialog opens, at its own size: every column header
// whole and inside the view, every folder's type in French.
TEST_F(DirectoryEditTest, TheFolderDialogsColumnsSpeakFrenchAndShowWhole) {
    QFileDialog dialog;
    DirectoryEdit::setUpFolderDialog(dialog, "Dossier racine", root);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QList<QTreeView*> views = dialog.findChildren<QTreeView*>();
    ASSERT_EQ(views.size(), 1);
    QTreeView* details = views.first();
    ASSERT_TRUE(details->isVisible());
    // The model fills in the background. Root holds one folder, Photos, so one row means the
    // listing is in.
    ASSERT_TRUE(QTest::qWaitFor(
        [details] { return details->model()->rowCount(details->rootIndex()) == 1; }));

    const QModelIndex photos = details->model()->index(0, 0, details->rootIndex());
    EXPECT_EQ(photos.data().toString(), "Photos");
    // Column 2 is the type column, whose text for a folder must be French.
    EXPECT_EQ(photos.siblingAtColumn(2).data().toString(), "Dossier");

    const QHeaderView* header = details->header();
    QStringList titles;
    for (int section = 0; section < header->count(); ++section) {
        const QString title = details->model()->headerData(section, Qt::Horizontal).toString();
        titles << title;
        // A section narrower than its size hint would cut its title, and one whose right edge
        // passes the viewport width would run out of view.
        EXPECT_GE(header->sectionSize(section), header->sectionSizeHint(section))
            << title.toStdString() << " is cut";
        EXPECT_LE(header->sectionViewportPosition(section) + header->sectionSize(section),
                  header->viewport()->width())
            << title.toStdString() << " runs past the view";
    }
    EXPECT_EQ(titles, (QStringList{"Nom", "Taille", "Type", "Dernière modification"}));
}

TEST_F(DirectoryEditTest, CancelledDialogChangesNothingAndEmptyFieldStartsAtInitialDir) {
    edit.setDirectory(QString());
    QSignalSpy changes(&edit, &DirectoryEdit::change);
    // nullopt makes the dialog cancelled; with the field empty, it must start at the initial
    // folder set in SetUp.
    FolderDialogAnswer answer(std::nullopt);
    edit.buttonAction()->trigger();
    EXPECT_EQ(answer.startDirs, QStringList{"/"});
    EXPECT_EQ(edit.directory(), QString());
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(DirectoryEditTest, DropTakesTheFirstItemOrTheFolderHoldingIt) {
    struct Case {
        QStringList dropped;
        QString expected;
    };
    // A file gives its folder and a trailing slash is dropped. Only the first item counts, and "/"
    // stays "/". A path that does not exist is still taken as named.
    const Case cases[] = {
        {{root + "/Photos/img.jpg"}, root + "/Photos"},
        {{root + "/Photos/2021/"}, root + "/Photos/2021"},
        {{root + "/Photos", root + "/Photos/img.jpg"}, root + "/Photos"},
        {{root + "/Photos/img.jpg", root + "/Photos/2021"}, root + "/Photos"},
        {{"/"}, "/"},
        {{root + "/gone/"}, root + "/gone"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectoryEdit::folderForDrop(c.dropped), c.expected)
            << c.dropped.first().toStdString();
}

TEST_F(DirectoryEditTest, ADroppedNameThatIsNotUtf8IsTakenByItsExactBytes) {
    // 0x82 alone is not valid UTF-8. The sibling folder with the replacement character's own bytes
    // looks the same once shown, so only exact bytes tell the two apart.
    const QByteArray base = FileSystem::encode(root);
    tree::makeDir(base + "/dossier\x82");
    tree::writeFile(base + "/dossier\x82/caf\x82.txt", "stray");
    tree::makeDir(base + "/dossier\xEF\xBF\xBD");
    const QString file = FileSystem::decode(base + "/dossier\x82/caf\x82.txt");
    EXPECT_EQ(FileSystem::encode(DirectoryEdit::folderForDrop({file})), base + "/dossier\x82");

    QSignalSpy changes(&edit, &DirectoryEdit::change);
    EXPECT_TRUE(dropOnto(&edit, {FileSystem::fileUrl(file)}));
    EXPECT_EQ(FileSystem::encode(edit.directory()), base + "/dossier\x82");
    EXPECT_TRUE(
        dropOnto(&edit, {FileSystem::fileUrl(FileSystem::decode(base + "/dossier\xEF\xBF\xBD"))}));
    EXPECT_EQ(FileSystem::encode(edit.directory()), base + "/dossier\xEF\xBF\xBD");
    // One change per drop, since each drop names a different folder.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(DirectoryEditTest, FieldTakesDropsOntoItself) {
    edit.setDirectory(root + "/Photos");
    QSignalSpy changes(&edit, &DirectoryEdit::change);

    EXPECT_TRUE(dropOnto(&edit, {QUrl::fromLocalFile(root + "/Photos/img.jpg")}));
    EXPECT_EQ(changes.count(), 0) << "the folder the field already shows is no change";

    // Of two dropped folders, only the first is taken.
    EXPECT_TRUE(
        dropOnto(&edit, {QUrl::fromLocalFile(root + "/Photos/2021"), QUrl::fromLocalFile(root)}));
    EXPECT_EQ(edit.directory(), root + "/Photos/2021");
    EXPECT_EQ(changes.count(), 1);

    // A non-file URL is refused: dropOnto reports false and the folder stays.
    EXPECT_FALSE(dropOnto(&edit, {QUrl("https://example.org/x")}));
    EXPECT_EQ(edit.directory(), root + "/Photos/2021");
}

TEST_F(DirectoryEditTest, DoubleClickSignals) {
    QSignalSpy clicks(&edit, &DirectoryEdit::dblClick);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QTest::mouseDClick(&edit, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

/*
 * Checks that each control and action of the recording form reaches the handler named for it, by
 * driving the form through Qt input: action triggers, clicks, keys, context-menu events, drops and
 * a timer. It then reads back the ordered log the form keeps in `calls`, each entry holding a
 * handler name and a sender, so the order of entries is part of every check. SetUp gives each test
 * a fresh temporary root holding the folders "alpha/inner" and "beta". Tests that need focus,
 * hit-testing or real mouse input call showActive first; it also empties the log, so handlers run
 * while the window appears are never expected.
 */
#include "DropEvents.h"
#include "RecordingForm.h"

#include "DialogRecorder.h"
#include "DropTarget.h"
#include "FileSystem.h"
#include "FolderDialogAnswer.h"
#include "TreeFixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Fields are destroyed in reverse order, so the form goes before `tmp` removes the folder the
// form's lists may be showing.
class Unit1EventsTest : public ::testing::Test {
protected:
    // mkpath also creates "alpha", so the root lists exactly two folders, "alpha" and "beta", and
    // "alpha" has a sub-folder.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        ASSERT_TRUE(QDir(root).mkpath("alpha/inner"));
        ASSERT_TRUE(QDir(root).mkpath("beta"));
    }

    // Synthetic keys and clicks need an active window to reach focus; the log is cleared after
    // activation so FormShow and any focus handlers do not show up in a test's expected names.
    void showActive() {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.calls.clear();
    }

    // Gives `widget` the focus and presses `key` there, as the user does.
    void pressIn(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // The focus is asserted, not assumed: a hidden or unfocusable widget fails here with its
        // objectName instead of the key silently going to another control.
        widget->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), widget) << widget->objectName().toStdString();
        QTest::keyClick(widget, key, modifiers);
    }

    // Clicking the tab's centre on the tab bar makes the change come from the user;
    // setCurrentIndex runs no page handler, which PagesChosenByCode relies on.
    void clickTab(PageControl* pages, int index) {
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                          pages->tabBar()->tabRect(index).center());
    }

    // The path must be one of the list's items; the row rectangle is in viewport coordinates,
    // matching clicks sent to viewport().
    QPoint rowCenter(DirectoryListBox* list, const QString& path) {
        return list->visualItemRect(list->item(int(list->items().indexOf(path)))).center();
    }

    // Whether a right click over `widget` opens the pop-up menu.
    bool contextMenuOpensOver(QWidget* widget) {
        // The event is sent directly instead of a right click; the menu is hidden again so each
        // probe starts closed and no pop-up stays active.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                widget->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(widget, &event);
        const bool open = form.PopupMenu1->isVisible();
        form.PopupMenu1->hide();
        return open;
    }

    // Where the pop-up menu opens when `key` is pressed in `widget`; nothing
    // when it does not open.
    std::optional<QPoint> menuOnKey(QWidget* widget, Qt::Key key,
                                    Qt::KeyboardModifiers modifiers = {}) {
        // The position is read before hiding, because callers compare it with a row centre in
        // global coordinates.
        pressIn(widget, key, modifiers);
        if (!form.PopupMenu1->isVisible())
            return std::nullopt;
        const QPoint at = form.PopupMenu1->pos();
        form.PopupMenu1->hide();
        return at;
    }

    QTemporaryDir tmp;
    QString root;
    RecordingForm form;
};

} // namespace

// The log is cleared per action so a failing entry is named by its handler; each trigger must give
// exactly one call, named <action>Execute, with the action itself as sender.
TEST_F(Unit1EventsTest, ActionsRunTheirHandlersWithTheActionAsSender) {
    const std::pair<QAction*, const char*> actions[] = {
        {form.Sortivane, "SortivaneExecute"},
        {form.INI_Save, "INI_SaveExecute"},
        {form.INI_GET, "INI_GETExecute"},
        {form.Statusbar_Update, "Statusbar_UpdateExecute"},
        {form.DeSortivane, "DeSortivaneExecute"},
        {form.Date_checked, "Date_checkedExecute"},
    };
    for (const auto& [action, handler] : actions) {
        form.calls.clear();
        action->trigger();
        ASSERT_EQ(form.calls.size(), 1) << handler;
        EXPECT_EQ(form.calls[0].name, QLatin1String(handler));
        EXPECT_EQ(form.calls[0].sender, action) << handler;
    }
}

// Button1 and Button2 run the actions Sortivane and DeSortivane, so the logged sender is the
// action, while Button3 logs its own click. Triggering Sortivane after code relabels Button1
// leaves the button's caption alone.
TEST_F(Unit1EventsTest, ButtonsRunTheirActionsOrHandler) {
    form.Button1->click();
    form.Button2->click();
    form.Button3->click();
    EXPECT_EQ(form.names(),
              (QStringList{"SortivaneExecute", "DeSortivaneExecute", "Button3Click"}));
    EXPECT_EQ(form.calls[0].sender, form.Sortivane);
    EXPECT_EQ(form.calls[2].sender, form.Button3);

    form.Button1->setText("STOP!");
    form.Sortivane->trigger();
    EXPECT_EQ(form.Button1->text(), "STOP!") << "the button keeps the caption code gave it";
    EXPECT_EQ(form.Sortivane->text(), "RANGER Tout !");
}

// Setting chk_A true and chk_ABC false changes nothing, so nothing logs. chk_A, chk_M and chk_D
// all log Date_checkedExecute, each with its own box as sender.
TEST_F(Unit1EventsTest, CheckBoxClickHandlersRunOnlyWhenTheStateChanges) {
    form.chk_A->setChecked(true);
    form.chk_ABC->setChecked(false);
    EXPECT_TRUE(form.calls.isEmpty());

    form.chk_ABC->setChecked(true);
    form.chk_A->setChecked(false);
    form.chk_M->setChecked(true);
    form.chk_D->setChecked(true);
    EXPECT_EQ(form.names(), (QStringList{"chk_ABCClick", "Date_checkedExecute",
                                         "Date_checkedExecute", "Date_checkedExecute"}));
    EXPECT_EQ(form.calls[1].sender, form.chk_A);
    EXPECT_EQ(form.calls[2].sender, form.chk_M);
    EXPECT_EQ(form.calls[3].sender, form.chk_D);
}

// Each click lands near the left edge at half height; every box logs its MouseDown before its
// click handler.
TEST_F(Unit1EventsTest, MousePressHandlersRunBeforeTheClick) {
    showActive();
    for (QCheckBox* box : {form.chk_ABC, form.chk_A, form.chk_M, form.chk_D})
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_EQ(form.names(), (QStringList{"chk_ABCMouseDown", "chk_ABCClick", "chk_AMouseDown",
                                         "Date_checkedExecute", "chk_MMouseDown",
                                         "Date_checkedExecute", "Date_checkedExecute"}));
}

// Only the two tab clicks log, in click order, each with its page control as sender.
TEST_F(Unit1EventsTest, PagesChosenByCodeRunNoHandlerTabsChosenByTheUserDo) {
    showActive();
    form.PageControl_Range->setCurrentIndex(1);
    form.PageControl_Range->setCurrentIndex(0);
    form.PageControl_Fichiers->setCurrentIndex(0);
    EXPECT_TRUE(form.calls.isEmpty());

    clickTab(form.PageControl_Fichiers, 1);
    clickTab(form.PageControl_Range, 1);
    EXPECT_EQ(form.names(), (QStringList{"PageControl_FichiersChange", "PageControl_RangeChange"}));
    EXPECT_EQ(form.calls[0].sender, form.PageControl_Fichiers);
    EXPECT_EQ(form.PageControl_Range->currentIndex(), 1);
}

// autoTickedOnClick records that chk_AUTO was already checked when chk_AUTOClick ran. After the
// clear, unticking from code and triggering the three other options must log nothing.
TEST_F(Unit1EventsTest, MenuItemsTickThemselvesBeforeTheirHandlers) {
    form.chk_AUTO->trigger();
    EXPECT_EQ(form.names(), QStringList{"chk_AUTOClick"});
    EXPECT_TRUE(form.autoTickedOnClick);

    form.calls.clear();
    form.chk_AUTO->setChecked(false);
    form.chk_MOUCHARD->trigger();
    form.chk_AutoClose->trigger();
    form.chk_Dialogs->trigger();
    EXPECT_TRUE(form.calls.isEmpty()) << "ticks set from code, and the other options, run nothing";
    EXPECT_FALSE(form.chk_MOUCHARD->isChecked());
    EXPECT_TRUE(form.chk_AutoClose->isChecked());
    EXPECT_FALSE(form.chk_Dialogs->isChecked());

    form.Raffraichir1->trigger();
    form.mnu_EXPLORE->trigger();
    EXPECT_EQ(form.names(), (QStringList{"Raffraichir1Click", "mnu_EXPLOREClick"}));
    EXPECT_EQ(form.calls[1].sender, form.mnu_EXPLORE);
}

// Only JvFileListBox1 (page 0 of PageControl_Fichiers) and JvDirectoryListBox1 (page 1) own
// PopupMenu1. JvDirectoryListBox2 and the folder field do not; the last check confirms no pop-up
// was left open.
TEST_F(Unit1EventsTest, PopupMenuBelongsToTheSortPagesTwoListsOnly) {
    showActive();
    EXPECT_TRUE(contextMenuOpensOver(form.JvFileListBox1->viewport()));
    form.PageControl_Fichiers->setCurrentIndex(1);
    EXPECT_TRUE(contextMenuOpensOver(form.JvDirectoryListBox1->viewport()));
    form.PageControl_Range->setCurrentIndex(1);
    EXPECT_FALSE(contextMenuOpensOver(form.JvDirectoryListBox2->viewport()));
    EXPECT_FALSE(contextMenuOpensOver(form.JvDirectoryEdit1));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Three files give the file list rows; rowAt selects a row and returns its centre in global
// coordinates, which is where Shift+F10 must place the menu, while plain F10 opens nothing.
TEST_F(Unit1EventsTest, ShiftF10OpensTheSortPagesListsMenuAtTheCurrentRow) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        tree::writeFile(FileSystem::encode(root + "/" + name), "x");
    showActive();
    form.JvFileListBox1->setDirectory(root);
    form.JvDirectoryListBox1->setDirectory(root);
    form.JvDirectoryListBox2->setDirectory(root);

    const auto rowAt = [](QListWidget* list, int row) {
        list->setCurrentRow(row);
        return list->viewport()->mapToGlobal(list->visualItemRect(list->item(row)).center());
    };
    form.PageControl_Fichiers->setCurrentIndex(0);
    const QPoint fileRow = rowAt(form.JvFileListBox1, 1);
    EXPECT_EQ(menuOnKey(form.JvFileListBox1, Qt::Key_F10, Qt::ShiftModifier), fileRow);
    EXPECT_EQ(menuOnKey(form.JvFileListBox1, Qt::Key_F10), std::nullopt);

    form.PageControl_Fichiers->setCurrentIndex(1);
    // The folder list keeps its own current row in itemIndex; the menu must open over that row.
    const QPoint folderRow = rowAt(form.JvDirectoryListBox1, form.JvDirectoryListBox1->itemIndex());
    EXPECT_EQ(menuOnKey(form.JvDirectoryListBox1, Qt::Key_F10, Qt::ShiftModifier), folderRow);

    form.PageControl_Range->setCurrentIndex(1);
    EXPECT_EQ(menuOnKey(form.JvDirectoryListBox2, Qt::Key_F10, Qt::ShiftModifier), std::nullopt);
    EXPECT_TRUE(form.typed.isEmpty()) << "Shift+F10 is no typed character";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Of these setDirectory and reread calls only the three named changes may log, and setting the
// field's folder to the one it holds logs no second change.
TEST_F(Unit1EventsTest, FolderComponentsReachTheirHandlers) {
    showActive();
    form.JvDirectoryEdit1->setDirectory(root);
    form.JvDirectoryEdit1->setDirectory(root);
    form.JvDirectoryListBox1->setDirectory(root);
    form.JvDirectoryListBox2->setDirectory(root);
    form.JvDirectoryListBox2->setDirectory(root + "/");
    form.JvDirectoryListBox2->reread();
    EXPECT_EQ(form.names(), (QStringList{"JvDirectoryEdit1Change", "JvDirectoryListBox2Change",
                                         "JvDirectoryListBox2Change"}));
    EXPECT_EQ(form.calls[0].sender, form.JvDirectoryEdit1);
    EXPECT_EQ(form.calls[1].sender, form.JvDirectoryListBox2);

    form.calls.clear();
    QTest::mouseDClick(form.JvDirectoryEdit1, Qt::LeftButton);
    EXPECT_EQ(form.names(), QStringList{"JvDirectoryEdit1DblClick"});

    form.calls.clear();
    form.PageControl_Fichiers->setCurrentIndex(1);
    const QPoint alpha = rowCenter(form.JvDirectoryListBox1, root + "/alpha");
    // The single click that precedes the double click logs nothing here. The double click enters
    // "alpha", so the list's directory changes.
    QTest::mouseClick(form.JvDirectoryListBox1->viewport(), Qt::LeftButton, {}, alpha);
    QTest::mouseDClick(form.JvDirectoryListBox1->viewport(), Qt::LeftButton, {}, alpha);
    EXPECT_EQ(form.names(), QStringList{"JvDirectoryListBox1DblClick"});
    EXPECT_EQ(form.JvDirectoryListBox1->directory(), root + "/alpha");

    form.calls.clear();
    form.PageControl_Range->setCurrentIndex(1);
    const QPoint beta = rowCenter(form.JvDirectoryListBox2, root + "/beta");
    // On JvDirectoryListBox2 the same gesture logs a Change before the DblClick.
    QTest::mouseClick(form.JvDirectoryListBox2->viewport(), Qt::LeftButton, {}, beta);
    QTest::mouseDClick(form.JvDirectoryListBox2->viewport(), Qt::LeftButton, {}, beta);
    EXPECT_EQ(form.names(),
              (QStringList{"JvDirectoryListBox2Change", "JvDirectoryListBox2DblClick"}));
}

// A drop on the label reaches JvDragDrop1's handler with the paths in the order dropped. A drop on
// the folder field sets its folder and logs only its Change.
TEST_F(Unit1EventsTest, DropsOnTheWindowGoToTheDropTargetAndOnTheFieldToTheField) {
    showActive();
    EXPECT_TRUE(dropPathsOnto(form.lbl_derange, {root + "/beta", root + "/alpha"}));
    EXPECT_EQ(form.names(), QStringList{"JvDragDrop1Drop"});
    EXPECT_EQ(form.calls[0].sender, form.JvDragDrop1);
    EXPECT_EQ(form.dropped, (QStringList{root + "/beta", root + "/alpha"}));

    form.calls.clear();
    EXPECT_TRUE(dropPathsOnto(form.JvDirectoryEdit1, {root + "/alpha"}));
    EXPECT_EQ(form.names(), QStringList{"JvDirectoryEdit1Change"});
    EXPECT_EQ(form.JvDirectoryEdit1->directory(), root + "/alpha");
}

TEST_F(Unit1EventsTest, LedClickAndTimerReachTheirHandlers) {
    showActive();
    QTest::mouseClick(form.JvLED1, Qt::LeftButton);
    EXPECT_EQ(form.names(), QStringList{"JvLED1Click"});

    form.calls.clear();
    // A 1 ms interval, with up to 2000 ms of waiting for the first tick; the timer is stopped
    // before its sender is checked.
    form.Timer1->setInterval(1);
    form.Timer1->start();
    QTRY_VERIFY_WITH_TIMEOUT(form.countOf("Timer1Timer") > 0, 2000);
    form.Timer1->stop();
    EXPECT_EQ(form.calls[0].sender, form.Timer1);
}

// refuseClose makes FormClose refuse: close() returns false and the window stays. Both attempts
// run FormClose, and neither shows the form again.
TEST_F(Unit1EventsTest, ShowRunsFormShowOnceAndCloseAsksFormClose) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.countOf("FormShow"), 1);

    form.refuseClose = true;
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.countOf("FormClose"), 1);

    form.refuseClose = false;
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.countOf("FormClose"), 2);
    EXPECT_EQ(form.countOf("FormShow"), 1);
}

// `typed` collects what FormKeyPress sees: "x", Escape and "5". F5, Tab and Alt+Y add nothing, and
// the form itself is the sender of the first call.
TEST_F(Unit1EventsTest, EveryTypedCharacterReachesFormKeyPressFirst) {
    showActive();
    form.PageControl_Fichiers->setCurrentIndex(0);
    pressIn(form.JvFileListBox1, Qt::Key_X);
    pressIn(form.chk_M, Qt::Key_Escape);
    pressIn(form.JvDirectoryEdit1, Qt::Key_5);
    pressIn(form.JvFileListBox1, Qt::Key_F5);
    pressIn(form.JvFileListBox1, Qt::Key_Tab);
    // With Alt held a key is a menu key, as on Windows, not a typed character.
    pressIn(form.JvFileListBox1, Qt::Key_Y, Qt::AltModifier);
    // The literal is split because a hex escape takes every hex digit that follows: "\x1b5" would
    // be one character, not Escape then '5'.
    EXPECT_EQ(form.typed, QString("x\x1b"
                                  "5"));
    EXPECT_EQ(form.calls.first().sender, &form);

    // A character the handler swallows never reaches the focused control.
    form.swallowKeys = true;
    // With swallowKeys set, Space never reaches chk_M, so its tick stays as it was; once cleared,
    // the same key toggles it.
    const bool ticked = form.chk_M->isChecked();
    pressIn(form.chk_M, Qt::Key_Space);
    EXPECT_EQ(form.chk_M->isChecked(), ticked);
    form.swallowKeys = false;
    pressIn(form.chk_M, Qt::Key_Space);
    EXPECT_NE(form.chk_M->isChecked(), ticked);
}

// Return in the file list presses the default button, whose action runs SortivaneExecute. On page
// 1 of PageControl_Range, keypad Enter in JvDirectoryListBox2 and Return on a focused button both
// press Button3.
TEST_F(Unit1EventsTest, EnterPressesTheFirstVisibleDefaultButtonOrTheFocusedOne) {
    showActive();
    form.PageControl_Fichiers->setCurrentIndex(0);
    pressIn(form.JvFileListBox1, Qt::Key_Return);
    EXPECT_EQ(form.names(), QStringList{"SortivaneExecute"});

    form.calls.clear();
    form.PageControl_Range->setCurrentIndex(1);
    pressIn(form.JvDirectoryListBox2, Qt::Key_Enter, Qt::KeypadModifier);
    pressIn(form.Button3, Qt::Key_Return);
    EXPECT_EQ(form.names(), (QStringList{"Button3Click", "Button3Click"}));

    form.calls.clear();
    // A focused Button2 takes Return for its own action, and Enter taken by a button adds nothing
    // to `typed`.
    pressIn(form.Button2, Qt::Key_Return);
    EXPECT_EQ(form.names(), QStringList{"DeSortivaneExecute"});
    EXPECT_TRUE(form.typed.isEmpty()) << "Enter taken by a button types nothing";
}

// At most 12 Tab presses from the tab bar, so a broken tab order fails the assertion rather than
// looping forever.
TEST_F(Unit1EventsTest, TheFolderFieldOpensItsDialogFromTheKeyboardAndEnterStillSorts) {
    showActive();
    form.JvDirectoryEdit1->setDirectory(root);
    form.PageControl_Fichiers->setCurrentIndex(0);
    form.PageControl_Range->tabBar()->setFocus(Qt::TabFocusReason);
    for (int press = 0; press < 12 && QApplication::focusWidget() != form.JvDirectoryEdit1; ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form.JvDirectoryEdit1) << "Tab reaches the field";
    form.calls.clear();

    // `answer` makes the folder dialog return root/alpha and records each dialog's title and start
    // folder.
    FolderDialogAnswer answer(root + "/alpha");
    // Alt+Down opens the dialog from the field's folder and takes the answer. F4 opens it again,
    // now starting from "alpha".
    QTest::keyClick(form.JvDirectoryEdit1, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(form.JvDirectoryEdit1->directory(), root + "/alpha");
    EXPECT_EQ(form.names(), QStringList{"JvDirectoryEdit1Change"});
    QTest::keyClick(form.JvDirectoryEdit1, Qt::Key_F4);
    EXPECT_EQ(answer.titles, (QStringList{"Dossier racine", "Dossier racine"}));
    EXPECT_EQ(answer.startDirs, (QStringList{root, root + "/alpha"}));

    form.calls.clear();
    // Return in the field still runs the sort action and opens no third dialog.
    QTest::keyClick(form.JvDirectoryEdit1, Qt::Key_Return);
    EXPECT_EQ(form.names(), QStringList{"SortivaneExecute"});
    EXPECT_EQ(answer.titles.size(), 2) << "Enter opens no dialog";
    EXPECT_TRUE(form.typed.isEmpty());
}

// F5 refreshes through Raffraichir1Click only from the two lists of PageControl_Fichiers. From a
// button, the folder field or JvDirectoryListBox2 it runs nothing.
TEST_F(Unit1EventsTest, F5RefreshesOnlyFromTheSortPagesLists) {
    showActive();
    form.PageControl_Fichiers->setCurrentIndex(0);
    pressIn(form.JvFileListBox1, Qt::Key_F5);
    form.PageControl_Fichiers->setCurrentIndex(1);
    pressIn(form.JvDirectoryListBox1, Qt::Key_F5);
    EXPECT_EQ(form.names(), (QStringList{"Raffraichir1Click", "Raffraichir1Click"}));

    form.calls.clear();
    pressIn(form.Button1, Qt::Key_F5);
    pressIn(form.JvDirectoryEdit1, Qt::Key_F5);
    form.PageControl_Range->setCurrentIndex(1);
    pressIn(form.JvDirectoryListBox2, Qt::Key_F5);
    EXPECT_TRUE(form.calls.isEmpty());
}

/*
 * Checks the window as designed, right after construction: every named component, its class and
 * ancestor, texts and hints, fonts and colours, default states, images, menu items and actions,
 * layout sizes, accessible names, and the lifetime of the global Form1 pointer. Each fixture sets
 * the command line to an argument that is not a folder before the window is built, and puts back a
 * bare command line after it is destroyed. The comparisons are exact, so changing a caption, size
 * or colour in the window means changing the matching expectation here.
 */
#include "Unit1.h"

#include "CommandLine.h"
#include "DialogRecorder.h"
#include "DropTarget.h"
#include "ImageList.h"
#include "ListRows.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Starts the window with an argument that is no folder: start-up then warns
// and leaves every component with its design value.
struct DesignStart {
    // The first argument is the program's own path, as in a real launch; the second is the path
    // start-up will reject.
    DesignStart() {
        CommandLine::setArguments(
            {QCoreApplication::applicationFilePath(), QStringLiteral("/no such folder")});
    }
    // Puts back the program path alone, so a test that starts a window after this one sees no
    // argument.
    ~DesignStart() { CommandLine::setArguments({QCoreApplication::applicationFilePath()}); }
    // Lives as long as the arguments, so it covers the whole life of the window built after it.
    DialogRecorder boxes;
};

// Members are built in declaration order and destroyed in reverse, so start must come before form:
// the arguments are in place before the constructor runs and restored only after the destructor.
class Unit1DesignTest : public ::testing::Test {
protected:
    DesignStart start;
    TForm1 form;
};

// Looks up any descendant QWidget by object name and returns its font; the name must exist,
// because the result is used directly.
QFont fontOf(const TForm1& form, const char* name) {
    return form.findChild<QWidget*>(QLatin1String(name))->font();
}

} // namespace

TEST_F(Unit1DesignTest, EveryComponentExistsUnderItsNameAndClass) {
    // The container is an ancestor by name, not necessarily the direct parent, since the check
    // below uses isAncestorOf.
    struct Component {
        const char* name;
        const char* className;
        const char* container;
    };
    const Component components[] = {
        {"Gauge1", "Gauge", "Form1"},
        {"JvStatusBar1", "StatusBar", "Form1"},
        {"PageControl_Range", "PageControl", "Form1"},
        {"TabSheet1", "QWidget", "PageControl_Range"},
        {"PageControl_Fichiers", "PageControl", "TabSheet1"},
        {"TabSheet3", "QWidget", "PageControl_Fichiers"},
        {"JvCaptionPanel3", "CaptionPanel", "TabSheet3"},
        {"JvFileListBox1", "FileListBox", "JvCaptionPanel3"},
        {"TabSheet4", "QWidget", "PageControl_Fichiers"},
        {"JvCaptionPanel2", "CaptionPanel", "TabSheet4"},
        {"JvDirectoryListBox1", "DirectoryListBox", "JvCaptionPanel2"},
        {"Panel1", "QFrame", "TabSheet1"},
        {"Button1", "QPushButton", "Panel1"},
        {"GroupBox1", "QGroupBox", "Panel1"},
        {"Label1", "QLabel", "GroupBox1"},
        {"Label2", "QLabel", "GroupBox1"},
        {"Label3", "QLabel", "GroupBox1"},
        {"chk_ABC", "QCheckBox", "GroupBox1"},
        {"chk_A", "QCheckBox", "GroupBox1"},
        {"chk_M", "QCheckBox", "GroupBox1"},
        {"chk_D", "QCheckBox", "GroupBox1"},
        {"TabSheet2", "QWidget", "PageControl_Range"},
        {"Panel3", "QFrame", "TabSheet2"},
        {"Panel4", "QFrame", "Panel3"},
        {"Button3", "QPushButton", "Panel4"},
        {"Button2", "QPushButton", "Panel4"},
        {"Gbox_derange", "QGroupBox", "Panel3"},
        {"lbl_derange", "QLabel", "Gbox_derange"},
        {"panel_files", "CaptionPanel", "TabSheet2"},
        {"JvDirectoryListBox2", "DirectoryListBox", "panel_files"},
        {"JvCaptionPanel1", "CaptionPanel", "Form1"},
        {"JvLED1", "Led", "JvCaptionPanel1"},
        {"JvDirectoryEdit1", "DirectoryEdit", "JvCaptionPanel1"},
    };
    // The window's own name is checked first, because the loop matches a container named like the
    // window against the window itself.
    EXPECT_EQ(form.objectName(), "Form1");
    for (const Component& c : components) {
        // inherits() goes through the meta-object, so a component passes if its class or any base
        // class has the expected name.
        auto* widget = form.findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_TRUE(widget->inherits(c.className)) << c.name;
        // findChild searches only descendants, so the window itself has to be picked by its own
        // name.
        auto* container = form.objectName() == QLatin1String(c.container)
                              ? static_cast<QWidget*>(&form)
                              : form.findChild<QWidget*>(QLatin1String(c.container));
        ASSERT_NE(container, nullptr) << c.container;
        EXPECT_TRUE(container->isAncestorOf(widget)) << c.name << " in " << c.container;
    }
    // Page order matters because code selects pages by index; the automatic-mode tests reach the
    // folders page with setCurrentIndex(1).
    EXPECT_EQ(form.PageControl_Range->widget(0), form.TabSheet1);
    EXPECT_EQ(form.PageControl_Range->widget(1), form.TabSheet2);
    EXPECT_EQ(form.PageControl_Fichiers->widget(0), form.TabSheet3);
    EXPECT_EQ(form.PageControl_Fichiers->widget(1), form.TabSheet4);

    // Actions, the menu, the timer and the other non-widget parts are reached through their member
    // pointers, and each pointer's objectName must match its member name.
    const std::pair<QObject*, const char*> others[] = {
        {form.ImageList1, "ImageList1"},
        {form.PopupMenu1, "PopupMenu1"},
        {form.ActionList1, "ActionList1"},
        {form.Timer1, "Timer1"},
        {form.JvDragDrop1, "JvDragDrop1"},
        {form.Raffraichir1, "Raffraichir1"},
        {form.mnu_EXPLORE, "mnu_EXPLORE"},
        {form.barre, "barre"},
        {form.chk_MOUCHARD, "chk_MOUCHARD"},
        {form.chk_AutoClose, "chk_AutoClose"},
        {form.chk_AUTO, "chk_AUTO"},
        {form.N1, "N1"},
        {form.chk_Dialogs, "chk_Dialogs"},
        {form.Sortivane, "Sortivane"},
        {form.INI_Save, "INI_Save"},
        {form.INI_GET, "INI_GET"},
        {form.Statusbar_Update, "Statusbar_Update"},
        {form.DeSortivane, "DeSortivane"},
        {form.Date_checked, "Date_checked"},
    };
    for (const auto& [object, name] : others) {
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->objectName(), QLatin1String(name));
    }
}

// Captions, tab texts and hints are compared character for character, accents and spacing
// included.
TEST_F(Unit1DesignTest, TextsAndHintsAreTheWindowsOwn) {
    EXPECT_EQ(form.windowTitle(), "Sortivane : Zorbalt ***{:- V.21.12");
    EXPECT_EQ(form.PageControl_Range->tabText(0), "Sortivane");
    EXPECT_EQ(form.PageControl_Range->tabText(1), "DéSortivane");
    EXPECT_EQ(form.PageControl_Fichiers->tabText(0), "Fichiers");
    EXPECT_EQ(form.PageControl_Fichiers->tabText(1), "Dossiers");
    EXPECT_EQ(form.JvCaptionPanel3->caption(), "Fichiers à ranger");
    EXPECT_EQ(form.JvCaptionPanel2->caption(), "Dossiers à ranger");
    EXPECT_EQ(form.panel_files->caption(), "Dossiers à Déranger");
    EXPECT_EQ(form.JvCaptionPanel1->caption(), "Déposez un dossier à ranger");
    EXPECT_EQ(form.Button1->text(), "RANGER Tout !");
    EXPECT_EQ(form.Button2->text(), "DéSortivane !");
    EXPECT_EQ(form.Button3->text(), "!");
    EXPECT_EQ(form.Button3->toolTip(), "Annuler");
    EXPECT_EQ(form.GroupBox1->title(), "Critères de rangement");
    EXPECT_EQ(form.Gbox_derange->title(), "DéSortivane");
    EXPECT_EQ(form.lbl_derange->text(), "DéSortivane");
    EXPECT_EQ(form.Label1->text(), "Alpha");
    EXPECT_EQ(form.Label1->toolTip(), "Classment par odre alphabétique A;Bc ...");
    EXPECT_EQ(form.Label2->text(), "Chrono");
    EXPECT_EQ(form.Label2->toolTip(), "Classement par ordre chronologique");
    EXPECT_EQ(form.Label3->text(), "/");
    EXPECT_EQ(form.chk_ABC->text(), "1ère Lettre");
    EXPECT_EQ(form.chk_A->text(), "Année");
    EXPECT_EQ(form.chk_M->text(), "Mois");
    EXPECT_EQ(form.chk_D->text(), "Jour");
    const QString listHint = "double clic pour changer de dossier de travail en mode fichiers";
    EXPECT_EQ(form.JvDirectoryListBox1->toolTip(), listHint);
    EXPECT_EQ(form.JvDirectoryListBox2->toolTip(), listHint);
    EXPECT_EQ(form.JvLED1->toolTip(), "Mode automatique");
    // At design the directory field shows the root, and its dialog starts there as well.
    EXPECT_EQ(form.JvDirectoryEdit1->text(), "/");
    EXPECT_EQ(form.JvDirectoryEdit1->dialogText(), "Dossier racine");
    EXPECT_EQ(form.JvDirectoryEdit1->initialDir(), "/");
}

// The window's base font and size apply to any component missing from the table below.
TEST_F(Unit1DesignTest, FontsAndColours) {
    EXPECT_EQ(form.font().family(), "Tahoma");
    EXPECT_EQ(form.font().pointSize(), 8);
    EXPECT_FALSE(form.font().bold());
    struct Expected {
        const char* name;
        int points;
        bool bold;
    };
    const Expected fonts[] = {
        {"chk_ABC", 10, false},
        {"chk_A", 10, false},
        {"chk_M", 10, false},
        {"chk_D", 10, false},
        {"Label3", 10, false},
        {"lbl_derange", 10, false},
        {"JvDirectoryEdit1", 10, true},
        {"GroupBox1", 10, true},
        {"Gbox_derange", 10, true},
        {"Button1", 10, true},
        {"Button2", 10, true},
        {"Button3", 10, true},
        {"Label1", 8, true},
        {"Label2", 8, true},
        {"Gauge1", 8, true},
        {"JvFileListBox1", 8, false},
        {"JvStatusBar1", 8, false},
    };
    // The family is checked on every override too, so enlarging or bolding a component must keep
    // the window's font family.
    for (const Expected& e : fonts) {
        const QFont f = fontOf(form, e.name);
        EXPECT_EQ(f.pointSize(), e.points) << e.name;
        EXPECT_EQ(f.bold(), e.bold) << e.name;
        EXPECT_EQ(f.family(), "Tahoma") << e.name;
    }
    // The three buttons share a dark red text colour, 0xC0 in the red channel only.
    for (QPushButton* button : {form.Button1, form.Button2, form.Button3})
        EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(0xC0, 0x00, 0x00))
            << button->objectName().toStdString();
    EXPECT_EQ(form.Gauge1->foreColor(), QColor(0, 128, 0));
    EXPECT_EQ(form.Gauge1->backColor(), QColor(Qt::white));
    // All four caption panels share the same caption style, and each must carry an icon.
    for (CaptionPanel* panel :
         {form.JvCaptionPanel1, form.JvCaptionPanel2, form.JvCaptionPanel3, form.panel_files}) {
        EXPECT_TRUE(panel->captionFont().bold());
        EXPECT_EQ(panel->captionFont().pointSize(), 10);
        EXPECT_EQ(panel->captionTextColor(), QColor(Qt::white));
        EXPECT_FALSE(panel->icon().isNull());
    }
}

// Only Année starts ticked, the state the criteria tests build on. The timer waits 6000 ms and is
// stopped until the automatic mode starts it.
TEST_F(Unit1DesignTest, DefaultStates) {
    EXPECT_FALSE(form.chk_ABC->isChecked());
    EXPECT_TRUE(form.chk_A->isChecked());
    EXPECT_FALSE(form.chk_M->isChecked());
    EXPECT_FALSE(form.chk_D->isChecked());
    EXPECT_TRUE(form.Gauge1->isHidden());
    EXPECT_EQ(form.Gauge1->progress(), 0);
    EXPECT_EQ(form.Gauge1->minValue(), 0);
    EXPECT_EQ(form.Gauge1->maxValue(), 100);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.Timer1->interval(), 6000);
    EXPECT_EQ(form.JvStatusBar1->tag(), 0);
    EXPECT_EQ(form.JvStatusBar1->panelText(0), QString());
    EXPECT_EQ(form.JvStatusBar1->panelText(1), QString());
    EXPECT_EQ(form.PageControl_Range->currentIndex(), 0);
    EXPECT_EQ(form.PageControl_Range->tabPosition(), QTabWidget::North);
    // The folders page, index 1, is in front at design, even though the files page comes first.
    EXPECT_EQ(form.PageControl_Fichiers->currentIndex(), 1) << "\"Dossiers\" in front at design";
    EXPECT_EQ(form.PageControl_Fichiers->tabPosition(), QTabWidget::West);
    EXPECT_TRUE(form.JvDirectoryEdit1->isReadOnly());
    EXPECT_EQ(form.JvDirectoryListBox1->directory(), "/");
    EXPECT_EQ(form.JvDirectoryListBox2->directory(), "/");
    EXPECT_EQ(form.JvFileListBox1->directory(), "/") << "the field's folder, as the folder lists";
    EXPECT_TRUE(rowsHoldTheirTextAndIcon(*form.JvDirectoryListBox1));
    EXPECT_TRUE(rowsHoldTheirTextAndIcon(*form.JvDirectoryListBox2));
    EXPECT_EQ(form.JvDirectoryListBox1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(form.JvLED1->active());
    EXPECT_TRUE(form.JvLED1->status());
    EXPECT_TRUE(form.lbl_derange->wordWrap());
    EXPECT_EQ(form.lbl_derange->textFormat(), Qt::PlainText);
    EXPECT_TRUE(form.lbl_derange->alignment() & Qt::AlignVCenter);
    // All three buttons are marked as default buttons, not only one.
    for (QPushButton* button : {form.Button1, form.Button2, form.Button3})
        EXPECT_TRUE(button->isDefault()) << button->objectName().toStdString();
    // The window opens at 533 by 372 pixels in the screen's top-left corner.
    EXPECT_EQ(form.size(), QSize(533, 372));
    EXPECT_EQ(form.pos(), QPoint(0, 0));
    EXPECT_FALSE(form.windowIcon().isNull());
}

// The image list holds seven 16 by 16 images, and four of them are shared by the menu and the
// buttons.
TEST_F(Unit1DesignTest, ImagesOfTheMenuAndButtons) {
    ASSERT_EQ(form.ImageList1->count(), 7);
    EXPECT_EQ(form.ImageList1->imageSize(), QSize(16, 16));
    for (int i = 0; i < form.ImageList1->count(); ++i)
        EXPECT_FALSE(form.ImageList1->icon(i).isNull()) << i;
    // Equal cacheKey values mean the action and the list entry share the same icon data, not
    // merely an identical-looking picture.
    EXPECT_EQ(form.Raffraichir1->icon().cacheKey(), form.ImageList1->icon(1).cacheKey());
    EXPECT_EQ(form.Button1->icon().cacheKey(), form.ImageList1->icon(2).cacheKey());
    EXPECT_EQ(form.mnu_EXPLORE->icon().cacheKey(), form.ImageList1->icon(3).cacheKey());
    EXPECT_EQ(form.Button2->icon().cacheKey(), form.ImageList1->icon(4).cacheKey());
    // The cancel button shows only its "!" caption, with no image.
    EXPECT_TRUE(form.Button3->icon().isNull());
}

// The menu's order, separators included, is fixed: two separators split the commands from the
// ticked options.
TEST_F(Unit1DesignTest, PopupMenuItemsAndActions) {
    const QList<QAction*> items = form.PopupMenu1->actions();
    const QList<QAction*> expected{form.Raffraichir1, form.mnu_EXPLORE,   form.barre,
                                   form.chk_MOUCHARD, form.chk_AutoClose, form.chk_AUTO,
                                   form.N1,           form.chk_Dialogs};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(form.Raffraichir1->text(), "Raffraichir");
    EXPECT_EQ(form.Raffraichir1->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(form.Raffraichir1->toolTip(), "Remet la lsite à jour");
    EXPECT_EQ(form.mnu_EXPLORE->text(), "Explorer le dossier racine");
    EXPECT_TRUE(form.barre->isSeparator());
    EXPECT_TRUE(form.N1->isSeparator());
    struct Option {
        QAction* item;
        const char* caption;
        bool ticked;
        const char* hint;
    };
    // Each option is checkable, with its design tick state: the log and warning options start on,
    // while auto-close and the automatic mode start off.
    const Option options[] = {
        {form.chk_MOUCHARD, "Ajouter des mouchards (trace + journal)", true,
         "Ecrit un journal des opérations"},
        {form.chk_AutoClose, "Ranger et fermer", false,
         "Ferme automatiquement le programme à la fin du rangement"},
        {form.chk_AUTO, "Mode automatique", false,
         "Range automatiquement les nouveaux fichiers à intervalles réguliers"},
        {form.chk_Dialogs, "Activer les avertissements", true, "Prévient et Confirme les actions"},
    };
    for (const Option& o : options) {
        EXPECT_EQ(o.item->text(), QString::fromUtf8(o.caption));
        EXPECT_TRUE(o.item->isCheckable()) << o.caption;
        EXPECT_EQ(o.item->isChecked(), o.ticked) << o.caption;
        EXPECT_EQ(o.item->toolTip(), QString::fromUtf8(o.hint));
    }
    // The options' hints are set but the menu does not show them as tool tips.
    EXPECT_FALSE(form.PopupMenu1->toolTipsVisible());

    // Actions owned by ActionList1 carry no shortcut and start enabled, so they run only when
    // called.
    const std::pair<QAction*, const char*> actions[] = {
        {form.Sortivane, "RANGER Tout !"},   {form.INI_Save, "INI_Save"},
        {form.INI_GET, "INI_GET"},           {form.Statusbar_Update, "Statusbar_Update"},
        {form.DeSortivane, "DéSortivane !"}, {form.Date_checked, "Date_checked"},
    };
    for (const auto& [action, caption] : actions) {
        EXPECT_EQ(action->text(), QString::fromUtf8(caption));
        EXPECT_EQ(action->parent(), form.ActionList1);
        EXPECT_TRUE(action->shortcut().isEmpty());
        EXPECT_TRUE(action->isEnabled());
    }
}

// The bottom parts stack upwards: the drop panel sits on the window's bottom edge, the status bar
// above it, and the pages above that. QRect::bottom() is y + height - 1, so "bottom + 3 + 1 ==
// next y" means a 3-pixel gap.
TEST_F(Unit1DesignTest, SizesAndStackingFromTheBottom) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    EXPECT_EQ(form.JvCaptionPanel1->geometry().bottom(), form.rect().bottom());
    EXPECT_EQ(form.JvCaptionPanel1->height(), 57);
    EXPECT_EQ(form.JvCaptionPanel1->captionPosition(), CaptionPanel::Top);
    EXPECT_EQ(form.JvStatusBar1->height(), 16);
    EXPECT_EQ(form.JvStatusBar1->geometry().bottom() + 3 + 1, form.JvCaptionPanel1->y());
    EXPECT_EQ(form.JvStatusBar1->x(), 3);
    const int pagesBottom = form.PageControl_Range->geometry().bottom();
    EXPECT_EQ(pagesBottom + 3 + 1, form.JvStatusBar1->y()) << "the pages reach the status bar";

    // qWait(0) lets the pending layout run. Showing the 21-pixel gauge above the status bar takes
    // exactly 21 pixels from the pages, and the rest of the stack stays in place.
    form.Gauge1->show();
    QTest::qWait(0);
    EXPECT_EQ(form.Gauge1->height(), 21);
    EXPECT_EQ(form.Gauge1->geometry().bottom() + 3 + 1, form.JvStatusBar1->y());
    EXPECT_EQ(form.PageControl_Range->geometry().bottom(), pagesBottom - 21);
    form.Gauge1->hide();

    EXPECT_EQ(form.Panel1->width(), 185);
    EXPECT_EQ(form.GroupBox1->height(), 160);
    EXPECT_EQ(form.Button1->width(), 177);
    EXPECT_GE(form.Button1->width(), 82);
    EXPECT_EQ(form.JvLED1->width(), 33);
    EXPECT_EQ(form.JvLED1->geometry().right(), form.JvCaptionPanel1->contentsRect().right());

    // The second page is laid out only once it is current, so it is switched in before its sizes
    // are read.
    form.PageControl_Range->setCurrentIndex(1);
    QTest::qWait(0);
    EXPECT_EQ(form.Panel3->width(), 185);
    EXPECT_EQ(form.Panel4->height(), 74);
    EXPECT_EQ(form.Button3->width(), 19);
    EXPECT_GT(form.Button3->x(), form.Button2->geometry().right()) << "\"!\" at the right end";
    EXPECT_EQ(form.Panel4->geometry().bottom(), form.Panel3->contentsRect().bottom());
}

// The first status panel must show its widest text whole, at the normal font and at one and a half
// times that size, without the window growing. The second panel must stay to its right and end at
// the bar's right edge.
TEST_F(Unit1DesignTest, StatusPanelShowsItsLongestTextWholeInALargerFontToo) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QLabel* panel = form.JvStatusBar1->panel(0);
    QLabel* last = form.JvStatusBar1->panel(1);
    form.JvStatusBar1->setPanelText(1, QStringLiteral("=> Dossier = 2021/12/"));
    const QFont normal = panel->font();
    for (const double scale : {1.0, 1.5}) {
        QFont font = normal;
        font.setPointSizeF(normal.pointSizeF() * scale);
        panel->setFont(font);
        // The longest of the texts the first panel shows: a large sort's counts.
        const QFontMetrics metrics = panel->fontMetrics();
        // The widest of the panel's texts is the larger of the file and folder running counts with
        // five-digit numbers, measured in the panel's current font.
        QString longest = RunningCountText(10000, 10000);
        if (metrics.horizontalAdvance(FolderRunningCountText(10000, 10000)) >
            metrics.horizontalAdvance(longest))
            longest = FolderRunningCountText(10000, 10000);
        form.JvStatusBar1->setPanelText(0, longest);
        QApplication::processEvents();

        EXPECT_EQ(form.size(), QSize(533, 372)) << scale;
        EXPECT_EQ(panel->text(), longest);
        // The label's indent is taken off its contents rectangle, because text is drawn only after
        // the indent.
        const QRect text = panel->contentsRect().adjusted(panel->indent(), 0, 0, 0);
        EXPECT_GE(text.width(), metrics.horizontalAdvance(longest)) << scale;
        EXPECT_GE(text.height(), metrics.height()) << scale;
        EXPECT_GT(last->x(), panel->geometry().right()) << scale;
        EXPECT_EQ(last->geometry().right(), form.JvStatusBar1->contentsRect().right()) << scale;
    }
}

// Each visible control, picture-only ones included, must report a non-empty accessible name.
TEST_F(Unit1DesignTest, EveryControlHasAnAccessibleName) {
    const QList<QWidget*> controls{form.JvFileListBox1,
                                   form.JvDirectoryListBox1,
                                   form.JvDirectoryListBox2,
                                   form.JvDirectoryEdit1,
                                   form.Button1,
                                   form.Button2,
                                   form.Button3,
                                   form.chk_ABC,
                                   form.chk_A,
                                   form.chk_M,
                                   form.chk_D,
                                   form.JvLED1,
                                   form.Gauge1,
                                   form.Label1,
                                   form.Label2,
                                   form.lbl_derange,
                                   form.GroupBox1,
                                   form.Gbox_derange,
                                   form.JvCaptionPanel1,
                                   form.JvCaptionPanel2,
                                   form.JvCaptionPanel3,
                                   form.panel_files};
    for (QWidget* control : controls) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr) << control->objectName().toStdString();
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << control->objectName().toStdString();
    }
    // Every button, those that show only a picture too.
    const QList<QAbstractButton*> buttons = form.findChildren<QAbstractButton*>();
    EXPECT_GE(buttons.size(), 8);
    for (QAbstractButton* button : buttons) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << button->metaObject()->className() << " in "
            << button->parentWidget()->objectName().toStdString();
    }
    // The browse button inside the directory field has no caption, so its accessible name must be
    // set explicitly.
    auto* dropDown = form.JvDirectoryEdit1->findChild<QToolButton*>();
    ASSERT_NE(dropDown, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dropDown)->text(QAccessible::Name),
              "Parcourir");

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
    ASSERT_NE(window, nullptr);
    // The window must report the Window role and use its title as its accessible name.
    EXPECT_EQ(window->role(), QAccessible::Window) << "a window, not a filler";
    EXPECT_EQ(window->text(QAccessible::Name), "Sortivane : Zorbalt ***{:- V.21.12");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.JvLED1)->text(QAccessible::Name),
              "Mode automatique");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.Button1)->text(QAccessible::Name),
              "RANGER Tout !");
}

// Form1 points at the first TForm1 built while none is alive, and a second window does not replace
// it. After the block, where both windows are destroyed (the second one first), it is null again.
// The first check requires that no window is alive when this test starts.
TEST(Unit1Lifetime, FirstWindowMadeIsForm1UntilItGoes) {
    ASSERT_EQ(Form1, nullptr);
    {
        TForm1 first;
        EXPECT_EQ(Form1, &first);
        TForm1 second;
        EXPECT_EQ(Form1, &first);
    }
    EXPECT_EQ(Form1, nullptr);
}

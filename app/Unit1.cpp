#include "Unit1.h"

#include "AppControl.h"
#include "DropTarget.h"
#include "Glyphs.h"
#include "ImageList.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>

TForm1* Form1 = nullptr;
QString INI_File;
bool Flag_Stop = false;

namespace {

QString& designFolderForTesting() {
    static QString folder;
    return folder;
}

QAction* makeAction(QObject* list, const char* name, const QString& caption) {
    auto* action = new QAction(caption, list);
    action->setObjectName(QLatin1String(name));
    return action;
}

QAction* makeOption(QMenu* menu, const char* name, const QString& caption, bool checked,
                    const QString& hint) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    item->setCheckable(true);
    item->setChecked(checked);
    // Menu items keep their hint, but menus show no tooltips.
    item->setToolTip(hint);
    return item;
}

QAction* makeSeparator(QMenu* menu, const char* name) {
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QLatin1String(name));
    return separator;
}

// Assistive tools take a plain top-level widget for a filler: the main
// window is shown to them as a window, named by its caption.
QAccessibleInterface* windowAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("TForm1") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

void presentAsWindowToAssistiveTools() {
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(&windowAccessible);
    installed = true;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    presentAsWindowToAssistiveTools();
    setupUi(this);
    if (!designFolderForTesting().isEmpty())
        JvDirectoryEdit1->setText(designFolderForTesting());
    createComponents();
    bindEvents();
    move(0, 0);
    qApp->installEventFilter(this);
    if (!::Form1)
        ::Form1 = this;
    creating_ = true;
    AppControl::handled([this] { FormCreate(this); });
    creating_ = false;
}

void TForm1::setDesignFolderForTesting(const QString& folder) {
    designFolderForTesting() = folder;
}

TForm1::~TForm1() {
    qApp->removeEventFilter(this);
    if (::Form1 == this)
        ::Form1 = nullptr;
}

void TForm1::createComponents() {
    setWindowIcon(Glyphs::windowIcon());

    ImageList1 = new ImageList(QSize(16, 16), this);
    ImageList1->setObjectName(QStringLiteral("ImageList1"));
    for (const QIcon& glyph :
         {Glyphs::folder(), Glyphs::refresh(), Glyphs::sortIntoFolders(), Glyphs::exploreFolder(),
          Glyphs::flattenTree(), Glyphs::calendar(), Glyphs::letter()})
        ImageList1->add(glyph);

    JvCaptionPanel1->setIcon(Glyphs::dropFolder());
    JvCaptionPanel2->setIcon(Glyphs::folder());
    JvCaptionPanel3->setIcon(Glyphs::file());
    panel_files->setIcon(Glyphs::flattenTree());

    // A deep red: pure red reads at less than 4.5:1 on the buttons' white,
    // this one still does on their hover and pressed shades.
    const QColor buttonRed(0xC0, 0x00, 0x00);
    for (QPushButton* button : {Button1, Button2, Button3}) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, buttonRed);
        button->setPalette(palette);
    }
    Button1->setIcon(ImageList1->icon(2));
    Button2->setIcon(ImageList1->icon(4));

    ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    Sortivane = makeAction(ActionList1, "Sortivane", QStringLiteral("RANGER Tout !"));
    INI_Save = makeAction(ActionList1, "INI_Save", QStringLiteral("INI_Save"));
    INI_GET = makeAction(ActionList1, "INI_GET", QStringLiteral("INI_GET"));
    Statusbar_Update =
        makeAction(ActionList1, "Statusbar_Update", QStringLiteral("Statusbar_Update"));
    DeSortivane = makeAction(ActionList1, "DeSortivane", QStringLiteral("DéSortivane !"));
    Date_checked = makeAction(ActionList1, "Date_checked", QStringLiteral("Date_checked"));
    Button1->setText(Sortivane->text());
    Button2->setText(DeSortivane->text());

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Raffraichir1 = PopupMenu1->addAction(ImageList1->icon(1), QStringLiteral("Raffraichir"));
    Raffraichir1->setObjectName(QStringLiteral("Raffraichir1"));
    Raffraichir1->setToolTip(QStringLiteral("Remet la lsite à jour"));
    Raffraichir1->setShortcut(QKeySequence(Qt::Key_F5));
    // The shortcut belongs to the lists that carry the menu, and works only
    // while one of them has the focus.
    Raffraichir1->setShortcutContext(Qt::WidgetShortcut);
    JvFileListBox1->addAction(Raffraichir1);
    JvDirectoryListBox1->addAction(Raffraichir1);
    mnu_EXPLORE =
        PopupMenu1->addAction(ImageList1->icon(3), QStringLiteral("Explorer le dossier racine"));
    mnu_EXPLORE->setObjectName(QStringLiteral("mnu_EXPLORE"));
    barre = makeSeparator(PopupMenu1, "barre");
    chk_MOUCHARD = makeOption(PopupMenu1, "chk_MOUCHARD",
                              QStringLiteral("Ajouter des mouchards (trace + journal)"), true,
                              QStringLiteral("Ecrit un journal des opérations"));
    chk_AutoClose =
        makeOption(PopupMenu1, "chk_AutoClose", QStringLiteral("Ranger et fermer"), false,
                   QStringLiteral("Ferme automatiquement le programme à la fin du rangement"));
    chk_AUTO = makeOption(
        PopupMenu1, "chk_AUTO", QStringLiteral("Mode automatique"), false,
        QStringLiteral("Range automatiquement les nouveaux fichiers à intervalles réguliers"));
    N1 = makeSeparator(PopupMenu1, "N1");
    chk_Dialogs =
        makeOption(PopupMenu1, "chk_Dialogs", QStringLiteral("Activer les avertissements"), true,
                   QStringLiteral("Prévient et Confirme les actions"));
    for (QListWidget* list : {static_cast<QListWidget*>(JvFileListBox1),
                              static_cast<QListWidget*>(JvDirectoryListBox1)}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
            PopupMenu1->popup(list->viewport()->mapToGlobal(pos));
        });
        // Linux desktops open a pop-up menu on Shift+F10 as on the menu key,
        // which the platform turns into a keyboard menu request at the current row.
        auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), list);
        menuKey->setContext(Qt::WidgetShortcut);
        connect(menuKey, &QShortcut::activated, list, [list] {
            const QPoint at = list->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            QContextMenuEvent request(QContextMenuEvent::Keyboard, at, list->mapToGlobal(at),
                                      Qt::ShiftModifier);
            QApplication::sendEvent(list, &request);
        });
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(6000);

    JvDragDrop1 = new DropTarget(this);
    JvDragDrop1->setObjectName(QStringLiteral("JvDragDrop1"));
}

void TForm1::bindEvents() {
    // Every handler runs through the application's exception handling, so
    // that nothing a handler raises leaves a slot.
    const auto run = [](std::function<void()> handler) {
        return [handler] {
            AppControl::handled(handler);
        };
    };
    connect(PageControl_Range, &PageControl::change, this,
            run([this] { PageControl_RangeChange(PageControl_Range); }));
    connect(PageControl_Fichiers, &PageControl::change, this,
            run([this] { PageControl_FichiersChange(PageControl_Fichiers); }));
    connect(JvDirectoryListBox1, &DirectoryListBox::dblClick, this,
            run([this] { JvDirectoryListBox1DblClick(JvDirectoryListBox1); }));
    // Start-up writes the flatten warning itself once the window stands where
    // it was left; the list's changes reach the handler from then on.
    connect(JvDirectoryListBox2, &DirectoryListBox::change, this, run([this] {
                if (!creating_)
                    JvDirectoryListBox2Change(JvDirectoryListBox2);
            }));
    connect(JvDirectoryListBox2, &DirectoryListBox::dblClick, this,
            run([this] { JvDirectoryListBox2DblClick(JvDirectoryListBox2); }));
    connect(JvDirectoryEdit1, &DirectoryEdit::change, this,
            run([this] { JvDirectoryEdit1Change(JvDirectoryEdit1); }));
    connect(JvDirectoryEdit1, &DirectoryEdit::dblClick, this,
            run([this] { JvDirectoryEdit1DblClick(JvDirectoryEdit1); }));
    connect(JvDragDrop1, &DropTarget::drop, this,
            [this](const QPoint& pos, const QStringList& paths) {
                AppControl::handled([&] { JvDragDrop1Drop(JvDragDrop1, pos, paths); });
            });
    connect(JvLED1, &Led::clicked, this, run([this] { JvLED1Click(JvLED1); }));

    // A box's click handler runs on every change of its state, whether the
    // user or the code made it, and not when the state stays as it was.
    connect(chk_ABC, &QCheckBox::toggled, this, run([this] { chk_ABCClick(chk_ABC); }));
    for (QCheckBox* box : {chk_A, chk_M, chk_D})
        connect(box, &QCheckBox::toggled, this, run([this, box] { Date_checkedExecute(box); }));

    connect(Button1, &QPushButton::clicked, Sortivane, &QAction::trigger);
    connect(Button2, &QPushButton::clicked, DeSortivane, &QAction::trigger);
    connect(Button3, &QPushButton::clicked, this, run([this] { Button3Click(Button3); }));

    connect(Raffraichir1, &QAction::triggered, this,
            run([this] { Raffraichir1Click(Raffraichir1); }));
    connect(mnu_EXPLORE, &QAction::triggered, this, run([this] { mnu_EXPLOREClick(mnu_EXPLORE); }));
    connect(chk_AUTO, &QAction::triggered, this, run([this] { chk_AUTOClick(chk_AUTO); }));

    connect(Sortivane, &QAction::triggered, this, run([this] { SortivaneExecute(Sortivane); }));
    connect(INI_Save, &QAction::triggered, this, run([this] { INI_SaveExecute(INI_Save); }));
    connect(INI_GET, &QAction::triggered, this, run([this] { INI_GETExecute(INI_GET); }));
    connect(Statusbar_Update, &QAction::triggered, this,
            run([this] { Statusbar_UpdateExecute(Statusbar_Update); }));
    connect(DeSortivane, &QAction::triggered, this,
            run([this] { DeSortivaneExecute(DeSortivane); }));
    connect(Date_checked, &QAction::triggered, this,
            run([this] { Date_checkedExecute(Date_checked); }));

    connect(Timer1, &QTimer::timeout, this, run([this] { Timer1Timer(Timer1); }));
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window restored by the desktop is not shown anew.
    if (!event->spontaneous())
        AppControl::handled([this] { FormShow(this); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    TCloseAction action = caHide;
    AppControl::handled([this, &action] { FormClose(this, action); });
    switch (action) {
    case caNone:
        event->ignore();
        break;
    case caMinimize:
        event->ignore();
        showMinimized();
        break;
    case caHide:
    case caFree:
        event->accept();
        break;
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        return previewKey(watched, static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return previewMousePress(watched, static_cast<QMouseEvent*>(event));
    default:
        return QWidget::eventFilter(watched, event);
    }
}

bool TForm1::previewKey(QObject* receiver, QKeyEvent* key) {
    // The application hands a key press first to the focus widget (or to the
    // window when nothing has the focus), then to its parents; only that
    // first delivery is a key press of this window.
    QWidget* focus = QApplication::focusWidget();
    if (receiver != (focus ? static_cast<QObject*>(focus) : this))
        return false;
    if (focus && focus->window() != this)
        return false;

    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (QPushButton* button = enterButton()) {
            button->click();
            return true;
        }
    }
    // Tab moves the focus; it types nothing.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->text().isEmpty())
        return false;
    // On Windows a key held with Alt opens a menu and types nothing; here it
    // gives text, which must not count as a typed character.
    if (key->modifiers() & Qt::AltModifier)
        return false;
    QChar typed = key->text().front();
    AppControl::handled([this, &typed] { FormKeyPress(this, typed); });
    return typed.isNull();
}

QPushButton* TForm1::enterButton() const {
    auto usable = [](QPushButton* button) {
        return button->isVisible() && button->isEnabled();
    };
    if (auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        focused && focused->window() == this && usable(focused))
        return focused;
    // The default buttons in the order they were made: the first one on show wins.
    for (QPushButton* button : {Button1, Button3, Button2}) {
        if (button->isDefault() && usable(button))
            return button;
    }
    return nullptr;
}

bool TForm1::previewMousePress(QObject* receiver, QMouseEvent* mouse) {
    const QPoint at = mouse->position().toPoint();
    AppControl::handled([&] {
        if (receiver == chk_ABC)
            chk_ABCMouseDown(chk_ABC, mouse->button(), mouse->modifiers(), at.x(), at.y());
        else if (receiver == chk_A)
            chk_AMouseDown(chk_A, mouse->button(), mouse->modifiers(), at.x(), at.y());
        else if (receiver == chk_M)
            chk_MMouseDown(chk_M, mouse->button(), mouse->modifiers(), at.x(), at.y());
    });
    return false;
}

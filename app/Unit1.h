#pragma once

#include "CloseAction.h"
#include "FolderHandle.h"
#include "FolderLock.h"
#include "SortRules.h"
#include "ui_Unit1.h"

#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <optional>

class DropTarget;
struct FlattenLeft;
class FolderWalk;
class ImageList;
class QAction;
class QMenu;
class QPushButton;
class QTimer;

// How a sort pass ended: whether its walk reached its last item, and how many
// items it moved.
struct SortPassOutcome {
    bool reachedEnd = false;
    int moved = 0;
    int inUse = 0; // passed over while another program was writing them
};

// The main window "Form1". Its components are public members under their
// names: those of the form description (Unit1.ui) through Ui::Unit1Form, the
// non-visual ones below.
//
// Event handlers are named after their component and event, or after their
// action with "Execute". They are virtual so that a test can observe which
// one an event reaches. Sender is the component whose event it is (the
// window for its own events, the action for an action's execution).
class TForm1 : public QWidget, public Ui::Unit1Form {
    Q_OBJECT
public:
    // Builds the window from its description, becomes Form1 when there is no
    // main window yet, and runs FormCreate last. An exception that escapes
    // FormCreate is shown in an error box and the window is still made.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The field's folder by design ("/") for the windows made from now on
    // (tests, which may not act on the machine's root); empty restores it.
    static void setDesignFolderForTesting(const QString& folder);

    ImageList* ImageList1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Raffraichir1 = nullptr;
    QAction* mnu_EXPLORE = nullptr;
    QAction* barre = nullptr;
    QAction* chk_MOUCHARD = nullptr;
    QAction* chk_AutoClose = nullptr;
    QAction* chk_AUTO = nullptr;
    QAction* N1 = nullptr;
    QAction* chk_Dialogs = nullptr;
    QObject* ActionList1 = nullptr;
    QAction* Sortivane = nullptr;
    QAction* INI_Save = nullptr;
    QAction* INI_GET = nullptr;
    QAction* Statusbar_Update = nullptr;
    QAction* DeSortivane = nullptr;
    QAction* Date_checked = nullptr;
    QTimer* Timer1 = nullptr;
    DropTarget* JvDragDrop1 = nullptr;

    // Running states, held apart from the sort button's caption, which a page
    // change or a stop press rewrites while a run goes on: a close is refused
    // while a sort pass runs, and ends a running flatten.
    bool SortRunning = false;
    bool FlattenRunning = false;

    // Start-up, options and settings save (Unit1_Startup.cpp). FormCreate runs
    // at the end of the constructor, where no override could be reached.
    void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender);
    virtual void FormClose(QObject* Sender, TCloseAction& Action);
    virtual void INI_GETExecute(QObject* Sender);
    virtual void INI_SaveExecute(QObject* Sender);

    // Working folder and window events (Unit1_Folder.cpp).
    virtual void JvDirectoryEdit1Change(QObject* Sender);
    virtual void JvDirectoryEdit1DblClick(QObject* Sender);
    virtual void Statusbar_UpdateExecute(QObject* Sender);
    virtual void PageControl_RangeChange(QObject* Sender);
    virtual void PageControl_FichiersChange(QObject* Sender);
    virtual void Raffraichir1Click(QObject* Sender);
    virtual void mnu_EXPLOREClick(QObject* Sender);
    virtual void JvDragDrop1Drop(QObject* Sender, const QPoint& Pos, const QStringList& Value);
    virtual void JvDirectoryListBox1DblClick(QObject* Sender);
    virtual void JvDirectoryListBox2DblClick(QObject* Sender);
    virtual void JvDirectoryListBox2Change(QObject* Sender);

    // Sort action, stop request and the file sort (Unit1_Sorts.cpp).
    // FormKeyPress sees every key press that types a character before the
    // focused control; setting Key to a null character swallows the key.
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
    virtual void SortivaneExecute(QObject* Sender);
    virtual void Button3Click(QObject* Sender);
    // The file sort pass: every listed file into its target folder, the
    // source to the trash once its copy stands. Runs inside SortivaneExecute.
    SortPassOutcome RangerFichiers();

    // The folder sort pass (Unit1_FolderSort.cpp): every sub-folder of the
    // working folder moved whole into its target folder. Runs inside
    // SortivaneExecute.
    SortPassOutcome RangerDossiers();

    // Sort criteria: the boxes' exclusion by mouse and their previews
    // (Unit1_Criteria.cpp).
    virtual void chk_ABCClick(QObject* Sender);
    virtual void chk_ABCMouseDown(QObject* Sender, Qt::MouseButton Button,
                                  Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void chk_AMouseDown(QObject* Sender, Qt::MouseButton Button,
                                Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void chk_MMouseDown(QObject* Sender, Qt::MouseButton Button,
                                Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void Date_checkedExecute(QObject* Sender);
    // The four boxes as they are ticked now.
    SortCriteria Criteria() const;

    // Automatic mode (Unit1_Auto.cpp). The menu item's tick, the LED's
    // blinking and the timer are on or off together.
    virtual void chk_AUTOClick(QObject* Sender);
    virtual void JvLED1Click(QObject* Sender);
    virtual void Timer1Timer(QObject* Sender);

    // Flatten (Unit1_Flatten.cpp).
    virtual void DeSortivaneExecute(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool creating_ = false;

    // The automatic mode around one execution of the sort action
    // (Unit1_Auto.cpp): what it was when the execution began, and what it
    // becomes once the execution is over, however it ended.
    struct AutoModeWatch {
        bool on = false;
        int switches = 0;
        int boxes = 0;
    };
    int autoSwitches_ = 0; // clicks on the menu item and the LED so far
    AutoModeWatch watchAutoMode() const;
    void resumeAutoMode(const AutoModeWatch& Watch, const SortPassOutcome& Outcome);
    void setAutoMode(bool On);

    // The start and the end of either sort pass (Unit1_Sorts.cpp): from the
    // start the sort runs, the button reads "STOP!" and no stop is asked;
    // the end, on every way out, hides the gauge and gives the button back.
    void beginSortPass();
    void endSortPass();

    // The lock of the folder this window sorts (Unit1_Sorts.cpp), held from
    // before the question to the end of the pass, or by a tick of the
    // automatic mode around the execution it starts. holdSortLock takes it
    // for Folder unless it holds that folder already, letting go of the one
    // it held; Taken tells whether it did, and so whether the caller drops
    // it. False when another pass, of this program or another, holds the
    // folder's tree.
    FolderLock sortLock_;
    bool holdSortLock(const QString& Folder, bool& Taken);
    void dropSortLock(bool Taken);

    void createComponents();
    void bindEvents();
    bool previewKey(QObject* receiver, QKeyEvent* key);
    bool previewMousePress(QObject* receiver, QMouseEvent* mouse);
    QPushButton* enterButton() const;

    // The flatten's walk (Unit1_Flatten.cpp): moves every file of the tree
    // under Root into Root, passing over the folder PassedOver, and notes in
    // Left each item it had to leave in place, with why. ExtraireDossier
    // handles Walk's folder in hand (its files; its sub-folders are handed to
    // Walk). Both give false when a stop or the terminate request ended the
    // walk.
    bool ExtraireArborescence(const QString& Root, const QString& Mask,
                              const std::optional<FolderId>& PassedOver, FlattenLeft& Left);
    bool ExtraireDossier(FolderWalk& Walk, const FolderHandle& Root, const QString& Mask,
                         FlattenLeft& Left);
};

// The main window; set by the first TForm1 made, before its FormCreate runs.
extern TForm1* Form1;

// The settings file chosen at start-up (empty: the default settings file).
extern QString INI_File;

// The stop request of a running sort or flatten.
extern bool Flag_Stop;

/*
 * A test double of the main window that overrides the handlers listed below, each appending a Call
 * with its name and Sender to `calls` instead of acting. Tests read the recorded order through
 * names() or count one handler with countOf(). A few fields steer the handlers that have
 * out-parameters: refuseClose makes the close handler answer caNone, and swallowKeys clears the
 * key. The key and drop handlers also keep what they received in `typed` and `dropped`.
 */
#pragma once

#include "QtPrinters.h"
#include "Unit1.h"

#include <QList>
#include <QString>

// The main window with every handler recording its call (name and Sender)
// instead of acting, so that tests see which handler an event reaches.
class RecordingForm : public TForm1 {
public:
    struct Call {
        QString name;
        QObject* sender = nullptr;
    };

    // Built anew from `calls` on each call, in call order, so it shows every call recorded up to
    // that moment.
    QStringList names() const {
        QStringList out;
        for (const Call& call : calls)
            out.append(call.name);
        return out;
    }
    // Counts exact name matches; a handler never reached gives 0.
    int countOf(const QString& name) const { return int(names().count(name)); }

    QList<Call> calls;
    QString typed;            // characters FormKeyPress saw
    bool swallowKeys = false; // FormKeyPress swallows what it sees
    bool refuseClose = false; // FormClose answers caNone
    bool autoTickedOnClick = false;
    QStringList dropped;

// Each expansion overrides a one-argument handler with one that only records; the base handler's
// body never runs.
#define RECORDING_HANDLER(Name)                                                                    \
    void Name(QObject* Sender) override {                                                          \
        calls.append({QStringLiteral(#Name), Sender});                                             \
    }
    RECORDING_HANDLER(FormShow)
    RECORDING_HANDLER(INI_GETExecute)
    RECORDING_HANDLER(INI_SaveExecute)
    RECORDING_HANDLER(JvDirectoryEdit1Change)
    RECORDING_HANDLER(JvDirectoryEdit1DblClick)
    RECORDING_HANDLER(Statusbar_UpdateExecute)
    RECORDING_HANDLER(PageControl_RangeChange)
    RECORDING_HANDLER(PageControl_FichiersChange)
    RECORDING_HANDLER(Raffraichir1Click)
    RECORDING_HANDLER(mnu_EXPLOREClick)
    RECORDING_HANDLER(JvDirectoryListBox1DblClick)
    RECORDING_HANDLER(JvDirectoryListBox2DblClick)
    RECORDING_HANDLER(JvDirectoryListBox2Change)
    RECORDING_HANDLER(SortivaneExecute)
    RECORDING_HANDLER(Button3Click)
    RECORDING_HANDLER(chk_ABCClick)
    RECORDING_HANDLER(Date_checkedExecute)
    RECORDING_HANDLER(JvLED1Click)
    RECORDING_HANDLER(Timer1Timer)
    RECORDING_HANDLER(DeSortivaneExecute)
#undef RECORDING_HANDLER

#define RECORDING_MOUSE_HANDLER(Name)                                                              \
    void Name(QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) override {        \
        calls.append({QStringLiteral(#Name), Sender});                                             \
    }
    RECORDING_MOUSE_HANDLER(chk_ABCMouseDown)
    RECORDING_MOUSE_HANDLER(chk_AMouseDown)
    RECORDING_MOUSE_HANDLER(chk_MMouseDown)
#undef RECORDING_MOUSE_HANDLER

    void chk_AUTOClick(QObject* Sender) override {
        calls.append({QStringLiteral("chk_AUTOClick"), Sender});
        // Reads the box's state at the moment the handler runs, so a test can tell whether the
        // tick changed before the click handler was reached.
        autoTickedOnClick = chk_AUTO->isChecked();
    }
    void FormClose(QObject* Sender, TCloseAction& Action) override {
        calls.append({QStringLiteral("FormClose"), Sender});
        // caNone keeps the window open; otherwise Action stays as the caller passed it.
        if (refuseClose)
            Action = caNone;
    }
    void FormKeyPress(QObject* Sender, QChar& Key) override {
        calls.append({QStringLiteral("FormKeyPress"), Sender});
        typed.append(Key);
        // The key is appended to `typed` first, so even a swallowed key is recorded; an empty
        // QChar is what swallowing means here.
        if (swallowKeys)
            Key = QChar();
    }
    void JvDragDrop1Drop(QObject* Sender, const QPoint&, const QStringList& Value) override {
        calls.append({QStringLiteral("JvDragDrop1Drop"), Sender});
        // Overwritten on each drop, so only the last drop's paths remain.
        dropped = Value;
    }
};

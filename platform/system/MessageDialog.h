#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Box types, in the order the rest of the program numbers them.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button kinds; a set of them is an OR of these bits.
enum TMsgDlgBtn { mbOK = 0x1, mbCancel = 0x2, mbClose = 0x4, mbYes = 0x8, mbNo = 0x10 };
using TMsgDlgButtons = int;

// What a closed box answers.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrClose = 8 };

// Everything a box shows, as a test sees it through the responder.
struct DialogRequest {
    TMsgDlgType type = mtCustom;
    bool plain = false;    // the plain box: the application's title, no icon
    QString caption;       // window caption
    QString text;          // the message exactly as the caller gave it ("\r\n" kept)
    QStringList buttons;   // captions, left to right
    QString defaultButton; // caption of the button Enter chooses
    QString escapeButton;  // caption of the button Escape and the close button choose
};

// Modal message boxes with the program's French captions and buttons.
//
// Every box goes through one place so that tests can answer and record it
// (setResponder) instead of waiting on a real modal window. The window itself
// belongs to the window layer, which installs it with setPresenter; until then
// a box is answered as if Escape had been pressed.
class MessageDialog {
public:
    using Responder = std::function<int(const DialogRequest&)>;

    // A typed box with the given buttons (Oui, Non, OK, Annuler, Fermer in that order).
    // Returns the modal result of the button chosen.
    static int messageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                          TMsgDlgBtn defaultButton = mbOK);

    // The plain box: application title, no icon, one "OK" button.
    static void showMessage(const QString& msg);

    // How many boxes have been shown since the program started, whoever
    // answered them (the user, a responder, or nobody). A caller compares two
    // readings to learn whether anything was shown in between.
    static int shownCount();

    // The request a box would show; no window is made.
    static DialogRequest describe(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                                  TMsgDlgBtn defaultButton, bool plain = false);

    // Installs a responder that answers every box in place of the user
    // (nullptr restores the real boxes). Returns the previous one.
    static Responder setResponder(Responder responder);

    // The real box, shown when no responder is installed. Returns the previous one.
    static Responder setPresenter(Responder presenter);

    static QString captionFor(TMsgDlgType type);

    // The modal result of the button with this caption (mrNone for another text).
    static int resultOf(const QString& buttonCaption);

private:
    static int run(const DialogRequest& request);
};

/*
 * Turns a message, a box type and a set of button bits into a DialogRequest, then run() counts the
 * box and hands it to the first installed answerer: the responder, then the presenter, then a
 * logged warning. The French button captions serve both as the labels shown and as the key that
 * resultOf maps back to a modal result, so buttonCaption and resultOf must stay in step. The
 * responder, the presenter and the box count live in this file's statics, shared by all callers.
 */
#include "MessageDialog.h"

#include <QGuiApplication>

namespace {

// Consulted before the presenter, so an installed responder keeps every real box from showing.
MessageDialog::Responder& responderSlot() {
    static MessageDialog::Responder responder;
    return responder;
}

int boxesShown = 0;

MessageDialog::Responder& presenterSlot() {
    static MessageDialog::Responder presenter;
    return presenter;
}

QString buttonCaption(TMsgDlgBtn button) {
    switch (button) {
    case mbOK:
        return QStringLiteral("OK");
    case mbCancel:
        return QStringLiteral("Annuler");
    case mbClose:
        return QStringLiteral("Fermer");
    case mbYes:
        return QStringLiteral("Oui");
    case mbNo:
        return QStringLiteral("Non");
    }
    return {};
}

QString applicationTitle() {
    const QString display = QGuiApplication::applicationDisplayName();
    return display.isEmpty() ? QCoreApplication::applicationName() : display;
}

} // namespace

QString MessageDialog::captionFor(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QStringLiteral("Avertissement");
    case mtError:
        return QStringLiteral("Erreur");
    case mtInformation:
        return QStringLiteral("Informations");
    case mtConfirmation:
        return QStringLiteral("Confirmer");
    case mtCustom:
        break;
    }
    return applicationTitle();
}

DialogRequest MessageDialog::describe(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                                      TMsgDlgBtn defaultButton, bool plain) {
    DialogRequest request;
    request.type = type;
    request.plain = plain;
    request.caption = plain ? applicationTitle() : captionFor(type);
    request.text = msg;
    // The order is fixed whatever the bits: mbOK|mbYes|mbNo (0x19) lists Oui, Non, OK.
    for (TMsgDlgBtn b : {mbYes, mbNo, mbOK, mbCancel, mbClose}) {
        if (buttons & b)
            request.buttons << buttonCaption(b);
    }
    // A set with none of the known bits, such as 0, still gives a box with one OK button.
    if (request.buttons.isEmpty())
        request.buttons << buttonCaption(mbOK);
    // A default that is not among the buttons falls back to the first one: mbYes|mbNo with the
    // default mbOK makes "Oui" the default.
    request.defaultButton =
        (buttons & defaultButton) ? buttonCaption(defaultButton) : request.buttons.first();
    // With a Cancel button, Escape and the close button mean Cancel; else No
    // when the box has it; a box without either closes on its first button.
    request.escapeButton = (buttons & mbCancel) ? buttonCaption(mbCancel)
                           : (buttons & mbNo)   ? buttonCaption(mbNo)
                                                : request.buttons.first();
    return request;
}

int MessageDialog::messageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                              TMsgDlgBtn defaultButton) {
    return run(describe(msg, type, buttons, defaultButton));
}

void MessageDialog::showMessage(const QString& msg) {
    // The answer is dropped, since a plain box has only OK.
    run(describe(msg, mtCustom, mbOK, mbOK, true));
}

MessageDialog::Responder MessageDialog::setResponder(Responder responder) {
    // The former function is handed back so that a caller can put it back later.
    Responder previous = std::move(responderSlot());
    responderSlot() = std::move(responder);
    return previous;
}

MessageDialog::Responder MessageDialog::setPresenter(Responder presenter) {
    Responder previous = std::move(presenterSlot());
    presenterSlot() = std::move(presenter);
    return previous;
}

int MessageDialog::resultOf(const QString& caption) {
    if (caption == buttonCaption(mbOK))
        return mrOk;
    if (caption == buttonCaption(mbCancel))
        return mrCancel;
    if (caption == buttonCaption(mbClose))
        return mrClose;
    if (caption == buttonCaption(mbYes))
        return mrYes;
    if (caption == buttonCaption(mbNo))
        return mrNo;
    // Any caption other than the five buttons' own, an empty one included, gives mrNone.
    return mrNone;
}

int MessageDialog::shownCount() {
    return boxesShown;
}

int MessageDialog::run(const DialogRequest& request) {
    // Counted before anyone answers, so shownCount rises even when a responder or nobody answers.
    ++boxesShown;
    if (responderSlot())
        return responderSlot()(request);
    if (presenterSlot())
        return presenterSlot()(request);
    // Without a window layer there is nobody to ask: the box is taken as
    // dismissed, which is what Escape would have answered.
    qWarning("%s: %s", qUtf8Printable(request.caption), qUtf8Printable(request.text));
    // With no answerer, a Oui/Non box answers mrNo and an OK-only box answers mrOk.
    return resultOf(request.escapeButton);
}

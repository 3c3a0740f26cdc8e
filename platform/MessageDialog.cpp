/*
 * Builds and shows the program's message boxes. describe turns a message, kind and button set into
 * a DialogRequest of captions, a default and an escape button. run either hands that request to an
 * installed responder or shows it as a QMessageBox centred on the primary screen. It then maps the
 * clicked caption back to a result code. Buttons are matched by their captions throughout, so
 * buttonCaption and resultOf must stay in step.
 */
#include "MessageDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace {

// The responder lives in a function-local static, created empty on first use; while it is empty,
// run shows a real box.
MessageDialog::Responder& responderSlot() {
    static MessageDialog::Responder responder;
    return responder;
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

// Reverses buttonCaption by comparing text; a caption it does not know gives mrNone.
int resultOf(const QString& caption) {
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
    return mrNone;
}

QMessageBox::Icon iconFor(TMsgDlgType type, bool plain) {
    // A plain box carries no icon whatever its type, and mtCustom gets none either.
    if (plain)
        return QMessageBox::NoIcon;
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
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
    // Captions follow this fixed order, whatever flags are passed: mbNo|mbYes gives Oui, then Non.
    for (TMsgDlgBtn b : {mbYes, mbNo, mbOK, mbCancel, mbClose}) {
        if (buttons & b)
            request.buttons << buttonCaption(b);
    }
    // An empty set still shows one OK button, so the box can always be closed.
    if (request.buttons.isEmpty())
        request.buttons << buttonCaption(mbOK);
    // A default outside the set falls back to the first listed button: mbYes|mbNo with default
    // mbOK makes Oui the default.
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
    run(describe(msg, mtCustom, mbOK, mbOK, true));
}

MessageDialog::Responder MessageDialog::setResponder(Responder responder) {
    // The old responder is moved out before the new one is stored, so the caller gets it back and
    // can restore it later. An empty responder turns real boxes back on.
    Responder previous = std::move(responderSlot());
    responderSlot() = std::move(responder);
    return previous;
}

int MessageDialog::run(const DialogRequest& request) {
    if (responderSlot())
        return responderSlot()(request);

    // The const text is copied so that its CR LF pairs can become single newlines.
    QMessageBox box(iconFor(request.type, request.plain), request.caption,
                    QString(request.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QAbstractButton* defaultButton = nullptr;
    QAbstractButton* escapeButton = nullptr;
    for (const QString& caption : request.buttons) {
        // One role for every button: a button box orders roles by the desktop's
        // convention (GNOME puts Cancel before OK), and the order is ours to keep.
        // Enter and Escape are set explicitly below.
        QPushButton* button = box.addButton(caption, QMessageBox::ActionRole);
        if (caption == request.defaultButton)
            defaultButton = button;
        // Matching is by caption text, so when two buttons share a caption, the last one wins.
        if (caption == request.escapeButton)
            escapeButton = button;
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(defaultButton));
    box.setEscapeButton(escapeButton);
    // Sizing first gives the frame its final geometry, so centring it on the screen's available
    // area places it correctly.
    box.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // When exec ends with no clicked button, the escape button's result is returned, or mrCancel
    // when there is none.
    if (!clicked)
        clicked = escapeButton;
    return clicked ? resultOf(clicked->text()) : mrCancel;
}

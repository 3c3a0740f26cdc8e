/*
 * Turns a DialogRequest into a QMessageBox, runs it modally and maps the chosen button's caption
 * back to a modal result with MessageDialog::resultOf; install makes run the presenter
 * MessageDialog calls.
 */
#include "MessageBoxWindow.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace {

QMessageBox::Icon iconFor(TMsgDlgType type, bool plain) {
    // A plain request shows no icon whatever its type; mtCustom gets none either.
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

} // namespace

void MessageBoxWindow::install() {
    MessageDialog::setPresenter(&MessageBoxWindow::run);
}

int MessageBoxWindow::run(const DialogRequest& request) {
    QMessageBox box(iconFor(request.type, request.plain), request.caption,
                    QString(request.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QAbstractButton* defaultButton = nullptr;
    QAbstractButton* escapeButton = nullptr;
    for (const QString& caption : request.buttons) {
        // One role for every button: a button box orders roles by the desktop's
        // convention (GNOME puts Cancel before OK), and the order is ours to keep.
        // Enter and Escape are set explicitly below.
        QPushButton* button = box.addButton(caption, QMessageBox::ActionRole);
        // Buttons match by caption; if two share one, the later button is kept.
        if (caption == request.defaultButton)
            defaultButton = button;
        if (caption == request.escapeButton)
            escapeButton = button;
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(defaultButton));
    box.setEscapeButton(escapeButton);
    // The size is settled first because centring moves the frame at its current size.
    box.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // Closing the box without a button counts as the escape button; with none set, the result is
    // mrCancel.
    if (!clicked)
        clicked = escapeButton;
    return clicked ? MessageDialog::resultOf(clicked->text()) : int(mrCancel);
}

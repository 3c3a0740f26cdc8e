#include "MessageBoxWindow.h"
#include "RealBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Runs a real box and presses a key in it as soon as it is up.
int runRealBoxWithKey(TMsgDlgButtons buttons, Qt::Key key, QString* shownText = nullptr) {
    return onRealBox(
        [key, shownText](QMessageBox* box) {
            if (shownText)
                *shownText = box->text();
            QTest::keyClick(box, key);
        },
        [buttons] {
            return MessageDialog::messageDlg("Ligne 1\r\nLigne 2", mtConfirmation, buttons);
        });
}

} // namespace

TEST(MessageBoxWindow, RealBoxAnswersEnterWithOkAndEscapeWithCancel) {
    QString text;
    EXPECT_EQ(runRealBoxWithKey(mbOK | mbCancel, Qt::Key_Return, &text), mrOk);
    EXPECT_EQ(text, "Ligne 1\nLigne 2");
    EXPECT_EQ(runRealBoxWithKey(mbOK | mbCancel, Qt::Key_Escape), mrCancel);
    EXPECT_EQ(runRealBoxWithKey(mbOK, Qt::Key_Escape), mrOk);
}

namespace {

// A style that lays out button boxes the GNOME way (Cancel before OK).
class GnomeButtonOrder : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::GnomeLayout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Runs a real box and returns its buttons' captions from left to right, then
// closes it with the window's close button.
QStringList realBoxOrder(TMsgDlgButtons buttons, int* result) {
    QStringList order;
    *result = onRealBox(
        [&order](QMessageBox* box) {
            QList<QAbstractButton*> shown = box->buttons();
            std::sort(shown.begin(), shown.end(), [](QAbstractButton* a, QAbstractButton* b) {
                return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
            });
            for (QAbstractButton* button : shown)
                order << button->text();
            box->close();
        },
        [buttons] { return MessageDialog::messageDlg("Ordre", mtConfirmation, buttons); });
    return order;
}

} // namespace

TEST(MessageBoxWindow, RealBoxKeepsButtonOrderOnEveryDesktop) {
    const QString styleName = QApplication::style()->name();
    QApplication::setStyle(new GnomeButtonOrder(QStyleFactory::create(styleName)));
    int okCancel = mrNone;
    int yesNo = mrNone;
    const QStringList first = realBoxOrder(mbOK | mbCancel, &okCancel);
    const QStringList second = realBoxOrder(mbYes | mbNo, &yesNo);
    QApplication::setStyle(styleName);

    EXPECT_EQ(first, QStringList({"OK", "Annuler"}));
    EXPECT_EQ(second, QStringList({"Oui", "Non"}));
    // The window's close button answers like Escape.
    EXPECT_EQ(okCancel, mrCancel);
    EXPECT_EQ(yesNo, mrNo);
}

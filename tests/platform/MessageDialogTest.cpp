/*
 * Checks MessageDialog in two ways. With a DialogRecorder in place, each request is captured as a
 * DialogRequest and answered without any window, so the caption, text and button labels can be
 * compared. With the responder set to null, a real QMessageBox opens, and a zero-delay timer
 * presses a key in it once it is the active modal widget. The captions and labels are French.
 */
#include "DialogRecorder.h"
#include "MessageDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

TEST(MessageDialog, CaptionsFollowTheBoxType) {
    EXPECT_EQ(MessageDialog::captionFor(mtWarning), "Avertissement");
    EXPECT_EQ(MessageDialog::captionFor(mtError), "Erreur");
    EXPECT_EQ(MessageDialog::captionFor(mtInformation), "Informations");
    EXPECT_EQ(MessageDialog::captionFor(mtConfirmation), "Confirmer");
    // Only mtCustom takes its caption from the application display name; the other four types map
    // to fixed texts.
    QApplication::setApplicationDisplayName("Titre");
    EXPECT_EQ(MessageDialog::captionFor(mtCustom), "Titre");
}

TEST(MessageDialog, ResponderSeesTheWholeRequest) {
    DialogRecorder recorder;
    // One answer is given. The second request below still returns mrCancel, which is the button
    // the first request names as its escape button.
    recorder.answer(mrOk);
    EXPECT_EQ(MessageDialog::messageDlg("Question ?\r\nSuite", mtConfirmation, mbOK | mbCancel),
              mrOk);
    EXPECT_EQ(MessageDialog::messageDlg("Encore ?", mtConfirmation, mbOK | mbCancel), mrCancel);
    MessageDialog::showMessage("Simple");

    // showMessage is recorded like the other two calls, as a plain box with OK as its only button.
    ASSERT_EQ(recorder.shown.size(), 3);
    const DialogRequest& q = recorder.shown[0];
    EXPECT_EQ(q.caption, "Confirmer");
    // The responder gets the text with its CR LF untouched. Only the real box, in the last test,
    // shows it with a bare line feed.
    EXPECT_EQ(q.text, "Question ?\r\nSuite");
    EXPECT_EQ(q.buttons, QStringList({"OK", "Annuler"}));
    EXPECT_EQ(q.defaultButton, "OK");
    EXPECT_EQ(q.escapeButton, "Annuler");
    EXPECT_TRUE(recorder.shown[2].plain);
    EXPECT_EQ(recorder.shown[2].buttons, QStringList({"OK"}));
}

TEST(MessageDialog, CloseOnlyBoxOffersFermer) {
    DialogRecorder recorder;
    EXPECT_EQ(MessageDialog::messageDlg("Style", mtError, mbClose, mbClose), mrClose);
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown[0].caption, "Erreur");
    EXPECT_EQ(recorder.shown[0].buttons, QStringList({"Fermer"}));
}

namespace {

// Runs a real box and presses a key in it as soon as it is up.
int runRealBoxWithKey(TMsgDlgButtons buttons, Qt::Key key, QString* shownText = nullptr) {
    // A null responder makes messageDlg open a real QMessageBox. The previous responder is put
    // back afterwards, so later tests keep theirs.
    auto previous = MessageDialog::setResponder(nullptr);
    // The timer fires once the modal box's own loop runs, so activeModalWidget is the box. If no
    // box is found, the lambda returns without pressing anything.
    QTimer::singleShot(0, [key, shownText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (shownText)
            *shownText = box->text();
        QTest::keyClick(box, key);
    });
    const int result = MessageDialog::messageDlg("Ligne 1\r\nLigne 2", mtConfirmation, buttons);
    MessageDialog::setResponder(std::move(previous));
    return result;
}

} // namespace

TEST(MessageDialog, RealBoxAnswersEnterWithOkAndEscapeWithCancel) {
    QString text;
    EXPECT_EQ(runRealBoxWithKey(mbOK | mbCancel, Qt::Key_Return, &text), mrOk);
    // The "\r\n" passed in is shown by the box as a single "\n".
    EXPECT_EQ(text, "Ligne 1\nLigne 2");
    EXPECT_EQ(runRealBoxWithKey(mbOK | mbCancel, Qt::Key_Escape), mrCancel);
    // When OK is the only button, Escape answers mrOk.
    EXPECT_EQ(runRealBoxWithKey(mbOK, Qt::Key_Escape), mrOk);
}

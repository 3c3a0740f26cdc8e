/*
 * Checks MessageDialog's French captions and button labels, the DialogRequest built from a text,
 * box type and button set, and how a box is answered. A DialogRecorder in scope records each
 * request in `shown`. It returns an answer queued with answer() for one box, and the escape button
 * otherwise. Without a responder a presenter answers, and without either the box gets its escape
 * answer. Every box shown counts in shownCount however it is answered.
 */
#include "MessageDialog.h"
#include "DialogRecorder.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

TEST(MessageDialog, CaptionsFollowTheBoxType) {
    EXPECT_EQ(MessageDialog::captionFor(mtWarning), "Avertissement");
    EXPECT_EQ(MessageDialog::captionFor(mtError), "Erreur");
    EXPECT_EQ(MessageDialog::captionFor(mtInformation), "Informations");
    EXPECT_EQ(MessageDialog::captionFor(mtConfirmation), "Confirmer");
    // The custom type takes the application's display name as its caption.
    QGuiApplication::setApplicationDisplayName("Titre");
    EXPECT_EQ(MessageDialog::captionFor(mtCustom), "Titre");
}

TEST(MessageDialog, ResponderSeesTheWholeRequest) {
    DialogRecorder recorder;
    recorder.answer(mrOk);
    EXPECT_EQ(MessageDialog::messageDlg("Question ?\r\nSuite", mtConfirmation, mbOK | mbCancel),
              mrOk);
    // The answer queued above served the first box only; this one gets its escape button, Annuler.
    EXPECT_EQ(MessageDialog::messageDlg("Encore ?", mtConfirmation, mbOK | mbCancel), mrCancel);
    MessageDialog::showMessage("Simple");

    ASSERT_EQ(recorder.shown.size(), 3);
    const DialogRequest& q = recorder.shown[0];
    EXPECT_EQ(q.caption, "Confirmer");
    EXPECT_EQ(q.text, "Question ?\r\nSuite");
    EXPECT_EQ(q.buttons, QStringList({"OK", "Annuler"}));
    EXPECT_EQ(q.defaultButton, "OK");
    EXPECT_EQ(q.escapeButton, "Annuler");
    // The third request is the showMessage one: a plain box offering OK alone.
    EXPECT_TRUE(recorder.shown[2].plain);
    EXPECT_EQ(recorder.shown[2].buttons, QStringList({"OK"}));
}

TEST(MessageDialog, CloseOnlyBoxOffersFermer) {
    DialogRecorder recorder;
    // The fourth argument is the default button. A box with only Close offers "Fermer" and answers
    // mrClose.
    EXPECT_EQ(MessageDialog::messageDlg("Style", mtError, mbClose, mbClose), mrClose);
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown[0].caption, "Erreur");
    EXPECT_EQ(recorder.shown[0].buttons, QStringList({"Fermer"}));
}

TEST(MessageDialog, YesNoBoxPutsYesFirstAndEscapesWithNo) {
    const DialogRequest yesNo =
        MessageDialog::describe("Fusionner ?", mtConfirmation, mbYes | mbNo, mbYes);
    EXPECT_EQ(yesNo.buttons, QStringList({"Oui", "Non"}));
    EXPECT_EQ(yesNo.defaultButton, "Oui");
    EXPECT_EQ(yesNo.escapeButton, "Non");
    const DialogRequest all =
        MessageDialog::describe("Tout", mtWarning, mbClose | mbCancel | mbOK | mbNo | mbYes, mbOK);
    // Buttons come in one fixed order whatever flags are set. When both are present, the escape
    // button is Annuler rather than Non.
    EXPECT_EQ(all.buttons, QStringList({"Oui", "Non", "OK", "Annuler", "Fermer"}));
    EXPECT_EQ(all.escapeButton, "Annuler");

    DialogRecorder recorder;
    // No answer is queued, so the result is the escape button, No.
    EXPECT_EQ(MessageDialog::messageDlg("Fusionner ?", mtConfirmation, mbYes | mbNo, mbYes), mrNo);
    recorder.answer(mrYes);
    EXPECT_EQ(MessageDialog::messageDlg("Fusionner ?", mtConfirmation, mbYes | mbNo, mbYes), mrYes);
}

TEST(MessageDialog, WithoutAWindowLayerABoxIsAnsweredAsIfEscaped) {
    // Both setters return the previous function, which is put back at the end so later tests keep
    // the usual responder and presenter.
    auto responder = MessageDialog::setResponder(nullptr);
    auto presenter = MessageDialog::setPresenter(nullptr);
    EXPECT_EQ(MessageDialog::messageDlg("Sûr ?", mtConfirmation, mbOK | mbCancel), mrCancel);
    EXPECT_EQ(MessageDialog::messageDlg("Oui ou non ?", mtConfirmation, mbYes | mbNo), mrNo);
    // An OK-only box is answered with OK.
    EXPECT_EQ(MessageDialog::messageDlg("Lu.", mtInformation, mbOK), mrOk);
    MessageDialog::setPresenter(std::move(presenter));
    MessageDialog::setResponder(std::move(responder));
}

TEST(MessageDialog, CountsEveryBoxShownWhoeverAnswersIt) {
    const int before = MessageDialog::shownCount();
    MessageDialog::describe("Rien", mtWarning, mbOK, mbOK);
    EXPECT_EQ(MessageDialog::shownCount(), before) << "describing shows nothing";
    {
        DialogRecorder recorder;
        MessageDialog::showMessage("Simple");
        MessageDialog::messageDlg("Question ?", mtConfirmation, mbOK | mbCancel);
    }
    MessageDialog::Responder responder = MessageDialog::setResponder(nullptr);
    // The presenter has the same Responder type and answers every box with mrOk.
    MessageDialog::Responder presenter =
        MessageDialog::setPresenter([](const DialogRequest&) { return int(mrOk); });
    MessageDialog::messageDlg("Vu", mtInformation, mbOK);
    MessageDialog::setPresenter(nullptr);
    MessageDialog::messageDlg("Personne", mtInformation, mbOK);
    MessageDialog::setPresenter(std::move(presenter));
    MessageDialog::setResponder(std::move(responder));
    // Two boxes went through the recorder, one through the presenter and one through neither, so
    // four are counted.
    EXPECT_EQ(MessageDialog::shownCount(), before + 4);
}

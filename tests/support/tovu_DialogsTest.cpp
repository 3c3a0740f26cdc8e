/*
 * Checks the message box wrappers in tovu_Dialogs, both through DialogRecorder, which records each
 * request and replays queued answers, and on real QMessageBox windows driven by keys and closing.
 * The tests pin down the captions, texts, buttons and default and escape buttons, and how each
 * wrapper maps the way a box closed to its boolean result.
 */
#include "tovu_Dialogs.h"

#include "DialogRecorder.h"
#include "RealBox.h"

#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

// The box is captioned Informations even though the call passes mtWarning.
TEST(Dialogs, ShowInformationIsAlwaysAnInformationBox) {
    DialogRecorder recorder;
    ShowInformation(QStringLiteral("12 fichiers déplacés\r\nTerminé"), mtWarning);
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown[0].caption, "Informations");
    EXPECT_EQ(recorder.shown[0].text, "12 fichiers déplacés\r\nTerminé");
    EXPECT_EQ(recorder.shown[0].buttons, QStringList{"OK"});
    EXPECT_EQ(recorder.shown[0].defaultButton, "OK");
}

// The three queued answers are used up in order. OK, Cancel and no button at all each still give
// true.
TEST(Dialogs, ShowTypedMessageIsTrueHoweverTheBoxCloses) {
    DialogRecorder recorder;
    recorder.answer(mrOk);
    recorder.answer(mrCancel);
    recorder.answer(mrNone);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ShowTypedMessage(QStringLiteral("Attention"), mtWarning));
    ASSERT_EQ(recorder.shown.size(), 3);
    EXPECT_EQ(recorder.shown[0].caption, "Avertissement");
    EXPECT_EQ(recorder.shown[0].buttons, QStringList{"OK"});
}

// Only OK gives true. Cancel, which is also the escape button, gives false.
TEST(Dialogs, AskOkCancelIsTrueOnlyForOk) {
    DialogRecorder recorder;
    recorder.answer(mrOk);
    EXPECT_TRUE(AskOkCancel(QStringLiteral("Ranger ?"), mtConfirmation));
    recorder.answer(mrCancel);
    EXPECT_FALSE(AskOkCancel(QStringLiteral("Ranger ?"), mtConfirmation));
    EXPECT_FALSE(AskOkCancel(QStringLiteral("Ranger ?"), mtConfirmation)); // Escape
    ASSERT_EQ(recorder.shown.size(), 3);
    const DialogRequest& box = recorder.shown[0];
    EXPECT_EQ(box.caption, "Confirmer");
    EXPECT_EQ(box.text, "Ranger ?");
    EXPECT_EQ(box.buttons, QStringList({"OK", "Annuler"}));
    EXPECT_EQ(box.defaultButton, "OK");
    EXPECT_EQ(box.escapeButton, "Annuler");
}

// onRealBox shows a real box, applies the action to it and returns the wrapper's result. Return
// presses the default OK, while Escape and the close button count as Cancel for the question but
// not for the plain message.
TEST(Dialogs, RealBoxesAnswerKeysAndTheCloseButton) {
    const auto ask = [] {
        return AskOkCancel(QStringLiteral("Ranger ?"), mtConfirmation);
    };
    const auto tell = [] {
        return ShowTypedMessage(QStringLiteral("Attention"), mtWarning);
    };
    const auto enter = [](QMessageBox* box) {
        QTest::keyClick(box, Qt::Key_Return);
    };
    const auto escape = [](QMessageBox* box) {
        QTest::keyClick(box, Qt::Key_Escape);
    };
    const auto close = [](QMessageBox* box) {
        box->close();
    };

    EXPECT_TRUE(onRealBox(enter, ask));
    EXPECT_FALSE(onRealBox(escape, ask));
    EXPECT_FALSE(onRealBox(close, ask));
    EXPECT_TRUE(onRealBox(escape, tell));
    EXPECT_TRUE(onRealBox(close, tell));
}

/*
 * Checks that ProgressReport::open shows an application-modal progress dialog with the given title
 * and cancel caption. show sets the label and a position in thousandths, a cancel click is
 * reported through cancelled, and the dialog disappears when the report is destroyed.
 */
#include "ProgressWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Returns the first visible progress dialog among top-level windows, or null when none is shown.
QProgressDialog* shownProgressDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

TEST(ProgressWindow, ShowsTheReportAndTellsACancel) {
    {
        std::unique_ptr<ProgressReport> report =
            ProgressReport::open(QStringLiteral("Déplacement"), QStringLiteral("Annuler"));
        report->show(QStringLiteral("Déplacement de \"a\""), 250);
        QProgressDialog* dialog = shownProgressDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Déplacement");
        EXPECT_EQ(dialog->labelText(), "Déplacement de \"a\"");
        // The bar's value scaled by 1000 over its maximum must give 250, so show's amount is read
        // in thousandths whatever the bar's own range.
        EXPECT_EQ(dialog->findChild<QProgressBar*>()->value() * 1000 /
                      dialog->findChild<QProgressBar*>()->maximum(),
                  250);
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        EXPECT_FALSE(report->cancelled());

        auto* cancel = dialog->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), "Annuler");
        cancel->click();
        EXPECT_TRUE(report->cancelled());
    }
    // The inner block has ended the report's lifetime, so no progress dialog may be visible now.
    EXPECT_EQ(shownProgressDialog(), nullptr) << "the window closes with its report";
}

/*
 * Checks StyleManager's named styles. A built-in style applies its sheet without any message box,
 * while an unknown name shows one error box only when asked and leaves the sheet and palette
 * untouched. With DarkDesktop in effect, every text on the panel widgets, the message box, the
 * folder dialog and the progress window must reach a contrast ratio of 4.5. The fixture resets the
 * application-wide sheet and palette after each test so that one test's look does not leak into
 * the next.
 */
#include "StyleManager.h"
#include "DarkDesktop.h"
#include "DialogRecorder.h"
#include "DirectoryEdit.h"
#include "PageControl.h"
#include "ProgressReport.h"
#include "QtPrinters.h"
#include "RealBox.h"
#include "TextContrast.h"
#include "TreeFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class StyleManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
    }
};

// Every text of `window`, shown, with only its texts left.
QList<contrast::Reading> textsOf(QWidget* window) {
    // A window that is already up, such as a running message box, is not shown again.
    if (!window->isVisible()) {
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    contrast::leaveOnlyTexts(window);
    return contrast::readAll(window);
}

} // namespace

TEST_F(StyleManagerTest, MetropolisUiBlueIsBuiltIn) {
    EXPECT_TRUE(StyleManager::styleNames().contains("Metropolis UI Blue"));
    DialogRecorder boxes;
    // The second argument asks for an error box on failure, so success must still show none.
    EXPECT_TRUE(StyleManager::trySetStyle("Metropolis UI Blue", true));
    EXPECT_TRUE(boxes.shown.isEmpty());
    // The built-in sheet is recognised by its mention of CaptionPanel.
    EXPECT_TRUE(qApp->styleSheet().contains("CaptionPanel"));
    EXPECT_EQ(StyleManager::activeStyle(), "Metropolis UI Blue");
}

TEST_F(StyleManagerTest, UnknownStyleShowsTheErrorBoxAndKeepsTheLook) {
    // A marker sheet and the current palette let the test see that a failed switch changes
    // neither.
    qApp->setStyleSheet("QWidget { }");
    const QPalette before = QApplication::palette();
    DialogRecorder boxes;
    EXPECT_FALSE(StyleManager::trySetStyle("OBSIDIAN", true));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, "Style 'OBSIDIAN' non trouvé");
    EXPECT_EQ(boxes.shown[0].type, mtError);
    EXPECT_EQ(boxes.shown[0].buttons, QStringList{"Fermer"});
    EXPECT_EQ(qApp->styleSheet(), "QWidget { }");
    EXPECT_EQ(QApplication::palette(), before);

    // Passed false, a failure is silent: the recorder still holds only the first box.
    EXPECT_FALSE(StyleManager::trySetStyle("OBSIDIAN", false));
    EXPECT_EQ(boxes.shown.size(), 1);
}

// Each kind of text on each of the style's surfaces, in each of its states:
// normal, selected, disabled, placeholder.
TEST_F(StyleManagerTest, EveryTextOnTheStylesSurfacesReadsUnderADarkDesktop) {
    DarkDesktop desktop;
    // The contrast check means nothing unless the dark desktop took effect.
    ASSERT_TRUE(desktop.styled());
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    auto* pages = new PageControl(&panel);
    pages->addTab(new QLabel(QStringLiteral("Sur la page"), pages), QStringLiteral("Sortivane"));
    pages->addTab(new QWidget(pages), QStringLiteral("DéSortivane"));
    layout->addWidget(pages);
    auto* side = new PageControl(&panel);
    side->setTabPosition(QTabWidget::West);
    auto* list = new QListWidget(side);
    list->addItems({QStringLiteral("a.txt"), QStringLiteral("b.jpg"), QStringLiteral("c.png")});
    // A current row and a disabled twin of several widgets bring the selected and disabled text
    // states onto the panel.
    list->setCurrentRow(1);
    side->addTab(list, QStringLiteral("Fichiers"));
    side->addTab(new QWidget(side), QStringLiteral("Dossiers"));
    layout->addWidget(side);
    auto* disabledList = new QListWidget(&panel);
    disabledList->addItems({QStringLiteral("d.txt"), QStringLiteral("e.txt")});
    disabledList->setCurrentRow(0);
    disabledList->setEnabled(false);
    layout->addWidget(disabledList);
    auto* group = new QGroupBox(QStringLiteral("Critères de rangement"), &panel);
    auto* boxes = new QVBoxLayout(group);
    boxes->addWidget(new QCheckBox(QStringLiteral("Année"), group));
    auto* disabledBox = new QCheckBox(QStringLiteral("Mois"), group);
    disabledBox->setEnabled(false);
    boxes->addWidget(disabledBox);
    layout->addWidget(group);
    auto* field = new DirectoryEdit(&panel);
    field->setDirectory(QStringLiteral("/home/moi/Photos"));
    layout->addWidget(field);
    auto* placeholder = new QLineEdit(&panel);
    placeholder->setPlaceholderText(QStringLiteral("Dossier racine"));
    layout->addWidget(placeholder);
    auto* disabledEdit = new QLineEdit(QStringLiteral("/home/moi"), &panel);
    disabledEdit->setEnabled(false);
    layout->addWidget(disabledEdit);
    layout->addWidget(new QPushButton(QStringLiteral("Ranger"), &panel));
    auto* disabledButton = new QPushButton(QStringLiteral("Choisir"), &panel);
    disabledButton->setEnabled(false);
    layout->addWidget(disabledButton);
    panel.resize(400, 700);

    const QList<contrast::Reading> texts = textsOf(&panel);
    // Eighteen is one reading for each text placed above: four tab captions, one page label, five
    // list rows, the group title, two check boxes, three fields and two buttons.
    EXPECT_EQ(texts.size(), 18);
    EXPECT_TRUE(contrast::allReach(texts, 4.5));
}

TEST_F(StyleManagerTest, TheMessageBoxReadsUnderADarkDesktop) {
    DarkDesktop desktop;
    ASSERT_TRUE(desktop.styled());
    QList<contrast::Reading> texts;
    // The box is read while it runs, then rejected so messageDlg returns and the test can go on.
    onRealBox(
        [&texts](QMessageBox* box) {
            texts = textsOf(box);
            box->reject();
        },
        [] {
            return MessageDialog::messageDlg(QStringLiteral("Vous devez déposer uniquemement un "
                                                            "dossier"),
                                             mtConfirmation, mbOK | mbCancel);
        });
    // The box may show more texts than the message and its two buttons.
    EXPECT_GE(texts.size(), 3) << "the text and both buttons";
    EXPECT_TRUE(contrast::allReach(texts, 4.5));
}

TEST_F(StyleManagerTest, TheFolderDialogReadsUnderADarkDesktop) {
    tree::TempDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Three subfolders give the dialog's file view rows to read.
    for (const char* folder : {"Archives", "Photos", "Vidéos"})
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QString::fromUtf8(folder)));
    DarkDesktop desktop;
    ASSERT_TRUE(desktop.styled());
    // The dialog the folder field opens, shown without waiting on it.
    QFileDialog dialog;
    DirectoryEdit::setUpFolderDialog(dialog, QStringLiteral("Dossier racine"), tmp.path());
    dialog.resize(640, 420);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QAbstractItemView* view = nullptr;
    // Only the visible view fed by a file system model lists the folder, so other item views in
    // the dialog are passed over.
    for (QAbstractItemView* candidate : dialog.findChildren<QAbstractItemView*>()) {
        if (candidate->isVisible() && candidate->model() &&
            candidate->model()->inherits("QFileSystemModel"))
            view = candidate;
    }
    ASSERT_NE(view, nullptr);
    // The model fills in its rows later, so the test waits for all three folders before reading.
    ASSERT_TRUE(
        QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) == 3; }));

    const QList<contrast::Reading> texts = textsOf(&dialog);
    QStringList names;
    for (const contrast::Reading& r : texts)
        names << r.what;
    // A folder name, both buttons and the look-in label must be among the readings, so the
    // dialog's main texts were measured.
    for (const char* shown : {"Photos", "Choisir", "Annuler", "Voir dans"})
        EXPECT_TRUE(names.join('\n').contains(QString::fromUtf8(shown))) << shown;
    EXPECT_TRUE(contrast::allReach(texts, 4.5));
}

TEST_F(StyleManagerTest, TheProgressWindowReadsUnderADarkDesktop) {
    DarkDesktop desktop;
    ASSERT_TRUE(desktop.styled());
    std::unique_ptr<ProgressReport> report =
        ProgressReport::open(QStringLiteral("Déplacement"), QStringLiteral("Annuler"));
    report->show(QStringLiteral("Déplacement de \"Photos\""), 250);
    QProgressDialog* dialog = nullptr;
    // The report's dialog is the visible progress dialog among top-level windows.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* shown = qobject_cast<QProgressDialog*>(top); shown && shown->isVisible())
            dialog = shown;
    }
    ASSERT_NE(dialog, nullptr);
    // The percentage stands on the bar's empty part at first, on its filled part later.
    QList<contrast::Reading> texts = textsOf(dialog);
    EXPECT_EQ(texts.size(), 3) << "the label, the percentage and the cancel button";
    // Reading again at 750 thousandths adds the label, the percentage and the button a second
    // time, with the bar now at 75%.
    report->show(QStringLiteral("Déplacement de \"Vidéos\""), 750);
    texts += textsOf(dialog);
    QStringList percentages;
    for (const contrast::Reading& r : texts) {
        if (r.what.startsWith("QProgressBar"))
            percentages << r.what;
    }
    // One percentage per reading, 25% and then 75%, shows that both bar states were measured.
    EXPECT_EQ(percentages, (QStringList{"QProgressBar \"25%\"", "QProgressBar \"75%\""}));
    EXPECT_TRUE(contrast::allReach(texts, 4.5));
}

// The sort criteria: how the boxes exclude each other under the mouse, and
// the previews their clicks write into the first status panel.
#include "Unit1.h"

#include <QDateTime>

SortCriteria TForm1::Criteria() const {
    return {chk_ABC->isChecked(), chk_A->isChecked(), chk_M->isChecked(), chk_D->isChecked()};
}

void TForm1::chk_ABCClick(QObject*) {
    JvStatusBar1->setPanelText(0, LetterPreview());
}

// Any mouse button runs these, before the box's own toggle, which only a left
// click completes.
void TForm1::chk_ABCMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    chk_A->setChecked(false);
    chk_M->setChecked(false);
    chk_D->setChecked(false);
}

void TForm1::chk_AMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    chk_ABC->setChecked(false);
}

void TForm1::chk_MMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    chk_ABC->setChecked(false);
}

void TForm1::Date_checkedExecute(QObject*) {
    JvStatusBar1->setPanelText(0, DatePreview(Criteria(), QDateTime::currentDateTime()));
}

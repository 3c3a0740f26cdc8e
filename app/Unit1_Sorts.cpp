// The sort action, the stop request, the sort criteria and the automatic mode.
#include "Unit1.h"

void TForm1::FormKeyPress(QObject*, QChar&) {
    Flag_Stop = true;
}

void TForm1::SortivaneExecute(QObject*) {}

void TForm1::Button3Click(QObject*) {
    Flag_Stop = true;
}

void TForm1::chk_ABCClick(QObject*) {}

void TForm1::chk_ABCMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}

void TForm1::chk_AMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}

void TForm1::chk_MMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}

void TForm1::Date_checkedExecute(QObject*) {}

void TForm1::chk_AUTOClick(QObject*) {}

void TForm1::JvLED1Click(QObject*) {}

void TForm1::Timer1Timer(QObject*) {}

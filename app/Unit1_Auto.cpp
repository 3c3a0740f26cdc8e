// The automatic mode: the menu item, the lamp and the timer.
#include "Unit1.h"

void TForm1::chk_AUTOClick(QObject*) {}

void TForm1::JvLED1Click(QObject*) {}

void TForm1::Timer1Timer(QObject*) {}

// Start-up, options and settings save of the main window.
#include "Unit1.h"

void TForm1::FormCreate(QObject*) {}

void TForm1::FormShow(QObject*) {}

void TForm1::FormClose(QObject*, TCloseAction&) {}

void TForm1::INI_GETExecute(QObject*) {}

void TForm1::INI_SaveExecute(QObject*) {}

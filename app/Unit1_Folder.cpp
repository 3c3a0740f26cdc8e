// The working folder and the window's small event handlers.
#include "Unit1.h"

void TForm1::JvDirectoryEdit1Change(QObject*) {}

void TForm1::JvDirectoryEdit1DblClick(QObject*) {}

void TForm1::Statusbar_UpdateExecute(QObject*) {}

void TForm1::PageControl_RangeChange(QObject*) {}

void TForm1::PageControl_FichiersChange(QObject*) {}

void TForm1::Raffraichir1Click(QObject*) {}

void TForm1::mnu_EXPLOREClick(QObject*) {}

void TForm1::JvDragDrop1Drop(QObject*, const QPoint&, const QStringList&) {}

void TForm1::JvDirectoryListBox1DblClick(QObject*) {}

void TForm1::JvDirectoryListBox2DblClick(QObject*) {}

void TForm1::JvDirectoryListBox2Change(QObject*) {}

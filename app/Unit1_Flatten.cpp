// The flatten of a folder tree into its root.
#include "Unit1.h"

void TForm1::DeSortivaneExecute(QObject*) {}

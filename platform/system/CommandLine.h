#pragma once

#include <QString>
#include <QStringList>

// The program's command line, as start-up reads it.
//
// Tests hand the window a command line of their own instead of the test
// program's.
class CommandLine {
public:
    // Argument Index (0 is the program itself); empty when there is none.
    static QString paramStr(int Index);

    // Replaces the process's arguments (program first); an empty list
    // restores them.
    static void setArguments(const QStringList& arguments);
};

#pragma once

#include <QString>
#include <QStringList>

// The program's command line, as start-up reads it.
//
// Each argument is the text of its exact bytes (FileSystem::decode), so a
// folder whose name is not valid UTF-8 names that very folder. Tests hand the
// window a command line of their own instead of the test program's.
class CommandLine {
public:
    // Argument Index (0 is the program itself); empty when there is none.
    static QString paramStr(int Index);

    // The entry hands over its arguments once the application object has
    // taken its own options (such as -style) out of them. Until then the
    // arguments are those the process was started with.
    static void setSystemArguments(int argc, const char* const* argv);

    // Replaces the process's arguments (program first); an empty list
    // restores them.
    static void setArguments(const QStringList& arguments);
};

#pragma once

#include <QString>

// The full path of the running program's own file.
class ProgramPath {
public:
    // The path the system reports for the running executable; the one set by
    // setForTesting() while there is one.
    static QString filePath();

    // Lets tests place "the program" anywhere, for example in a temporary
    // folder; an empty path goes back to the real executable.
    static void setForTesting(const QString& path);
};

#pragma once

#include <QString>

#include <functional>

class QWidget;

// Asks the desktop's file manager to open a folder.
//
// The request is all the program makes: nothing is reported when the file
// manager cannot open it. Tests install an opener that records the request
// instead of starting a file manager.
class ShellOpen {
public:
    using Opener = std::function<void(const QString& folder, QWidget* owner)>;

    static void openFolder(const QString& folder, QWidget* owner = nullptr);

    // nullptr restores the desktop's opener. Returns the previous one.
    static Opener setOpener(Opener opener);
};

#pragma once

#include <QString>

// What the window needs from the desktop whatever the machine is set to:
// Qt's own texts (the folder dialog, the edit menus) in French, whatever the
// system's language; and an icon theme to fall back on, so that a bare
// machine still shows a picture for each type of file.
//
// Missing translations or a missing theme leave Qt's own English texts and
// plain icons: the program runs all the same.
class DesktopDefaults {
public:
    // Once the application object exists, before any window is made. Returns
    // whether Qt's French texts were found.
    static bool apply();

    // The icon theme used when the desktop's own theme has no picture.
    static QString fallbackIconTheme();
};

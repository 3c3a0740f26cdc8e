#pragma once

#include <QIcon>

// The program's own small pictures, drawn in code on a 16 x 16 grid (and
// sharper for larger sizes), so that the window looks the same on every
// desktop whatever icon theme it has.
class Glyphs {
public:
    static QIcon folder();
    static QIcon file();
    static QIcon refresh();
    static QIcon sortIntoFolders();
    static QIcon exploreFolder();
    static QIcon flattenTree();
    static QIcon calendar();
    static QIcon letter();
    static QIcon dropFolder();
    static QIcon dropDownArrow();
    static QIcon windowIcon();
};

#pragma once

#include <QString>

// The text rules of paths and names, in one place. Paths use "/"; a name is
// the last element of a path. Nothing here looks at the disk.
class PathText {
public:
    // The text after the last "/": the name of a file or folder path, empty for
    // "/" and for a path that ends with "/".
    static QString lastElement(const QString& path);

    // The path up to and including its last "/"; empty for a bare name.
    static QString folderPart(const QString& path);

    // The path with one "/" at its end, added only when missing.
    static QString withTrailingSlash(const QString& path);

    // The path without the "/" at its end; "/" itself stays.
    static QString withoutTrailingSlash(const QString& path);

    // The extension is the text from the last "." that stands after the last
    // "/", unless that "." is the very first character of the text: a.tar.gz
    // has .gz, while .profile and notes have none. The same rule cuts a full
    // path, where only its last element can hold the extension.
    static QString withoutExtension(const QString& text);
    static QString extension(const QString& text);

    // The order of names in the lists: letter case aside, and names that differ
    // only in case (two entries on Linux) in a fixed order.
    static bool nameLess(const QString& a, const QString& b);
};

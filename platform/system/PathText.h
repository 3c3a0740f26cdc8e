#pragma once

#include <QString>
#include <QStringList>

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

    // The order of names in the lists: the dictionary order of the default
    // locale (the system's unless QLocale::setDefault chose another; French
    // for the C locale, which has none), letter case aside, so that "été"
    // stands with the e's and "Ça va" with the c's.
    // Names that this order holds equal, such as "Photos" and "photos" (two
    // entries on Linux), keep a fixed order by their characters.
    static bool nameLess(const QString& a, const QString& b);
    // Sorts names in the order of nameLess, each name's collation worked out
    // once rather than at every comparison.
    static void sortNames(QStringList& names);
};

#pragma once

#include <QIcon>
#include <QString>

// The desktop's picture for a file, by the type that its name tells
// (extension and name patterns). The file's content is never read: a list
// would read every file it shows, and the name alone is all a list has.
//
// The picture is the icon theme's one for the type, else the theme's generic
// one for its kind (any image, any office document), else a plain file. Each
// type is looked up once.
class FileTypeIcons {
public:
    static QIcon forName(const QString& fileName);
};

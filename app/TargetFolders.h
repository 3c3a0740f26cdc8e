#pragma once

#include <QSet>
#include <QString>

// The target folders of a sort pass: each is made once, not looked for again
// before each item. One removed meanwhile fails the next item put there, and
// is made again.
class TargetFolders {
public:
    // Makes Folder unless this pass made it already. True when it had been
    // made before: an item that then fails to go there may have found it
    // removed.
    bool make(const QString& Folder);

    // Makes Folder again, found removed since this pass made it; false when
    // it cannot be made.
    bool makeAgain(const QString& Folder);

private:
    QSet<QString> made_;
};

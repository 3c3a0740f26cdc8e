#pragma once

#include <QSet>
#include <QString>

#include <functional>

// The target folders of a sort pass: each is made once, not looked for again
// before each item. One removed meanwhile fails the next item put there, and
// is made again.
//
// A folder that cannot be made is told in a box; BeforeBox, when given, is
// called first, so that the pass lets go of what it holds while the box
// waits (a writer would wait on a held file meanwhile).
class TargetFolders {
public:
    using BeforeBox = std::function<void()>;

    // Makes Folder unless this pass made it already. True when it had been
    // made before: an item that then fails to go there may have found it
    // removed.
    bool make(const QString& Folder, const BeforeBox& Before = {});

    // Makes Folder again, found removed since this pass made it; false when
    // it cannot be made.
    bool makeAgain(const QString& Folder, const BeforeBox& Before = {});

private:
    bool create(const QString& Folder, const BeforeBox& Before);

    QSet<QString> made_;
};

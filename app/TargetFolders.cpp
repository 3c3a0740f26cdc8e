#include "TargetFolders.h"

#include "tovu_DIR.h"

bool TargetFolders::make(const QString& Folder) {
    if (made_.contains(Folder))
        return true;
    if (CreateDir(Folder))
        made_.insert(Folder);
    return false;
}

bool TargetFolders::makeAgain(const QString& Folder) {
    made_.remove(Folder);
    if (!CreateDir(Folder))
        return false;
    made_.insert(Folder);
    return true;
}

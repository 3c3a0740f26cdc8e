#include "TargetFolders.h"

#include "FileSystem.h"
#include "tovu_DIR.h"

bool TargetFolders::make(const QString& Folder, const BeforeBox& Before) {
    if (made_.contains(Folder))
        return true;
    if (create(Folder, Before))
        made_.insert(Folder);
    return false;
}

bool TargetFolders::makeAgain(const QString& Folder, const BeforeBox& Before) {
    made_.remove(Folder);
    if (!create(Folder, Before))
        return false;
    made_.insert(Folder);
    return true;
}

bool TargetFolders::create(const QString& Folder, const BeforeBox& Before) {
    // Tried without a box first: only a folder that cannot be made asks the
    // pass to let go before CreateDir tries again and tells why.
    if (!Folder.isEmpty() && FileSystem::makePath(FileSystem::encode(Folder)) == 0)
        return true;
    if (Before)
        Before();
    return CreateDir(Folder);
}

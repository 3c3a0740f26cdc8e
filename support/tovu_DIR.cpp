/*
 * Folder helpers: folder creation with a box on failure, attribute tests that treat fileGetAttr's
 * -1 as a missing path, and a file count over a tree. CountTreeMatches sets the hourglass and
 * hands the opened folder to CountLevelMatches. That routine walks the tree with FolderWalk, lists
 * each folder once and counts the entries that are not folders. It then feeds SubFoldersToEnter's
 * names back to the walk.
 */
#include "tovu_DIR.h"

#include "AppControl.h"
#include "DirectorySearch.h"
#include "FileSystem.h"
#include "FolderWalk.h"
#include "MessageDialog.h"

namespace {

bool tellEmptyName() {
    MessageDialog::showMessage(
        QStringLiteral("TOVU_DIR : CreateDir \r\nLe nom de dossier ne peut êre vide"));
    return false;
}

bool tellFailure(const QString& Folder) {
    MessageDialog::showMessage(QStringLiteral("Echec de création du dossier \r\n\r\nDOSSIER=") +
                               QLatin1Char('"') + FileSystem::displayName(Folder) +
                               QLatin1Char('"'));
    return false;
}

} // namespace

bool CreateDir(const QString& Folder) {
    if (Folder.isEmpty())
        return tellEmptyName();
    if (IsFolder(Folder))
        return true;
    // makePath's 0 is not enough: the path must also test as a folder afterwards, else the failure
    // box is shown.
    if (FileSystem::makePath(FileSystem::encode(Folder)) == 0 && IsFolder(Folder))
        return true;
    return tellFailure(Folder);
}

bool CreateDirNoLink(const QString& Folder) {
    if (Folder.isEmpty())
        return tellEmptyName();
    // There is no IsFolder shortcut here, because that test follows links and an existing link to
    // a folder would pass.
    if (FileSystem::makePathNoFollow(FileSystem::encode(Folder)) == 0)
        return true;
    return tellFailure(Folder);
}

bool IsFolder(const QString& Path) {
    const int attr = DirectorySearch::fileGetAttr(Path);
    return attr != -1 && HasAllFlags(attr, faDirectory);
}

bool IsFile(const QString& Path) {
    const int attr = DirectorySearch::fileGetAttr(Path);
    return attr != -1 && !HasAllFlags(attr, faDirectory);
}

bool IsFile(const FolderHandle& Folder, const QString& Name) {
    const int attr = Folder.fileGetAttr(Name);
    return attr != -1 && !HasAllFlags(attr, faDirectory);
}

// HasAllFlags(0x12, 0x10) is true and HasAllFlags(0x12, 0x11) is false; Flags 0 always gives true.
bool HasAllFlags(int Value, int Flags) {
    return (Value & Flags) == Flags;
}

bool CountTreeMatches(const QString& Folder, const QString& Mask, int& Count,
                      const std::optional<FolderId>& PassedOver) {
    AppControl::setCursor(crHourGlass);
    // Puts back the default cursor on every way out of the count, the terminate return included.
    struct DefaultCursor {
        ~DefaultCursor() { AppControl::setCursor(crDefault); }
    } restore;
    return CountLevelMatches(FolderHandle::open(Folder), Mask, Count, PassedOver);
}

bool CountLevelMatches(const FolderHandle& Folder, const QString& Mask, int& Count,
                       const std::optional<FolderId>& PassedOver) {
    FolderWalk walk(Folder, PassedOver);
    while (walk.next()) {
        // One listing tells both the files and the folders to go down into.
        const QList<SearchEntry> entries = walk.folder().find(QStringLiteral("*.*"), faAnyFile);
        for (const SearchEntry& entry : entries) {
            if (!HasAllFlags(entry.attr, faDirectory) &&
                DirectorySearch::maskMatches(entry.name, Mask))
                ++Count;
        }
        // The queue is pumped once per folder, after that folder's count, so a terminate request
        // stops the walk before its sub-folders are entered; Count keeps what was added so far.
        AppControl::processMessages();
        if (AppControl::terminated())
            return false;
        walk.enter(SubFoldersToEnter(entries));
    }
    return true;
}

QStringList SubFoldersToEnter(const QList<SearchEntry>& Entries) {
    QStringList names;
    for (const SearchEntry& entry : Entries) {
        // A link may lead back up the tree or out of it: it is never entered.
        if (HasAllFlags(entry.attr, faDirectory) && !HasAllFlags(entry.attr, faHidden) &&
            !entry.link && entry.name != QLatin1String(".") && entry.name != QLatin1String(".."))
            names << entry.name;
    }
    return names;
}

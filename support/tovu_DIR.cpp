#include "tovu_DIR.h"

#include "AppControl.h"
#include "DirectorySearch.h"
#include "FileSystem.h"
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
    if (FileSystem::makePath(FileSystem::encode(Folder)) == 0 && IsFolder(Folder))
        return true;
    return tellFailure(Folder);
}

bool CreateDirNoLink(const QString& Folder) {
    if (Folder.isEmpty())
        return tellEmptyName();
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

bool HasAllFlags(int Value, int Flags) {
    return (Value & Flags) == Flags;
}

bool CountTreeMatches(const QString& Folder, const QString& Mask, int& Count,
                      const std::optional<FolderId>& PassedOver) {
    AppControl::setCursor(crHourGlass);
    struct DefaultCursor {
        ~DefaultCursor() { AppControl::setCursor(crDefault); }
    } restore;
    return CountLevelMatches(FolderHandle::open(Folder), Mask, Count, PassedOver);
}

bool CountLevelMatches(const FolderHandle& Folder, const QString& Mask, int& Count,
                       const std::optional<FolderId>& PassedOver) {
    // One listing tells both the files and the folders to go down into,
    // which a search for folders would not list: hidden ones.
    const QList<SearchEntry> entries = Folder.find(QStringLiteral("*.*"), faAnyFile);
    for (const SearchEntry& entry : entries) {
        if (!HasAllFlags(entry.attr, faDirectory) && DirectorySearch::maskMatches(entry.name, Mask))
            ++Count;
    }
    AppControl::processMessages();
    if (AppControl::terminated())
        return false;

    bool result = true;
    for (const SearchEntry& entry : entries) {
        if (!result)
            break;
        if (HasAllFlags(entry.attr, faHidden))
            continue;
        if (const std::optional<FolderHandle> sub = OpenSubFolder(Folder, entry, PassedOver))
            result = CountLevelMatches(*sub, Mask, Count, PassedOver);
    }
    return result;
}

std::optional<FolderHandle> OpenSubFolder(const FolderHandle& Folder, const SearchEntry& Entry,
                                          const std::optional<FolderId>& PassedOver) {
    // A link may lead back up the tree or out of it: it is never entered.
    if (!HasAllFlags(Entry.attr, faDirectory) || Entry.link || Entry.name == QLatin1String(".") ||
        Entry.name == QLatin1String(".."))
        return std::nullopt;
    FolderHandle sub = Folder.openChild(Entry.name);
    if (PassedOver && sub.id() == *PassedOver)
        return std::nullopt;
    return sub;
}

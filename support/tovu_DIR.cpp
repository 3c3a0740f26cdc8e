#include "tovu_DIR.h"

#include "AppControl.h"
#include "DirectorySearch.h"
#include "FileSystem.h"
#include "MessageDialog.h"

bool CreateDir(const QString& Folder) {
    if (Folder.isEmpty()) {
        MessageDialog::showMessage(
            QStringLiteral("TOVU_DIR : CreateDir \r\nLe nom de dossier ne peut êre vide"));
        return false;
    }
    if (IsFolder(Folder))
        return true;
    if (FileSystem::makePath(FileSystem::encode(Folder)) == 0 && IsFolder(Folder))
        return true;
    MessageDialog::showMessage(QStringLiteral("Echec de création du dossier \r\n\r\nDOSSIER=") +
                               QLatin1Char('"') + FileSystem::displayName(Folder) +
                               QLatin1Char('"'));
    return false;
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
    for (const SearchEntry& entry : Folder.find(Mask, faAnyFile)) {
        if (!HasAllFlags(entry.attr, faDirectory))
            ++Count;
    }
    AppControl::processMessages();
    if (AppControl::terminated())
        return false;

    bool result = true;
    for (const SearchEntry& entry : Folder.find(QStringLiteral("*.*"), faDirectory)) {
        if (!result)
            break;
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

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

bool HasAllFlags(int Value, int Flags) {
    return (Value & Flags) == Flags;
}

bool CountTreeMatches(const QString& Folder, const QString& Mask, int& Count) {
    AppControl::setCursor(crHourGlass);
    struct DefaultCursor {
        ~DefaultCursor() { AppControl::setCursor(crDefault); }
    } restore;
    QString folder = Folder;
    return CountLevelMatches(folder, Mask, Count);
}

bool CountLevelMatches(QString& Folder, const QString& Mask, int& Count) {
    const qsizetype length = Folder.size();
    for (const SearchEntry& entry : DirectorySearch::find(Folder, Mask, faAnyFile)) {
        if (!HasAllFlags(entry.attr, faDirectory))
            ++Count;
    }
    AppControl::processMessages();
    if (AppControl::terminated())
        return false;

    bool result = true;
    for (const SearchEntry& entry :
         DirectorySearch::find(Folder, QStringLiteral("*.*"), faDirectory)) {
        if (!result)
            break;
        // A link may lead back up the tree or out of it: it is never entered.
        if (!HasAllFlags(entry.attr, faDirectory) || entry.link ||
            entry.name == QLatin1String(".") || entry.name == QLatin1String(".."))
            continue;
        Folder += entry.name + QLatin1Char('/');
        result = CountLevelMatches(Folder, Mask, Count);
        Folder.truncate(length);
    }
    return result;
}

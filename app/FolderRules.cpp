/*
 * Builds the working folder's paths and the status and warning texts shared by the sort and
 * flatten pages.
 */
#include "FolderRules.h"

#include "FileSystem.h"
#include "PathText.h"
#include "tovu_ini.h"

QString SettingsFileInFolder(const QString& Folder) {
    return PathText::withTrailingSlash(Folder) + QStringLiteral("SortivaneParDate.INI");
}

QString LogFolderOf(const QString& WorkingFolder) {
    // The folder always gets a trailing slash first. The result ends in a slash as well, so a log
    // name can be appended to it directly.
    return PathText::withTrailingSlash(WorkingFolder) + GetUpperExeName() + QStringLiteral("_LOG/");
}

QString FlattenWarning(const QString& FolderName) {
    return QStringLiteral("ATTENTION\r\nLe programme va extraire tous les fichiers disponibles "
                          "dans tous les sous dossiers et les replacer dans le dossier racine: ") +
           FileSystem::displayName(FolderName);
}

QString BusyFolderText(const QString& Folder) {
    return QStringLiteral("Un autre rangement est en cours dans ce dossier :\r\n\r\n") +
           FileSystem::displayName(Folder) +
           QStringLiteral("\r\n\r\nRien n'a été fait. Réessayez quand il sera terminé.");
}

QString FilesToSortText(int Count) {
    return QStringLiteral("%1 fichiers à ranger     ").arg(Count);
}

QString SubFoldersToSortText(int Count) {
    return QStringLiteral("%1 sous-dossiers à ranger").arg(Count);
}

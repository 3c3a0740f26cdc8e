#include "FolderRules.h"

#include "tovu_ini.h"

QString WithTrailingSlash(const QString& Folder) {
    return Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
}

QString SettingsFileInFolder(const QString& Folder) {
    return WithTrailingSlash(Folder) + QStringLiteral("SortivaneParDate.INI");
}

QString LogFolderOf(const QString& WorkingFolder) {
    return WithTrailingSlash(WorkingFolder) + GetUpperExeName() + QStringLiteral("_LOG/");
}

QString LastPathElement(const QString& Path) {
    return Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FlattenWarning(const QString& FolderName) {
    return QStringLiteral("ATTENTION\r\nLe programme va extraire tous les fichiers disponibles "
                          "dans tous les sous dossiers et les replacer dans le dossier racine: ") +
           FolderName;
}

QString FilesToSortText(int Count) {
    return QStringLiteral("%1 fichiers à ranger     ").arg(Count);
}

QString SubFoldersToSortText(int Count) {
    return QStringLiteral("%1 sous-dossiers à ranger").arg(Count);
}

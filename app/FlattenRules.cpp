#include "FlattenRules.h"

#include "FileSystem.h"

QString FlattenQuestion(int Count, const QString& RootName) {
    return QStringLiteral("Extraire les %1 fichiers contenus dans l'arborescence de :").arg(Count) +
           QStringLiteral("\r\n\r\n") + FileSystem::displayName(RootName);
}

QString FlattenStatusText(int Moved, const QString& Folder, const QString& FileName) {
    // One substitution pass: a name holding "%1" stays as it is.
    return QStringLiteral("%1 - [%2]=>%3")
        .arg(QString::number(Moved), FileSystem::displayName(Folder),
             FileSystem::displayName(FileName));
}

QString FlattenSummary(int Moved, const QString& Root) {
    return QStringLiteral("%1 fichiers présents ou déplacés dans %2\r\n\r\nVous pouvez supprimer "
                          "les dossiers vides si vous le désirez")
        .arg(QString::number(Moved), FileSystem::displayName(Root));
}

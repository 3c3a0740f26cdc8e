/*
 * Builds the flatten's French texts: the question asked before it, the status line for each file,
 * and the summary at the end. NoteFlattenLeft fills a FlattenLeft that FlattenSummary then reads.
 */
#include "FlattenRules.h"

#include "FileSystem.h"

#include <cerrno>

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

void NoteFlattenLeft(FlattenLeft& Left, const QString& Path, int Error) {
    // Counted before the cap is checked, so count keeps growing after the lines stop, and the
    // summary can tell how many were not listed.
    ++Left.count;
    if (Left.lines.size() >= FlattenListed)
        return;
    // A name clash in the root gets its own wording; any other errno value is given the system's
    // reason.
    const QString reason = Error == EEXIST
                               ? QStringLiteral("son nom est déjà pris dans le dossier racine")
                               : FileSystem::reason(Error);
    Left.lines << QStringLiteral("\"%1\" : %2").arg(FileSystem::displayName(Path), reason);
}

QString FlattenSummary(int Moved, const QString& Root, const FlattenLeft& Left) {
    const QString moved = QStringLiteral("%1 fichiers présents ou déplacés dans %2")
                              .arg(QString::number(Moved), FileSystem::displayName(Root));
    if (Left.count == 0)
        return moved + QStringLiteral("\r\n\r\nVous pouvez supprimer les dossiers vides si vous "
                                      "le désirez");
    QString text = moved + QStringLiteral("\r\n\r\nCes éléments sont restés en place :\r\n\r\n") +
                   Left.lines.join(QStringLiteral("\r\n"));
    // For example, 25 items left with 20 lines listed adds "... et 5 autres".
    if (Left.count > Left.lines.size())
        text += QStringLiteral("\r\n... et %1 autres").arg(Left.count - Left.lines.size());
    return text;
}

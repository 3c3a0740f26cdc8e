/*
 * Decides where the file and folder sorts put an item and builds the texts the sort window shows.
 * TargetOf maps the ticked criteria, the item's name and its date to a sub-path, which
 * TargetFolderOf joins to the working folder; IsIgnoredFolderName passes over the names such
 * sub-paths produce. The remaining functions only assemble captions, questions, counts and
 * summaries, many with CR LF line ends and names in display form.
 */
#include "SortRules.h"

#include "FileSystem.h"
#include "PathText.h"
#include "RecycleBin.h"
#include "tovu_STR.h"

namespace {

// Zero-padded to two digits: 7 gives "07", 12 stays "12".
QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The first character of a name as the system names a folder: one UTF-16 unit,
// or both halves of a character written with two.
QString firstCharacter(const QString& name) {
    // A name starting with a lone surrogate, or with a high surrogate not followed by a low one,
    // gives just that one unit.
    if (name.size() >= 2 && name[0].isHighSurrogate() && name[1].isLowSurrogate())
        return name.left(2);
    return name.left(1);
}

} // namespace

SortTarget TargetOf(const SortCriteria& Criteria, const QString& Name, const QDate& Date) {
    // Checked before the letter box, so an undated item is passed over even in a letter sort.
    if (!Date.isValid() || Date.year() < 1900)
        return {SortTarget::Undated, {}};
    // An empty name falls through to the date boxes even with the letter box ticked.
    if (Criteria.letter && !Name.isEmpty())
        return {SortTarget::SubPath, firstCharacter(Name)};

    // The year is not padded; from 1900 on it already has four digits.
    const QString year = QString::number(Date.year());
    const QString month = twoDigits(Date.month());
    const QString day = twoDigits(Date.day());
    const QLatin1Char slash('/');
    // Each ticked box sets one bit: year 4, month 2, day 1. Year and month give 6, so year 1999
    // and month 3 give "1999/03"; year and day without month give 5, which, like 0, falls to no
    // target.
    const int form = (Criteria.year ? 4 : 0) | (Criteria.month ? 2 : 0) | (Criteria.day ? 1 : 0);
    switch (form) {
    case 4:
        return {SortTarget::SubPath, year};
    case 2:
        return {SortTarget::SubPath, month};
    case 1:
        return {SortTarget::SubPath, day};
    case 6:
        return {SortTarget::SubPath, year + slash + month};
    case 3:
        return {SortTarget::SubPath, month + slash + day};
    case 7:
        return {SortTarget::SubPath, year + slash + month + slash + day};
    default:
        return {SortTarget::NoTarget, {}};
    }
}

QString TargetFolderOf(const QString& WorkingFolder, const QString& SubPath) {
    return PathText::withTrailingSlash(WorkingFolder) + SubPath;
}

QString CriteriaWords(const SortCriteria& Criteria) {
    if (Criteria.letter)
        return QStringLiteral("ALPHA");
    // Year and month give "ANNEE MOIS ", year alone "ANNEE " with its trailing blank; the date
    // boxes count for nothing once the letter box is ticked.
    QString words;
    if (Criteria.year)
        words += QStringLiteral("ANNEE ");
    if (Criteria.month)
        words += QStringLiteral("MOIS ");
    if (Criteria.day)
        words += QStringLiteral("JOUR");
    return words;
}

bool IsProgramFile(const QString& FullPath, const QString& ProgramName) {
    // The name is sought anywhere in the path, folder parts included, so every file below a folder
    // whose name holds it is skipped too.
    return FullPath.contains(ProgramName, Qt::CaseInsensitive);
}

bool IsIgnoredFolderName(const QString& Name) {
    // A single character, a surrogate pair counting as one, matches the letter folders TargetOf
    // makes; the digit-and-dot test covers year, month and day folders.
    return (!Name.isEmpty() && firstCharacter(Name) == Name) || IsDigitsAndDots(Name);
}

const QString RunningCaption = QStringLiteral("STOP!");
const QString IdleCaption = QStringLiteral("Ranger tout!");
const QString WaitText = QStringLiteral("Patientez ...");
const QString NoCriteriaText = QStringLiteral("Vous n'avez pas défini de critères de tri !");
// Two blanks before "programme", as the program has always shown it.
const QString NoTargetWarning =
    QStringLiteral("Vous avez défini des critères de rangements qui ne semblent pas avoir été "
                   "prévus par le  programme");
const QString StopText = QStringLiteral("Interruption utilisateur");
const QString AutoCloseNote = QStringLiteral("Fermeture automatique activée");

QString LetterPreview() {
    return QStringLiteral("A/...");
}

QString DatePreview(const SortCriteria& Criteria, const QDateTime& Now) {
    // Each ticked part but the day is followed by a slash, so all three give "yyyy/MM/dd" filled
    // from Now, and day alone gives just "dd".
    QString preview;
    if (Criteria.year)
        preview += Now.toString(QStringLiteral("yyyy")) + QLatin1Char('/');
    if (Criteria.month)
        preview += Now.toString(QStringLiteral("MM")) + QLatin1Char('/');
    if (Criteria.day)
        preview += Now.toString(QStringLiteral("dd"));
    return preview;
}

QString SortQuestion(const QString& Words, const QString& Kind, int Count, const QString& Folder,
                     const QString& Note) {
    // The kind appears upper-cased in the heading and as given, quoted, in the body; the note ends
    // the text after a blank line.
    return QStringLiteral("RANGEMENT des %1\r\n\r\n").arg(Kind.toUpper()) +
           QStringLiteral("Voulez-vous ranger par %1\r\n\r\n les %2 \"%3\" présents dans le "
                          "dossier %4")
               .arg(Words, QString::number(Count), Kind, FileSystem::displayName(Folder)) +
           QStringLiteral("\r\n\r\n") + Note;
}

QString NoTrashText(const QString& Folder) {
    return QStringLiteral("Rangement impossible : les fichiers de ce dossier ne peuvent pas être "
                          "mis à la corbeille.\r\n\r\n") +
           FileSystem::displayName(Folder) + QStringLiteral("\r\n\r\nAucun fichier n'a été copié.");
}

QString TrashRefusedText(const QString& Path, const QString& Reason) {
    return RecycleBin::refusalText(Path, Reason) +
           QStringLiteral("\r\n\r\nLa corbeille ne prend plus aucun fichier : le rangement "
                          "s'arrête et les fichiers restent en place.");
}

QString StrandedInTrashText(const QString& Path, const QString& Reason) {
    return QStringLiteral("\"%1\" a été modifié par un autre programme pendant sa mise à la "
                          "corbeille et n'a pas pu être remis à sa place : il est resté dans la "
                          "corbeille, d'où vous pouvez le restaurer, et sa copie rangée ne tient "
                          "pas compte de cette modification.\r\n\r\n%2")
        .arg(FileSystem::displayName(Path), Reason);
}

QString CopyFailedText(const QString& Name, const QString& TargetFolder) {
    return QStringLiteral("#740: Echec copie\r\n\r\n") + FileSystem::displayName(Name) +
           QStringLiteral("\r\n\r\nDans \r\n\r\n") + FileSystem::displayName(TargetFolder);
}

QString RunningCountText(int Sorted, int Ignored) {
    return QStringLiteral("%1 fichiers rangés, %2 fichiers ignorés").arg(Sorted).arg(Ignored);
}

QString SummaryText(int Sorted, int Ignored) {
    return QStringLiteral("%1 fichiers rangés %2 fichiers ignorés").arg(Sorted).arg(Ignored);
}

QString RemainingText(int Remaining) {
    return QStringLiteral("%1 fichiers restants").arg(Remaining);
}

QString TargetPanelText(const QString& SubPath) {
    return QStringLiteral("=> Dossier = ") + FileSystem::displayName(SubPath) + QLatin1Char('/');
}

QString FolderRunningCountText(int Moved, int Ignored) {
    return QStringLiteral("%1 dossiers rangés, %2 dossiers ignorés").arg(Moved).arg(Ignored);
}

QStringList SummaryNames(const QStringList& Names) {
    constexpr int listed = 15;
    if (Names.size() <= listed)
        return Names;
    // Sixteen names give the first fifteen followed by "...", sixteen entries in all; fifteen or
    // fewer come back unchanged.
    return Names.mid(0, listed) << QStringLiteral("...");
}

QString FolderSummaryText(int Moved, const QStringList& MovedNames, int Ignored,
                          const QStringList& IgnoredNames) {
    const QString lineEnd = QStringLiteral("\r\n");
    const auto lines = [&lineEnd](const QStringList& names) {
        QString text;
        for (const QString& name : names)
            text += FileSystem::displayName(name) + lineEnd;
        return text;
    };
    // Names are appended after the arg calls rather than passed through them, so a "%1" in a name
    // is never replaced; each name ends its own line and each list is followed by two line ends.
    return QStringLiteral("%1 dossiers rangés").arg(Moved) + lineEnd + lineEnd + lines(MovedNames) +
           lineEnd + lineEnd + QStringLiteral("%1 dossiers ignorés").arg(Ignored) + lineEnd +
           lineEnd + lines(IgnoredNames);
}

const QString MovedNamesFailedText =
    QStringLiteral("UNIT1 : 1010 : RangerDossiers : List_Range\r\n");
// Two blanks before "List_Ignore", as the program has always shown it.
const QString IgnoredNamesFailedText =
    QStringLiteral("UNIT1 : 1021 : RangerDossiers :  List_Ignore\r\n");

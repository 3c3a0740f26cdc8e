#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

// The rules of the two sorts that need no window: where an item goes, the
// words and texts the sort shows, and the cells of the sort logs. The window
// reads its boxes, its folder and the clock, and hands the values in here.
//
// Paths use "/"; no sub-path or target folder made here ends with one.

// The four criteria boxes, each true when ticked.
struct SortCriteria {
    bool letter = false; // "1ère Lettre"
    bool year = false;   // "Année"
    bool month = false;  // "Mois"
    bool day = false;    // "Jour"
};

// Where one item goes: nowhere when it is undated (it is passed over without
// a word), no target when the ticked boxes name no place (the sort warns and
// ends), or a sub-path below the working folder.
struct SortTarget {
    enum Kind { Undated, NoTarget, SubPath };
    Kind kind = NoTarget;
    QString subPath; // the letter, or the date parts joined by "/"

    friend bool operator==(const SortTarget&, const SortTarget&) = default;
};

// The target rule of both sorts, for an item named Name last written on Date
// (an invalid date, or a year before 1900, is undated). "1ère Lettre" wins
// over the date boxes and gives the name's first character as it is written;
// the date boxes give the year, the month or the day (two digits each) in the
// forms year, month, day, year/month, month/day and year/month/day; year and
// day without month, and no box at all, give no target.
SortTarget TargetOf(const SortCriteria& Criteria, const QString& Name, const QDate& Date);

// The folder that SubPath names below WorkingFolder: the file sort's target
// folder, and the folder sort's target as it is.
QString TargetFolderOf(const QString& WorkingFolder, const QString& SubPath);

// The words that name the criteria in the sort's question: "ALPHA" when
// "1ère Lettre" is ticked, else "ANNEE ", "MOIS " and "JOUR" joined in that
// order; empty when nothing is ticked.
QString CriteriaWords(const SortCriteria& Criteria);

// A file the file sort leaves alone: its full path holds the program file's
// base name, in any letter case (the program's own files among them).
bool IsProgramFile(const QString& FullPath, const QString& ProgramName);

// A sub-folder the folder sort leaves alone: a name of one character, as the
// letter rule takes it, or of digits and dots only. These are the names the
// sorts give the folders they make in the working folder (a letter, a year, a
// month, a day), which are never sorted themselves.
bool IsIgnoredFolderName(const QString& Name);

// --- Texts -------------------------------------------------------------------
// Names and paths in them are shown in their display form (see
// FileSystem::displayName).

extern const QString RunningCaption;  // "STOP!"
extern const QString IdleCaption;     // "Ranger tout!"
extern const QString WaitText;        // "Patientez ..."
extern const QString NoCriteriaText;  // the refusal when nothing is ticked
extern const QString NoTargetWarning; // the warning when the boxes name no place
extern const QString StopText;        // "Interruption utilisateur"
extern const QString AutoCloseNote;   // "Fermeture automatique activée"

// The preview of "1ère Lettre".
QString LetterPreview();
// The preview of the date boxes for the moment Now, such as "2024/03/" for
// year and month; empty when no date box is ticked.
QString DatePreview(const SortCriteria& Criteria, const QDateTime& Now);

// The confirmation asked before a sort of Count items of the kind Kind
// ("Fichiers" or "Dossiers") in Folder, ending with the auto-close note.
QString SortQuestion(const QString& Words, const QString& Kind, int Count, const QString& Folder,
                     const QString& Note);

// The box of a file sort that copies nothing, as no trash takes the files of
// Folder.
QString NoTrashText(const QString& Folder);

// The box of a file sort that the trash refuses for a reason of its own when
// it is handed the file Path (Reason: the system's words): it takes no file
// now, so the sort ends there.
QString TrashRefusedText(const QString& Path, const QString& Reason);

// The box for a file that another program wrote while it went to the trash
// and that could not be put back in its place, for Reason.
QString StrandedInTrashText(const QString& Path, const QString& Reason);

// The box of a failed copy of the file Name into TargetFolder.
QString CopyFailedText(const QString& Name, const QString& TargetFolder);

// The running counts, the final summary, and what a stop leaves.
QString RunningCountText(int Sorted, int Ignored);
QString SummaryText(int Sorted, int Ignored);
QString RemainingText(int Remaining);

// The second status panel: the last file's sub-path.
QString TargetPanelText(const QString& SubPath);

// The folder sort's running counts.
QString FolderRunningCountText(int Moved, int Ignored);
// The names a summary lists: the first 15, then "..." when there are more.
QStringList SummaryNames(const QStringList& Names);
// The folder sort's summary: each count with the names listed under it, one
// per line, exactly as they are (a "%" in a name stays a "%").
QString FolderSummaryText(int Moved, const QStringList& MovedNames, int Ignored,
                          const QStringList& IgnoredNames);
// What a summary that could not be made or shown is told with, before the
// exception's message: the moved names' step, then the ignored names' step.
extern const QString MovedNamesFailedText;
extern const QString IgnoredNamesFailedText;

/*
 * Tests the pure sort rules. TargetOf picks the sub-folder a file goes to from the ticked
 * criteria, its name and its date. The other helpers join that sub-path to the working folder,
 * spell the criteria as words, spot the program's own files and the folders a sort would have
 * made, and build the French texts shown to the user. The anonymous helpers turn a string of
 * letters into SortCriteria and expected targets, so each table row fits on one line.
 */
#include "SortRules.h"

#include "FileSystem.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Each letter present ticks one box, in the field order letter, year, month, day; "LYMD" ticks all
// four and "" ticks none.
SortCriteria criteria(const char* ticked) {
    const QString t = QString::fromLatin1(ticked);
    return {t.contains('L'), t.contains('Y'), t.contains('M'), t.contains('D')};
}

// Builds an expected SubPath target. The Undated and NoTarget values below carry an empty path, so
// the subPath check also asserts that it is empty.
SortTarget to(const char* subPath) {
    return {SortTarget::SubPath, QString::fromUtf8(subPath)};
}

const SortTarget undated{SortTarget::Undated, {}};
const SortTarget noTarget{SortTarget::NoTarget, {}};

} // namespace

// The rows trace these rules. A ticked letter box wins over the date boxes and takes the name's
// first whole character, an emoji or an accented letter included. An empty name falls back to the
// date. Year, month and day are joined by slashes, with month and day zero-padded. Year with day
// but no month, or nothing ticked, gives NoTarget. An invalid date or one before 1900-01-01 gives
// Undated, even when only the letter is ticked.
TEST(SortRules, TargetOfEveryCriterion) {
    struct Case {
        const char* ticked; // L letter, Y year, M month, D day
        const char* name;
        QDate date;
        SortTarget expected;
    };
    const QDate march5(2024, 3, 5);
    const Case cases[] = {
        {"L", "été.jpg", march5, to("é")},
        {"LYMD", "été.jpg", march5, to("é")},
        {"LD", "abc.txt", march5, to("a")},
        {"L", "Abc.txt", march5, to("A")},
        {"L", ".profile", march5, to(".")},
        {"L", "😀.jpg", march5, to("😀")},
        {"LY", "", march5, to("2024")},
        {"Y", "été.jpg", march5, to("2024")},
        {"M", "été.jpg", march5, to("03")},
        {"D", "été.jpg", march5, to("05")},
        {"YM", "été.jpg", march5, to("2024/03")},
        {"MD", "été.jpg", march5, to("03/05")},
        {"YMD", "été.jpg", march5, to("2024/03/05")},
        {"YMD", "a", QDate(2024, 1, 9), to("2024/01/09")},
        {"YMD", "a", QDate(12024, 12, 31), to("12024/12/31")},
        {"Y", "a", QDate(1900, 1, 1), to("1900")},
        {"YD", "été.jpg", march5, noTarget},
        {"", "été.jpg", march5, noTarget},
        {"L", "a", QDate(1899, 12, 31), undated},
        {"Y", "a", QDate(1899, 12, 30), undated},
        {"YD", "a", QDate(1850, 6, 1), undated},
        {"L", "a", QDate(), undated},
    };
    // Kind and sub-path are compared separately, so a failure shows which part went wrong along
    // with the row's criteria and name.
    for (const Case& c : cases) {
        const SortTarget got = TargetOf(criteria(c.ticked), QString::fromUtf8(c.name), c.date);
        EXPECT_EQ(got.kind, c.expected.kind) << c.ticked << " " << c.name;
        EXPECT_EQ(got.subPath, c.expected.subPath) << c.ticked << " " << c.name;
    }
}

// Joins with exactly one slash: a trailing slash on the folder is not doubled, the root gives
// "/a", and "." is appended as it is, not resolved.
TEST(SortRules, TargetFolderIsTheWorkingFolderAndTheSubPath) {
    EXPECT_EQ(TargetFolderOf("/srv/Photos", "2024/03"), "/srv/Photos/2024/03");
    EXPECT_EQ(TargetFolderOf("/srv/Photos/", "2024/03"), "/srv/Photos/2024/03");
    EXPECT_EQ(TargetFolderOf("/", "a"), "/a");
    EXPECT_EQ(TargetFolderOf("/srv/Photos", "."), "/srv/Photos/.") << "the folder itself";
}

// The letter alone gives ALPHA whatever date boxes are ticked. The date words are concatenated in
// order, with the year and month words carrying their own trailing space, so "YM" ends in a space
// and "YD" has exactly one space inside.
TEST(SortRules, CriteriaWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"L", "ALPHA"},
        {"LYMD", "ALPHA"},
        {"Y", "ANNEE "},
        {"M", "MOIS "},
        {"D", "JOUR"},
        {"YM", "ANNEE MOIS "},
        {"YD", "ANNEE JOUR"},
        {"MD", "MOIS JOUR"},
        {"YMD", "ANNEE MOIS JOUR"},
        {"", ""},
    };
    for (const auto& [ticked, words] : cases)
        EXPECT_EQ(CriteriaWords(criteria(ticked)), QString::fromLatin1(words)) << ticked;
}

// The program name is matched without case anywhere in the full path, folder names included. A
// file whose name holds only a prefix of the program name does not count.
TEST(SortRules, ProgramFilesAreThoseWhosePathHoldsTheProgramName) {
    EXPECT_TRUE(IsProgramFile("/srv/w/SortivaneParDate.INI", "SORTIVANEPARDATE"));
    EXPECT_TRUE(IsProgramFile("/srv/w/sortivanepardate", "SORTIVANEPARDATE"));
    EXPECT_TRUE(IsProgramFile("/home/x/Mes sortivanePardate/a.txt", "SORTIVANEPARDATE"))
        << "the folder counts too";
    EXPECT_FALSE(IsProgramFile("/srv/w/sortivane.txt", "SORTIVANEPARDATE"));
}

// A folder is ignored when its name is a single character, or is made only of digits and dots, the
// shapes a letter or date target produces. Letters mixed with digits, dashes, a leading space, two
// letters, an emoji followed by a letter, or an empty name are all sorted.
TEST(SortRules, FoldersNamedLikeTheSortsOwnTargetsAreIgnored) {
    const std::pair<const char*, bool> cases[] = {
        {"x", true},      {"7", true},    {"123", true}, {"12.5", true}, {"1.2.3", true},
        {"...", true},    {"é", true},    {"😀", true},   {"ab", false},  {"12a", false},
        {"12-03", false}, {" 12", false}, {"😀a", false}, {"", false},
    };
    for (const auto& [name, ignored] : cases)
        EXPECT_EQ(IsIgnoredFolderName(QString::fromUtf8(name)), ignored) << name;
    EXPECT_TRUE(IsIgnoredFolderName(FileSystem::decode("\x82")))
        << "a stray byte is its own letter";
}

// SummaryNames passes up to 15 names through; from 16 on it keeps the first 15 and adds "..." as a
// sixteenth line.
TEST(SortRules, FolderSummaryListsAtMost15NamesOfEachKind) {
    QStringList fifteen;
    for (int i = 1; i <= 15; ++i)
        fifteen << QStringLiteral("d%1").arg(i);
    EXPECT_EQ(SummaryNames(fifteen), fifteen);
    EXPECT_EQ(SummaryNames(fifteen + QStringList{"d16"}), fifteen + QStringList{"..."});
    EXPECT_EQ(SummaryNames({}), QStringList{});

    // With zero counts and no names the layout still keeps its CRLF blank lines around the empty
    // lists.
    EXPECT_EQ(FolderSummaryText(0, {}, 0, {}),
              "0 dossiers rangés\r\n\r\n\r\n\r\n0 dossiers ignorés\r\n\r\n");
    // Names are inserted as given, so "%" and "%d" come out unchanged, and a name with undecodable
    // bytes shows U+FFFD in their place.
    EXPECT_EQ(FolderSummaryText(16, {"c 100%", "%d", "..."}, 1, {FileSystem::decode("caf\x82")}),
              "16 dossiers rangés\r\n\r\nc 100%\r\n%d\r\n...\r\n\r\n\r\n1 dossiers "
              "ignorés\r\n\r\ncaf\uFFFD\r\n");
    EXPECT_EQ(FolderRunningCountText(3, 1), "3 dossiers rangés, 1 dossiers ignorés");
}

// Every text uses CRLF line breaks. SortQuestion uppercases the kind in its title and inserts the
// criteria words and the folder as they are: the "%1" and "%" in the folder survive, and an empty
// note leaves the text ending on a blank line.
TEST(SortRules, Texts) {
    EXPECT_EQ(SortQuestion("ANNEE MOIS ", "Fichiers", 12, "/srv/Photos", ""),
              "RANGEMENT des FICHIERS\r\n\r\nVoulez-vous ranger par ANNEE MOIS \r\n\r\n les 12 "
              "\"Fichiers\" présents dans le dossier /srv/Photos\r\n\r\n");
    EXPECT_EQ(SortQuestion("ALPHA", "Dossiers", 0, "/srv/%1 100%", AutoCloseNote),
              "RANGEMENT des DOSSIERS\r\n\r\nVoulez-vous ranger par ALPHA\r\n\r\n les 0 "
              "\"Dossiers\" présents dans le dossier /srv/%1 100%\r\n\r\nFermeture automatique "
              "activée");
    EXPECT_EQ(CopyFailedText("a.txt", "/srv/w/2024"),
              "#740: Echec copie\r\n\r\na.txt\r\n\r\nDans \r\n\r\n/srv/w/2024");
    EXPECT_EQ(RunningCountText(3, 1), "3 fichiers rangés, 1 fichiers ignorés");
    EXPECT_EQ(SummaryText(0, 5), "0 fichiers rangés 5 fichiers ignorés");
    EXPECT_EQ(RemainingText(9), "9 fichiers restants");
    EXPECT_EQ(TargetPanelText("2024/03"), "=> Dossier = 2024/03/");
    EXPECT_EQ(LetterPreview(), "A/...");
    EXPECT_EQ(NoTargetWarning, "Vous avez défini des critères de rangements qui ne semblent pas "
                               "avoir été prévus par le  programme");
}

// Only the date boxes and the given moment's date count, so "L" alone previews nothing. A preview
// ending in year or month keeps a trailing slash, and "YD" previews "2024/05" although TargetOf
// gives no target for that choice.
TEST(SortRules, DatePreviewReadsOnlyTheDateBoxes) {
    const QDateTime now(QDate(2024, 3, 5), QTime(23, 59));
    const std::pair<const char*, const char*> cases[] = {
        {"YMD", "2024/03/05"}, {"YM", "2024/03/"}, {"MD", "03/05"}, {"D", "05"},
        {"Y", "2024/"},        {"YD", "2024/05"},  {"", ""},        {"L", ""},
    };
    for (const auto& [ticked, preview] : cases)
        EXPECT_EQ(DatePreview(criteria(ticked), now), QString::fromLatin1(preview)) << ticked;
}

// The letter target encodes back to exactly the name's first byte, so the folder made on disk
// keeps the original bytes, while every text shown to the user carries U+FFFD where each
// undecodable byte was.
TEST(SortRules, NamesThatAreNotUtf8KeepTheirBytesAndShowInDisplayForm) {
    const QString name = FileSystem::decode("\x82t\xE9.jpg");
    const SortTarget letter = TargetOf(criteria("L"), name, QDate(2024, 3, 5));
    EXPECT_EQ(FileSystem::encode(letter.subPath), QByteArray("\x82"));
    EXPECT_EQ(TargetPanelText(letter.subPath), "=> Dossier = \uFFFD/");
    EXPECT_EQ(CopyFailedText(name, "/srv/" + letter.subPath),
              "#740: Echec copie\r\n\r\n\uFFFDt\uFFFD.jpg\r\n\r\nDans \r\n\r\n/srv/\uFFFD");
    EXPECT_EQ(SortQuestion("ALPHA", "Fichiers", 1, "/srv/" + name, ""),
              "RANGEMENT des FICHIERS\r\n\r\nVoulez-vous ranger par ALPHA\r\n\r\n les 1 "
              "\"Fichiers\" présents dans le dossier /srv/\uFFFDt\uFFFD.jpg\r\n\r\n");
}

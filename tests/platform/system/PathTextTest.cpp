/*
 * Checks how PathText cuts a path into last element, folder part, name without extension and
 * extension. It also checks trailing-slash handling and the name order of nameLess and sortNames
 * under the default QLocale. Each table row goes through all four cutters, and the two extension
 * parts must always join back into the input. Locale rows switch the default locale through
 * DefaultLocale, which puts the previous one back when the row ends.
 */
#include "PathText.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

TEST(PathText, CutsPathsAndNames) {
    struct Case {
        const char* text;
        const char* lastElement;
        const char* folderPart;
        const char* withoutExtension;
        const char* extension;
    };
    // The extension starts at the last dot of the last element: "notes." gives "notes" and ".",
    // ".." gives "." and ".", while a bare ".profile" has none.
    const Case cases[] = {
        {"a.tar.gz", "a.tar.gz", "", "a.tar", ".gz"},
        {"Photos 2021.old", "Photos 2021.old", "", "Photos 2021", ".old"},
        {".profile", ".profile", "", ".profile", ""},
        {"notes", "notes", "", "notes", ""},
        {"notes.", "notes.", "", "notes", "."},
        {"..", "..", "", ".", "."},
        {"été.jpg", "été.jpg", "", "été", ".jpg"},
        {"/srv/photos/IMG_0001.JPG", "IMG_0001.JPG", "/srv/photos/", "/srv/photos/IMG_0001",
         ".JPG"},
        // Only the last element holds an extension; a dot-first name in a path
        // is cut like the rest of the path, not like a bare name.
        {"/srv/bin.d/prog", "prog", "/srv/bin.d/", "/srv/bin.d/prog", ""},
        {"/home/x/.prog", ".prog", "/home/x/", "/home/x/", ".prog"},
        {"/srv/photos/", "", "/srv/photos/", "/srv/photos/", ""},
        {"/", "", "/", "/", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(PathText::lastElement(text), QString::fromUtf8(c.lastElement)) << c.text;
        EXPECT_EQ(PathText::folderPart(text), QString::fromUtf8(c.folderPart)) << c.text;
        EXPECT_EQ(PathText::withoutExtension(text), QString::fromUtf8(c.withoutExtension))
            << c.text;
        EXPECT_EQ(PathText::extension(text), QString::fromUtf8(c.extension)) << c.text;
        // For example, "a.tar.gz" is "a.tar" plus ".gz"; nothing is lost or doubled at the cut.
        EXPECT_EQ(PathText::withoutExtension(text) + PathText::extension(text), text) << c.text;
    }
}

TEST(PathText, TrailingSlashes) {
    EXPECT_EQ(PathText::withTrailingSlash("/srv/photos"), "/srv/photos/");
    EXPECT_EQ(PathText::withTrailingSlash("/srv/photos/"), "/srv/photos/");
    EXPECT_EQ(PathText::withTrailingSlash("/"), "/");
    // Every trailing slash goes, but the root stays "/", even when written "//".
    EXPECT_EQ(PathText::withoutTrailingSlash("/srv/photos//"), "/srv/photos");
    EXPECT_EQ(PathText::withoutTrailingSlash("/srv/photos"), "/srv/photos");
    EXPECT_EQ(PathText::withoutTrailingSlash("/"), "/");
    EXPECT_EQ(PathText::withoutTrailingSlash("//"), "/");
}

namespace {

// Makes `locale` the default one for the test's span.
class DefaultLocale {
public:
    // previous_ is built before the body runs, so it holds the default locale in force before
    // setDefault; the destructor restores it.
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(previous_); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    QLocale previous_;
};

// std::sort needs nameLess to be a strict weak order, hence the check below that "a" is not less
// than itself.
QStringList sortedNames(QStringList names) {
    std::sort(names.begin(), names.end(), PathText::nameLess);
    return names;
}

// sortNames sorts in place, and each case must give the same order as nameLess.
QStringList sortedTogether(QStringList names) {
    PathText::sortNames(names);
    return names;
}

} // namespace

TEST(PathText, NamesFollowTheDefaultLocalesDictionaryOrder) {
    struct Case {
        QLocale::Language language;
        QLocale::Territory territory;
        QStringList names;
        QStringList ordered;
    };
    // In French the replacement character U+FFFD sorts after "é". Accented capitals sort among
    // their base letters rather than after "z".
    const Case cases[] = {
        {QLocale::French,
         QLocale::France,
         {"zèbre.gif", "été", "Élodie.png", "caf\uFFFD.txt", "café.txt", "Ça va.doc", "apple.txt"},
         {"apple.txt", "Ça va.doc", "café.txt", "caf\uFFFD.txt", "Élodie.png", "été", "zèbre.gif"}},
        {QLocale::French,
         QLocale::France,
         {"Eté", "ete", "Été", "été", "ETE"},
         {"ETE", "ete", "Eté", "Été", "été"}},
        // Swedish puts "ö" after "z": the order is the locale's, not a fixed one.
        {QLocale::Swedish,
         QLocale::Sweden,
         {"öl.txt", "zebra.txt", "ol.txt"},
         {"ol.txt", "zebra.txt", "öl.txt"}},
        {QLocale::French,
         QLocale::France,
         {"öl.txt", "zebra.txt", "ol.txt"},
         {"ol.txt", "öl.txt", "zebra.txt"}},
        // A machine set to no language still gets a dictionary order.
        {QLocale::C,
         QLocale::AnyTerritory,
         {"zèbre.gif", "été", "Élodie.png", "Ça va.doc", "apple.txt"},
         {"apple.txt", "Ça va.doc", "Élodie.png", "été", "zèbre.gif"}},
    };
    // The locale is restored at the end of each row, before the next one is set.
    for (const Case& c : cases) {
        const DefaultLocale locale(QLocale(c.language, c.territory));
        EXPECT_EQ(sortedNames(c.names), c.ordered) << QLocale().name().toStdString();
        EXPECT_EQ(sortedTogether(c.names), c.ordered) << QLocale().name().toStdString();
    }
}

// std::sort is not stable, so names such as "A.txt" and "a.txt" come out in one order only because
// nameLess puts the capital first.
TEST(PathText, NamesAreOrderedLetterCaseAsideAndStably) {
    const QStringList names{"b.txt", "Photos", "a.txt", "photos", "B.txt", "A.txt"};
    const QStringList ordered{"A.txt", "a.txt", "B.txt", "b.txt", "Photos", "photos"};
    EXPECT_EQ(sortedNames(names), ordered);
    EXPECT_EQ(sortedTogether(names), ordered);
    EXPECT_EQ(sortedTogether({}), QStringList());
    EXPECT_FALSE(PathText::nameLess("a", "a"));
}

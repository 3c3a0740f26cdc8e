#include "PathText.h"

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
        EXPECT_EQ(PathText::withoutExtension(text) + PathText::extension(text), text) << c.text;
    }
}

TEST(PathText, TrailingSlashes) {
    EXPECT_EQ(PathText::withTrailingSlash("/srv/photos"), "/srv/photos/");
    EXPECT_EQ(PathText::withTrailingSlash("/srv/photos/"), "/srv/photos/");
    EXPECT_EQ(PathText::withTrailingSlash("/"), "/");
    EXPECT_EQ(PathText::withoutTrailingSlash("/srv/photos//"), "/srv/photos");
    EXPECT_EQ(PathText::withoutTrailingSlash("/srv/photos"), "/srv/photos");
    EXPECT_EQ(PathText::withoutTrailingSlash("/"), "/");
    EXPECT_EQ(PathText::withoutTrailingSlash("//"), "/");
}

TEST(PathText, NamesAreOrderedLetterCaseAsideAndStably) {
    QStringList names{"b.txt", "Photos", "a.txt", "photos", "B.txt", "A.txt"};
    std::sort(names.begin(), names.end(), PathText::nameLess);
    EXPECT_EQ(names, QStringList({"A.txt", "a.txt", "B.txt", "b.txt", "Photos", "photos"}));
    EXPECT_FALSE(PathText::nameLess("a", "a"));
}

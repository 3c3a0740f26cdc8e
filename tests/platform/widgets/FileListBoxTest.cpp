/*
 * Checks that FileListBox lists a folder's visible files, links to files included, sorted without
 * regard to case. It keeps its rows until reread or setDirectory is called, sizes rows for their
 * text and a 16-pixel icon, and takes each file type's icon from the theme. The fixture fills a
 * temporary folder before each test, and each test builds its own box and reads it through count,
 * fileName, filePath and item.
 */
#include "FileListBox.h"
#include "DesktopDefaults.h"
#include "ListRows.h"
#include "QtPrinters.h"

#include "FileSystem.h"
#include "TreeFixture.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// ASSERT_TRUE here ends only this helper, not the calling test, so the path is printed to show
// which file could not be created.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

QStringList storedNames(const FileListBox& list) {
    QStringList names;
    for (int row = 0; row < list.count(); ++row)
        names.append(list.fileName(row));
    return names;
}

// Eight files that differ in case and extension sit beside a hidden file, a hidden folder, a plain
// folder, and links to one file and to that folder, giving each listing rule a known entry to act
// on.
class FileListBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        for (const char* name : {"b.txt", "A.txt", "c.TXT", "Photo.jpg", "photo.JPG", "noext",
                                 ".hidden", "rapport final.pdf"})
            touch(root + "/" + name);
        QDir(root).mkdir("Sub");
        QDir(root).mkdir(".git");
        QFile::link(root + "/b.txt", root + "/lnkfile");
        QFile::link(root + "/Sub", root + "/lnkdir");
    }
    tree::TempDir tmp;
    QString root;
};

} // namespace

TEST_F(FileListBoxTest, ListsVisibleFilesOnlySortedIgnoringCase) {
    FileListBox list;
    list.setDirectory(root);
    // Hidden entries, Sub and lnkdir are absent while lnkfile is kept. A.txt before b.txt shows
    // case is ignored, and Photo.jpg before photo.JPG is the order expected for names equal but
    // for case.
    const QStringList expected{"A.txt", "b.txt",     "c.TXT",     "lnkfile",
                               "noext", "Photo.jpg", "photo.JPG", "rapport final.pdf"};
    EXPECT_EQ(storedNames(list), expected);
    for (int row = 0; row < list.count(); ++row)
        EXPECT_EQ(list.item(row)->text(), list.fileName(row)) << row;
    EXPECT_EQ(list.filePath(0), root + "/A.txt");
    // One row past the end gives an empty name rather than a failure.
    EXPECT_EQ(list.fileName(list.count()), QString());
}

TEST_F(FileListBoxTest, RereadFollowsTheDiskOnlyWhenAsked) {
    FileListBox list;
    list.setDirectory(root + "/");
    EXPECT_EQ(list.directory(), root);
    const int before = list.count();

    touch(root + "/aa-new.txt");
    ASSERT_TRUE(QFile::remove(root + "/noext"));
    // Disk changes go unseen until asked for, so the rows are still those first read.
    EXPECT_EQ(list.count(), before);
    EXPECT_TRUE(storedNames(list).contains("noext"));

    list.reread();
    // One file added and one removed keep the count the same while reread swaps the names.
    EXPECT_EQ(list.count(), before);
    EXPECT_TRUE(storedNames(list).contains("aa-new.txt"));
    EXPECT_FALSE(storedNames(list).contains("noext"));

    touch(root + "/zz.txt");
    list.setDirectory(root);
    // zz.txt sorts last, so finding it there proves the same folder was read again.
    EXPECT_EQ(storedNames(list).last(), "zz.txt") << "setting the same folder reads it anew";
}

TEST_F(FileListBoxTest, StartsOnTheCurrentFolderAndKeepsItsFolderOnEmptyPath) {
    // The box starts on the process's current folder, so that folder is switched to root only
    // while the box is built, then put back.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));
    FileListBox list;
    QDir::setCurrent(previous);
    EXPECT_EQ(list.directory(), root);
    EXPECT_EQ(list.count(), 8);

    // An empty path keeps the current folder and its rows, while a missing folder further down
    // empties the list.
    list.setDirectory(QString());
    EXPECT_EQ(list.directory(), root);
    EXPECT_EQ(list.count(), 8);

    list.setDirectory(root + "/missing");
    EXPECT_EQ(list.count(), 0);
}

TEST_F(FileListBoxTest, RowsHoldTheirTextAndIconWhateverTheFont) {
    FileListBox list;
    list.setDirectory(root);
    EXPECT_EQ(list.iconSize(), QSize(16, 16));
    EXPECT_TRUE(rowsHoldTheirTextAndIcon(list));
    // rowHeight must equal the height the view really gives a row.
    EXPECT_EQ(list.rowHeight(), list.visualItemRect(list.item(0)).height());

    EXPECT_TRUE(rowsHoldTheirTextAndIconInALargeFont(list));
    EXPECT_GE(list.rowHeight(), QFontMetrics(list.font()).lineSpacing());
}

TEST_F(FileListBoxTest, EachTypeOfFileHasItsOwnPictureFromTheIconTheme) {
    // Without the fallback theme in any search path the icons could not be told apart, so the test
    // is skipped.
    bool themeInstalled = false;
    for (const QString& folder : QIcon::themeSearchPaths())
        themeInstalled =
            themeInstalled ||
            QFile::exists(folder + "/" + DesktopDefaults::fallbackIconTheme() + "/index.theme");
    if (!themeInstalled)
        GTEST_SKIP() << "no icon theme installed";

    FileListBox list;
    list.setDirectory(root);
    // Finds a row by its stored name. Only fixture names are passed, so indexOf never gives -1
    // here.
    const auto iconOf = [&list](const QString& name) {
        return list.item(int(storedNames(list).indexOf(name)))->icon();
    };
    // Icons are compared as 16-pixel images, since different QIcon objects may draw alike.
    const auto picture = [](const QIcon& icon) {
        return icon.pixmap(16, 16).toImage();
    };
    const QIcon photo = iconOf("Photo.jpg");
    const QIcon report = iconOf("rapport final.pdf");
    const QIcon text = iconOf("A.txt");
    for (const QIcon& icon : {photo, report, text})
        ASSERT_FALSE(icon.isNull());
    EXPECT_NE(picture(photo), picture(report));
    EXPECT_NE(picture(photo), picture(text));
    EXPECT_NE(picture(report), picture(text));
    // A shared cache key means both JPEG rows got one icon object, whatever the case of the
    // extension.
    EXPECT_EQ(iconOf("photo.JPG").cacheKey(), photo.cacheKey()) << "one look-up per type";
}

// The four raw names form two pairs that are shown alike. Each file holds its own raw name, so
// reading a file tells which entry a row reached.
TEST(FileListBoxNames, LookAlikeNamesAreTwoRowsShownAlikeThatKeepTheirOwnNames) {
    tree::TempDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray root = FileSystem::encode(tmp.path());
    const QList<QByteArray> names = {"caf\x82.txt", "caf\xEF\xBF\xBD.txt", "bad\xFF\xFE.txt",
                                     "bad\xEF\xBF\xBD\xEF\xBF\xBD.txt"};
    for (const QByteArray& name : names)
        tree::writeFile(root + '/' + name, name);

    FileListBox list;
    list.setDirectory(tmp.path());
    ASSERT_EQ(list.count(), names.size());
    QList<QByteArray> listed;
    for (int row = 0; row < list.count(); ++row) {
        // Turned back into bytes, each row's path must be the root plus that row's own raw name.
        const QByteArray path = FileSystem::encode(list.filePath(row));
        listed << FileSystem::encode(list.fileName(row));
        EXPECT_EQ(path, root + '/' + listed.last());
        EXPECT_EQ(tree::readAll(path), listed.last()) << "the row leads to its own file";
        EXPECT_EQ(list.item(row)->text(), FileSystem::displayName(list.fileName(row)));
    }
    // Both lists are sorted, so only the set of names is compared, not the order the box gives
    // them.
    std::sort(listed.begin(), listed.end());
    QList<QByteArray> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    QStringList shown;
    for (int row = 0; row < list.count(); ++row)
        shown << list.item(row)->text();
    // Each pair shows one text twice, so the shown text alone cannot identify a file.
    EXPECT_EQ(shown.count(u"caf\uFFFD.txt"_s), 2);
    EXPECT_EQ(shown.count(u"bad\uFFFD\uFFFD.txt"_s), 2);
}

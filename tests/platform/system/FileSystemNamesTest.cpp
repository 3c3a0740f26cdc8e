// The mapping between a name's bytes on disk and the text the program carries.
#include "FileSystem.h"

#include "TreeFixture.h"

#include <QByteArrayView>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The text of a stray byte, as decode() carries it.
QChar stray(uchar byte) {
    // A stray byte b is carried as the UTF-16 unit 0xDC00 + b, so 0x82 becomes U+DC82, a lone low
    // surrogate.
    return QChar(char16_t(0xDC00 + byte));
}

// Joins pieces so that a case can mix literal text with stray units.
QString text(std::initializer_list<QString> parts) {
    QString joined;
    for (const QString& part : parts)
        joined += part;
    return joined;
}

// Returns true when any surrogate is not part of a high-low pair; a valid pair is skipped in one
// step.
bool holdsLoneSurrogate(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (s[i].isSurrogate())
            return true;
    }
    return false;
}

} // namespace

TEST(FileSystemNames, EachStrayByteIsCarriedAsItsOwnCodeAndWrittenBackExactly) {
    struct Case {
        const char* label;
        QByteArray bytes;
        QString decoded;
    };
    // Every invalid sequence is carried byte by byte: overlong forms, encoded surrogates, values
    // past the highest code point and cut sequences give one stray unit per byte. Valid UTF-8,
    // including a real U+FFFD, decodes as text. encode must then give back exactly the original
    // bytes.
    const Case cases[] = {
        {"ascii", "plain.txt", u"plain.txt"_s},
        {"two-byte letter", "caf\xC3\xA9.txt", u"café.txt"_s},
        {"four-byte emoji", "\xF0\x9F\x98\x80", u"\U0001F600"_s},
        {"a real U+FFFD stays one", "caf\xEF\xBF\xBD", u"caf\uFFFD"_s},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"_s},
        {"last code before the surrogates", "\xED\x9F\xBF", u"\uD7FF"_s},
        {"old code page", "caf\x82.txt", text({"caf", stray(0x82), ".txt"})},
        {"two stray bytes", "bad\xFF\xFE.txt", text({"bad", stray(0xFF), stray(0xFE), ".txt"})},
        {"latin-1 after valid UTF-8", "a\xC3\xA9\xE9z", text({u"aé"_s, stray(0xE9), "z"})},
        {"overlong slash", "\xC0\xAF", text({stray(0xC0), stray(0xAF)})},
        {"overlong three bytes", "\xE0\x80\xAF", text({stray(0xE0), stray(0x80), stray(0xAF)})},
        {"overlong four bytes", "\xF0\x80\x80\xAF",
         text({stray(0xF0), stray(0x80), stray(0x80), stray(0xAF)})},
        {"C1 lead", "\xC1\xBF", text({stray(0xC1), stray(0xBF)})},
        {"encoded high surrogate", "\xED\xA0\x80", text({stray(0xED), stray(0xA0), stray(0x80)})},
        {"encoded low surrogate", "\xED\xBF\xBF", text({stray(0xED), stray(0xBF), stray(0xBF)})},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80",
         text({stray(0xF4), stray(0x90), stray(0x80), stray(0x80)})},
        {"F5 lead", "\xF5\x80\x80\x80", text({stray(0xF5), stray(0x80), stray(0x80), stray(0x80)})},
        {"FF and FE", "\xFF\xFE", text({stray(0xFF), stray(0xFE)})},
        {"cut before a letter",
         "\xE2\x82"
         "A",
         text({stray(0xE2), stray(0x82), "A"})},
        {"cut at the end", "x\xF0\x9F\x98", text({"x", stray(0xF0), stray(0x9F), stray(0x98)})},
        {"lone lead at the end", "\xC3", text({stray(0xC3)})},
        {"lone continuation",
         "\x80"
         "a\xBF",
         text({stray(0x80), "a", stray(0xBF)})},
    };
    for (const Case& c : cases) {
        const QString decoded = FileSystem::decode(c.bytes);
        EXPECT_EQ(decoded, c.decoded) << c.label;
        EXPECT_EQ(FileSystem::encode(decoded), c.bytes) << c.label;
    }
}

TEST(FileSystemNames, RandomBytesMakeTheRoundTripAndOnlyValidUtf8DecodesAsUtf8) {
    // Bytes near the edges of the UTF-8 ranges make most of the invalid cases.
    const uchar edges[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                           0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    // The fixed seed makes every run draw the same 50000 inputs of 0 to 12 bytes each. Each byte
    // comes from the edge table half the time, and otherwise is any value from 1 to 255, never
    // zero.
    QRandomGenerator random(20240307);
    for (int round = 0; round < 50000; ++round) {
        QByteArray bytes;
        const int length = random.bounded(13);
        for (int i = 0; i < length; ++i) {
            bytes.append(random.bounded(2) ? char(edges[random.bounded(int(std::size(edges)))])
                                           : char(1 + random.bounded(255)));
        }
        const QString decoded = FileSystem::decode(bytes);
        // The round trip must hold for any input. Lone surrogates appear exactly when the input is
        // not valid UTF-8, and valid input must decode just as QString::fromUtf8 does.
        ASSERT_EQ(FileSystem::encode(decoded), bytes) << bytes.toHex().toStdString();
        const bool valid = QByteArrayView(bytes).isValidUtf8();
        ASSERT_EQ(holdsLoneSurrogate(decoded), !valid) << bytes.toHex().toStdString();
        if (valid) {
            ASSERT_EQ(decoded, QString::fromUtf8(bytes)) << bytes.toHex().toStdString();
        }
        // displayName never leaves a lone surrogate, whatever the input.
        ASSERT_FALSE(holdsLoneSurrogate(FileSystem::displayName(decoded)));
    }
}

TEST(FileSystemNames, TextsNoNameDecodesToAreWrittenApartFromEveryValidName) {
    // A surrogate cut from its pair, or one outside the stray bytes' codes,
    // is written in the three-byte form of its code: never as U+FFFD's bytes.
    EXPECT_EQ(FileSystem::encode(QString(QChar(char16_t(0xD83D)))), "\xED\xA0\xBD");
    // U+DC41 would be the stray code of byte 0x41, which decode never yields because 0x41 is valid
    // ASCII. It is therefore written in three-byte form, not as that single byte.
    EXPECT_EQ(FileSystem::encode(QString(QChar(char16_t(0xDC41)))), "\xED\xB1\x81");
    EXPECT_NE(FileSystem::encode(QString(QChar(char16_t(0xD83D)))),
              FileSystem::encode(u"\uFFFD"_s));
    EXPECT_EQ(FileSystem::encode(u"\U0001F600"_s), "\xF0\x9F\x98\x80");
}

TEST(FileSystemNames, DisplayNameShowsEachStrayByteAsTheReplacementCharacter) {
    // Each stray unit becomes one U+FFFD, and so does a cut high surrogate. Valid text, including
    // characters beyond the basic plane, is unchanged.
    EXPECT_EQ(FileSystem::displayName(FileSystem::decode("caf\x82.txt")), u"caf\uFFFD.txt"_s);
    EXPECT_EQ(FileSystem::displayName(FileSystem::decode("bad\xFF\xFE")), u"bad\uFFFD\uFFFD"_s);
    EXPECT_EQ(FileSystem::displayName(u"été \U0001F600"_s), u"été \U0001F600"_s);
    EXPECT_EQ(FileSystem::displayName(QString(QChar(char16_t(0xD83D))) + "x"), u"\uFFFDx"_s);
}

TEST(FileSystemNames, AbsolutePathIsCleanedByItsTextAlone) {
    struct Case {
        QString path;
        QString absolute;
    };
    // The path holds a stray byte. Cleaning works on the text alone, so ".." removes "x" and the
    // stray units pass through untouched.
    const QString odd = FileSystem::decode("/caf\x82/x");
    const Case cases[] = {
        {"/", "/"},
        {"/a/b/", "/a/b"},
        {"//a///b", "/a/b"},
        {"/a/./b/.", "/a/b"},
        {"/a/../b", "/b"},
        {"/a/b/../../..", "/"},
        {"/../a", "/a"},
        {odd + "/../" + FileSystem::decode("\xFF"), FileSystem::decode("/caf\x82/\xFF")},
    };
    // Repeated slashes and "." are dropped, and a trailing slash is removed. ".." drops one
    // component and stops at the root.
    for (const Case& c : cases)
        EXPECT_EQ(FileSystem::absolutePath(c.path), c.absolute) << c.path.toStdString();
}

TEST(FileSystemNames, ARelativePathStartsFromTheCurrentFolderWhateverItsBytes) {
    tree::TempDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray folder = FileSystem::encode(tmp.path()) + "/caf\x82";
    tree::makeDir(folder);
    // The previous working folder is saved so it can be restored before the test folder is
    // removed.
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(folder.constData()), 0);
    // An empty path means the current folder, whose name holds a stray byte that must survive
    // being read back.
    const QString here = FileSystem::absolutePath(QString());
    const QString child = FileSystem::absolutePath("sub/./x");
    const QString parent = FileSystem::absolutePath("..");
    ASSERT_EQ(::chdir(previous), 0);
    tree::removeAll(folder);

    EXPECT_EQ(FileSystem::encode(here), folder);
    EXPECT_EQ(FileSystem::encode(child), folder + "/sub/x");
    // The parent's name is valid UTF-8, so it can be compared as text.
    EXPECT_EQ(parent, tmp.path());
}

TEST(FileSystemNames, FileUrlsCarryTheExactBytes) {
    const QString path = FileSystem::decode("/tmp/caf\x82 \xC3\xA9t\xC3\xA9.txt");
    const QUrl url = FileSystem::fileUrl(path);
    // Every byte outside plain ASCII is percent-encoded as itself: the stray byte as %82, each
    // UTF-8 letter as its two bytes, and the space as %20.
    EXPECT_EQ(url.toEncoded(), "file:///tmp/caf%82%20%C3%A9t%C3%A9.txt");
    EXPECT_EQ(FileSystem::pathOfFileUrl(url), path);

    // As a file manager puts a dropped name into a URL list.
    EXPECT_EQ(FileSystem::encode(
                  FileSystem::pathOfFileUrl(QUrl(QStringLiteral("file:///tmp/bad%FF%FE.txt")))),
              "/tmp/bad\xFF\xFE.txt");
    // Percent-decoded bytes that form valid UTF-8 decode as text, so this gives a real U+FFFD,
    // unlike the stray FF FE above.
    EXPECT_EQ(FileSystem::pathOfFileUrl(QUrl(QStringLiteral("file:///tmp/bad%EF%BF%BD.txt"))),
              u"/tmp/bad\uFFFD.txt"_s);
    // A host becomes a leading double slash, while a scheme other than file gives an empty string.
    EXPECT_EQ(FileSystem::pathOfFileUrl(QUrl(QStringLiteral("file://server/share/a.txt"))),
              "//server/share/a.txt");
    EXPECT_EQ(FileSystem::pathOfFileUrl(QUrl(QStringLiteral("https://example.org/a.txt"))),
              QString());
}

TEST(FileSystemNames, MakePathMakesEveryMissingFolderWithItsExactBytes) {
    tree::TempDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray root = FileSystem::encode(tmp.path());
    // This sibling holds U+FFFD's bytes. It must stay empty, which shows that the stray-byte
    // folder was made under its own name.
    tree::makeDir(root + "/caf\xEF\xBF\xBD");

    // Every missing level is made, a trailing slash is accepted, and 0 means success.
    EXPECT_EQ(FileSystem::makePath(root + "/caf\x82/b\xFF/c/"), 0);
    EXPECT_TRUE(tree::exists(root + "/caf\x82/b\xFF/c"));
    EXPECT_EQ(tree::names(root + "/caf\xEF\xBF\xBD"), QList<QByteArray>());
    EXPECT_EQ(FileSystem::makePath(root + "/caf\x82/b\xFF"), 0) << "an existing folder";

    tree::writeFile(root + "/file", "data");
    // Failures come back as errno values: EEXIST when the path itself is a file, ENOTDIR when a
    // file stands in the way.
    EXPECT_EQ(FileSystem::makePath(root + "/file"), EEXIST);
    EXPECT_EQ(FileSystem::makePath(root + "/file/sub"), ENOTDIR);
    EXPECT_EQ(tree::readAll(root + "/file"), "data");
}

TEST(FileSystemPaths, ParentAndNameOfAPath) {
    struct Case {
        const char* path;
        const char* parent;
        const char* name;
    };
    // A trailing slash is dropped before the split. A bare name's parent is ".", and the root is
    // its own parent with an empty name.
    const Case cases[] = {
        {"/a/b/c.txt", "/a/b", "c.txt"}, {"/a/b/", "/a", "b"}, {"/top", "/", "top"},
        {"bare", ".", "bare"},           {"/", "/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileSystem::parentOf(c.path), QByteArray(c.parent)) << c.path;
        EXPECT_EQ(FileSystem::nameOf(c.path), QByteArray(c.name)) << c.path;
    }
}

TEST(FileSystemPaths, SameEntryMeansOneNameInOneFolder) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray root = FileSystem::encode(tmp.path());
    const auto at = [&](const char* name) {
        return root + '/' + name;
    };
    tree::makeDir(at("dir"));
    tree::writeFile(at("dir/f"), "x");
    ASSERT_EQ(::link(at("dir/f").constData(), at("dir/hard").constData()), 0);
    ASSERT_EQ(::symlink("dir", at("alias").constData()), 0);
    EXPECT_TRUE(FileSystem::sameEntry(at("dir/f"), at("dir/f")));
    EXPECT_TRUE(FileSystem::sameEntry(at("dir/f"), at("dir/./f")));
    EXPECT_TRUE(FileSystem::sameEntry(at("dir/f"), at("alias/f")));
    // sameEntry compares folder and name. A path through a link to the folder matches, but a hard
    // link to the same file under another name does not, nor does a missing name.
    EXPECT_FALSE(FileSystem::sameEntry(at("dir/f"), at("dir/hard")));
    EXPECT_FALSE(FileSystem::sameEntry(at("dir/f"), at("dir/none")));
}

#include "TextFile.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

TEST(TextFile, SplitsAtEveryKindOfLineEnd) {
    struct Case {
        const char* text;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},
        {"\r\n", {""}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\r\n", {"a", ""}},
        {"\n\n\n", {"", "", ""}},
        {"a\xE2\x80\xA8"
         "b\x0B"
         "c",
         {"a\u2028b\vc"}}, // only CR and LF end a line
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(TextFile::splitLines(text), c.lines) << c.text;
    }
    EXPECT_EQ(TextFile::joinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(TextFile::joinLines({}), "");
}

TEST(TextFile, DecodesByMarkAndEncodesBack) {
    struct Case {
        QByteArray bytes;
        TextEncoding encoding;
    };
    const QString text = QString::fromUtf8("é\u20AC\U0001F600\uFEFF");
    const Case cases[] = {
        {text.toUtf8(), TextEncoding::Utf8},
        {"\xEF\xBB\xBF" + text.toUtf8(), TextEncoding::Utf8Bom},
        {"\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2),
         TextEncoding::Utf16LE},
        {QByteArray("\xFE\xFF") + QStringEncoder(QStringConverter::Utf16BE).encode(text),
         TextEncoding::Utf16BE},
    };
    for (const Case& c : cases) {
        TextEncoding found = TextEncoding::Utf8;
        EXPECT_EQ(TextFile::decode(c.bytes, &found), text);
        EXPECT_EQ(found, c.encoding);
        EXPECT_EQ(TextFile::encode(text, c.encoding, true), c.bytes);
    }
    // A mark that is text of the file (a second one) stays text.
    TextEncoding found = TextEncoding::Utf8;
    EXPECT_EQ(TextFile::decode("\xEF\xBB\xBF\xEF\xBB\xBFx", &found), QChar(0xFEFF) + QString("x"));
}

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

TEST(TextFile, EncodesLinesAsTheJoinedTextAndTellsWhereEachStarts) {
    const QStringList lines = {QString::fromUtf8("é\U0001F600"), "", QChar(0xD800) + QString("x"),
                               "end"};
    for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf8Bom, TextEncoding::Utf16LE,
                                  TextEncoding::Utf16BE}) {
        SCOPED_TRACE(int(encoding));
        QList<qsizetype> starts;
        const QByteArray bytes = TextFile::encodeLines(lines, encoding, true, &starts);
        EXPECT_EQ(bytes, TextFile::encode(TextFile::joinLines(lines), encoding, true));
        ASSERT_EQ(starts.size(), lines.size() + 1);
        EXPECT_EQ(starts.front(), TextFile::encode(QString(), encoding, true).size());
        EXPECT_EQ(starts.back(), bytes.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(bytes.mid(starts[i], starts[i + 1] - starts[i]),
                      TextFile::encode(lines[i] + "\r\n", encoding, false))
                << i;
        }
    }
    EXPECT_EQ(TextFile::encodeLines({}, TextEncoding::Utf8, true), QByteArray());
}

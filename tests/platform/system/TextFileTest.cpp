/*
 * Exercises TextFile's conversions between bytes and text. Text splits into lines at CR, LF or
 * CRLF, and lines join back with CRLF. Decoding detects the encoding from a leading byte-order
 * mark, and encoding writes that mark back. A list of lines can be encoded while reporting where
 * each line starts in the bytes. The last test checks that bytes which are not valid UTF-8 decode
 * without replacement characters and encode back unchanged.
 */
#include "TextFile.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

TEST(TextFile, SplitsAtEveryKindOfLineEnd) {
    struct Case {
        const char* text;
        QStringList lines;
    };
    // A line end closes the line before it and does not open a new one. So "\r\n" alone is one
    // empty line, and "a\r\r\n" is "a" ended by CR followed by an empty line ended by CRLF.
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
    // Joining puts CRLF after every line, the last included; no lines give no text.
    EXPECT_EQ(TextFile::joinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(TextFile::joinLines({}), "");
}

TEST(TextFile, DecodesByMarkAndEncodesBack) {
    struct Case {
        QByteArray bytes;
        TextEncoding encoding;
    };
    // Characters of two, three and four UTF-8 bytes, the last needing a surrogate pair in UTF-16,
    // plus a trailing U+FEFF that must stay text.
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
        // With the mark flag set, encoding must give back the exact input bytes, mark included.
        EXPECT_EQ(TextFile::encode(text, c.encoding, true), c.bytes);
    }
    // A mark that is text of the file (a second one) stays text.
    TextEncoding found = TextEncoding::Utf8;
    EXPECT_EQ(TextFile::decode("\xEF\xBB\xBF\xEF\xBB\xBFx", &found), QChar(0xFEFF) + QString("x"));
}

TEST(TextFile, EncodesLinesAsTheJoinedTextAndTellsWhereEachStarts) {
    // The third line holds an unpaired surrogate, so the offsets are also checked on text that is
    // not well-formed UTF-16.
    const QStringList lines = {QString::fromUtf8("é\U0001F600"), "", QChar(0xD800) + QString("x"),
                               "end"};
    for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf8Bom, TextEncoding::Utf16LE,
                                  TextEncoding::Utf16BE}) {
        SCOPED_TRACE(int(encoding));
        QList<qsizetype> starts;
        const QByteArray bytes = TextFile::encodeLines(lines, encoding, true, &starts);
        EXPECT_EQ(bytes, TextFile::encode(TextFile::joinLines(lines), encoding, true));
        ASSERT_EQ(starts.size(), lines.size() + 1);
        // The first line starts just after the mark, because encoding empty text with the mark
        // yields only the mark.
        EXPECT_EQ(starts.front(), TextFile::encode(QString(), encoding, true).size());
        EXPECT_EQ(starts.back(), bytes.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Line i spans starts[i] up to starts[i+1], and must equal that line plus CRLF encoded
            // without a mark.
            EXPECT_EQ(bytes.mid(starts[i], starts[i + 1] - starts[i]),
                      TextFile::encode(lines[i] + "\r\n", encoding, false))
                << i;
        }
    }
    EXPECT_EQ(TextFile::encodeLines({}, TextEncoding::Utf8, true), QByteArray());
}

TEST(TextFile, BytesThatAreNotUtf8ComeBackAsTheyWere) {
    const QByteArray cases[] = {
        "DOSSIER=/srv/Donn\xE9"
        "es",                   // Latin-1
        "caf\x82.txt=1",        // an old DOS code page
        "cut \xC3",             // a sequence cut at the end
        "over\xC0\xAFlong",     // an overlong "/"
        "\xED\xA0\x80 half",    // an encoded surrogate
        "\xF4\x90\x80\x80 big", // beyond U+10FFFF
        "lone \x80\xBF and \xC3\xA9",
        QByteArray("nul \x00\xFF end", 10),
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        for (const QByteArray& mark : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
            const QByteArray file = mark + bytes + "\r\n[s]\r\n" + bytes;
            // Preset to an encoding neither case can give, so the check below fails if decode
            // leaves it untouched.
            TextEncoding encoding = TextEncoding::Utf16LE;
            const QString text = TextFile::decode(file, &encoding);
            EXPECT_EQ(encoding, mark.isEmpty() ? TextEncoding::Utf8 : TextEncoding::Utf8Bom);
            EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
            EXPECT_EQ(TextFile::encode(text, encoding, true), file);
            const QStringList lines = TextFile::splitLines(text);
            // Joining adds a CRLF after the last line, which the file itself lacks.
            EXPECT_EQ(TextFile::encodeLines(lines, encoding, true), file + "\r\n");
        }
    }
    // Well-formed text beside the stray byte keeps its characters.
    EXPECT_EQ(TextFile::decodeAs("\xC3\xA9\xE9", TextEncoding::Utf8),
              QString::fromUtf8("é") + QChar(0xDCE9));
}

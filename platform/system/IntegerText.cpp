/*
 * Parses integer text in one left-to-right scan: spaces, then a sign, then a hexadecimal prefix,
 * then digits to the end. Hexadecimal digits build an unsigned pattern capped at 32 bits, and
 * decimal digits build a 64-bit magnitude capped at 2^31. StrToInt runs the same scan and throws
 * where TryStrToInt would answer false, leaving `Value` untouched on failure.
 */
#include "IntegerText.h"

#include "Exception.h"

bool TryStrToInt(const QString& S, int& Value) {
    const qsizetype size = S.size();
    qsizetype i = 0;
    while (i < size && S[i] == u' ')
        ++i;
    bool negative = false;
    if (i < size && (S[i] == u'+' || S[i] == u'-')) {
        negative = S[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < size && (S[i] == u'$' || S[i] == u'x' || S[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < size && S[i] == u'0' && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Rejects empty text, text of spaces only, and a sign or prefix with no digits after it, such
    // as "-", "$" or "0x".
    if (i == size)
        return false;

    if (hex) {
        quint64 pattern = 0;
        for (; i < size; ++i) {
            const char16_t c = S[i].unicode();
            int digit = -1;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            if (digit < 0)
                return false;
            pattern = pattern * 16 + quint64(digit);
            // Checked after each digit, so "$100000000" fails at its ninth digit, before the
            // pattern could grow further.
            if (pattern > 0xFFFFFFFFull)
                return false;
        }
        quint32 bits = quint32(pattern);
        if (negative)
            bits = 0u - bits;
        Value = int(bits);
        return true;
    }

    qint64 magnitude = 0;
    for (; i < size; ++i) {
        const char16_t c = S[i].unicode();
        // Any other character, a trailing space included, fails the whole text.
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c - u'0');
        // The bound is 2^31 so that "-2147483648" can pass; "2147483648" passes here and is
        // refused below once its sign is known.
        if (magnitude > 2147483648LL)
            return false;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value > 2147483647LL)
        return false;
    Value = int(value);
    return true;
}

int StrToInt(const QString& S) {
    int value = 0;
    if (!TryStrToInt(S, value))
        throw EConvertError::invalidInteger(S);
    return value;
}

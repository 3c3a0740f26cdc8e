#pragma once

#include <QString>

// Integer text, as the platform's run-time routines read it: blanks (spaces)
// at the start, an optional "+" or "-", then either a hexadecimal number ("$",
// "x" or "0x", either case, then hexadecimal digits; taken as a 32-bit
// pattern, negated after "-") or decimal digits whose signed value fits in 32
// bits, and nothing after the digits.
bool TryStrToInt(const QString& S, int& Value);

// As TryStrToInt; raises EConvertError for a text that is no integer text.
int StrToInt(const QString& S);

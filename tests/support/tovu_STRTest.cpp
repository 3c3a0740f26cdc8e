/*
 * Checks IsDigitsAndDots against a table of strings. Text made only of ASCII digits and dots is
 * accepted, even when it is only dots. The null string, letters, blanks, commas, dashes and digits
 * from other scripts are refused.
 */
#include "tovu_STR.h"

#include <gtest/gtest.h>

TEST(IsDigitsAndDots, AcceptsOnlyAsciiDigitsAndDots) {
    struct Case {
        QString text;
        bool expected;
    };
    const Case cases[] = {
        {QStringLiteral("2013"), true},
        {QStringLiteral("05"), true},
        {QStringLiteral("2013.05.12"), true},
        {QStringLiteral("."), true},
        {QStringLiteral("..."), true},
        {QString(), false},
        {QStringLiteral("12a"), false},
        {QStringLiteral(" 12"), false},
        {QStringLiteral("1,5"), false},
        {QStringLiteral("2013-05"), false},
        {QStringLiteral("\uFF12\uFF10\uFF11\uFF13"), false}, // full-width digits
        {QStringLiteral("\u0662\u0660"), false},             // Arabic-Indic digits
    };
    // Each failure prints its text, so a wrong answer shows which row caused it.
    for (const Case& c : cases)
        EXPECT_EQ(IsDigitsAndDots(c.text), c.expected) << c.text.toStdString();
}

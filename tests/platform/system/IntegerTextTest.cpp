#include "IntegerText.h"

#include "Exception.h"

#include <gtest/gtest.h>

#include <climits>

TEST(IntegerText, AcceptsThePlatformSyntaxOnly) {
    struct Case {
        const char* text;
        bool valid;
        int value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"00", true, 0},
        {"42", true, 42},
        {"+42", true, 42},
        {"-42", true, -42},
        {"   42", true, 42},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"0000000000002147483647", true, INT_MAX},
        {"$A", true, 10},
        {"$a", true, 10},
        {"x1F", true, 31},
        {"X1f", true, 31},
        {"0x10", true, 16},
        {"0X10", true, 16},
        {"-$A", true, -10},
        {" +0x10", true, 16},
        {"$FFFFFFFF", true, -1},
        {"$80000000", true, INT_MIN},
        {"-$FFFFFFFF", true, 1},
        {"$000000000FF", true, 255},
        {"$100000000", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"x", false, 0},
        {"42 ", false, 0},
        {"4 2", false, 0},
        {"\t42", false, 0},
        {"- 42", false, 0},
        {"+-42", false, 0},
        {"1.0", false, 0},
        {"1e3", false, 0},
        {"$G", false, 0},
        {"0x1G", false, 0},
        {"\uFF11", false, 0}, // full-width digit
    };
    for (const Case& c : cases) {
        int value = 12345;
        EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.text), value), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(StrToInt(QString::fromUtf8(c.text)), c.value) << c.text;
        } else {
            EXPECT_EQ(value, 12345) << c.text;
        }
    }
    try {
        StrToInt("4 2");
        ADD_FAILURE() << "no conversion error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("''4 2'' n'est pas une valeur entière valide"));
        EXPECT_NE(dynamic_cast<const EConvertError*>(&e), nullptr);
    }
}

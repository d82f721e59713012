// Number reading for the length requester and the two capitalisation commands.
#include "text_transforms.h"

#include <gtest/gtest.h>

using namespace vintrel;

TEST(ReadNumber, FollowsTheTypedNumberRule) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"0032", 32},       {"32", 32},        {"$20", 32},
        {"%100000", 32},    {" 32", 32},       {"\t 32", 32},
        {"32abc", 32},      {"abc", 0},        {"0", 0},
        {"-5", -5},         {"", 0},           {"+7", 7},
        {"$fF", 255},       {"%102", 2},       {"-$10", -16},
        {"$", 0},           {"- 5", 0},        {"2147483647", 2147483647},
        {"4294967328", 32}, {"$FFFFFFFF", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(LineLength, RefusesEmptyAndBelowOne) {
    EXPECT_EQ(lineLengthFromAnswer("0032"), 32);
    EXPECT_EQ(lineLengthFromAnswer("1"), 1);
    for (const char* bad : {"", "abc", "0", "-5", " "}) {
        EXPECT_FALSE(lineLengthFromAnswer(bad).has_value()) << '"' << bad << '"';
    }
}

TEST(Capitalize, AfterDot) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"HELLO. WORLD! is it? yes", "Hello. World! Is it? yes"},
        {"...x", "...X"},
        {"end.\r\nnext", "End.\r\nnext"},
        {"a.   b", "A.   B"},
        {"1. x", "1. X"},
        {"\xCF\xD0\xC8. \xE2\xF1\xE5", "\xCF\xF0\xE8. \xC2\xF1\xE5"},  // ПРИ. все -> При. Все
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capitalizeAfterDot(c.text), c.expected) << c.text;
    }
}

TEST(Capitalize, AfterSpace) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"hello big  world", "HelloBigWorld"},
        {"a b\r\nc d", "AB\r\ncD"},
        {" x", "X"},
        {"\xE4\xE0 \xED\xE5\xF2", "\xC4\xE0\xCD\xE5\xF2"},  // да нет -> ДаНет
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capitalizeAfterSpace(c.text), c.expected) << c.text;
    }
}

// Number reading for the length requester and --width, and the two capitalisation commands and line
// cutting, whole and over a text handed over in pieces.
#include "text_transforms.h"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "substitution_table.h"

using namespace vintrel;

// Worked cases: "%102" stops at the non-binary '2' and reads "10" as 2. "- 5" stops at the space
// after the sign and gives 0.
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

// readNumber gives 0 for "abc" and " ", so the below-one check refuses them just as it refuses "0"
// and "-5".
TEST(LineLength, RefusesEmptyAndBelowOne) {
    EXPECT_EQ(lineLengthFromAnswer("0032"), 32);
    EXPECT_EQ(lineLengthFromAnswer("1"), 1);
    for (const char* bad : {"", "abc", "0", "-5", " "}) {
        EXPECT_FALSE(lineLengthFromAnswer(bad).has_value()) << '"' << bad << '"';
    }
}

// '?' does not arm a capital, so "yes" stays lower-case. The first character is capitalised
// because capital starts armed, and "1. x" shows that a digit uses up that first capital.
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

// Only spaces are dropped and trigger capitals. "\r\n" is kept as ordinary bytes, so the "c" after
// it stays lower-case.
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

// "%102" and "0x10" fail because a byte after the digits is not a digit in the base. "-0" has
// digits but magnitude 0.
TEST(LineLength, FromAnArgumentOnlyAWholeNumberInRange) {
    struct Case {
        const char* value;
        std::optional<std::int32_t> length;  // none: refused
    };
    const Case cases[] = {
        {"32", 32},
        {"0032", 32},
        {"$20", 32},
        {"%100000", 32},
        {"+7", 7},
        {" \t32", 32},  // leading blanks, as the requester skips them
        {"2147483647", 2147483647},
        {"$7fffffff", 2147483647},
        {"2147483648", std::nullopt},  // one past the largest length
        {"4294967297", std::nullopt},  // would wrap around to 1
        {"$100000020", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"10abc", std::nullopt},
        {"32 ", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"%102", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"$", std::nullopt},
        {"-", std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"-0", std::nullopt},
        {"- 5", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lineLengthFromArgument(c.value), c.length) << '"' << c.value << '"';
    }
}

// A text with runs of spaces, sentence ends, line breaks and Cyrillic capitals, split into pieces of
// every size from 1 byte: the pieces' results, joined, must be the whole text's.
TEST(Pieces, CutAndCapitalisedAsTheWholeText) {
    // Each round adds 31 bytes, 30 from the literal plus one varying byte, for 1240 in all.
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "ONE. two!  three  \xCF\xD0\xC8. x\r\n ...";
        text += static_cast<char>(i * 7);
    }
    // Width 1 breaks after every byte. 64 leaves a last line of 24 bytes. 5000 is longer than the
    // text, so only finish ends the one line.
    const std::size_t widths[] = {1, 2, 3, 5, 64, 5000};
    // Small piece sizes split "\r\n", runs of spaces and dot-then-letter pairs across calls,
    // testing the state carried between them.
    for (std::size_t pieceSize = 1; pieceSize <= 9; ++pieceSize) {
        for (const std::size_t width : widths) {
            LineCutter cutter(width);
            std::string cut;
            for (std::size_t at = 0; at < text.size(); at += pieceSize) {
                // substr shortens the last piece to the bytes that remain.
                cutter.cut(std::string_view(text).substr(at, pieceSize), cut);
            }
            cutter.finish(cut);
            EXPECT_EQ(cut, cutIntoLines(text, width)) << "pieces of " << pieceSize << ", width " << width;
        }
        for (const Capitalisation rule : {Capitalisation::AfterDot, Capitalisation::AfterSpace}) {
            Capitaliser capitaliser(rule);
            std::string joined;
            for (std::size_t at = 0; at < text.size(); at += pieceSize) {
                // apply works on its own buffer, and AfterSpace shrinks it, so each piece is
                // copied out before being appended.
                std::string piece = text.substr(at, pieceSize);
                capitaliser.apply(piece);
                joined += piece;
            }
            EXPECT_EQ(joined, rule == Capitalisation::AfterDot ? capitalizeAfterDot(text)
                                                               : capitalizeAfterSpace(text))
                << "pieces of " << pieceSize;
        }
    }
}

// Presets, keyboard pairs, the substitution string, decoding and line cutting.
#include "substitution_table.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace vintrel;

namespace {

// A table whose every entry is a marker, so that untouched entries show.
SubstitutionTable markedTable() {
    SubstitutionTable table;
    for (auto& entry : table.entries) {
        entry = "#";
    }
    return table;
}

std::string byteString(int b) {
    return std::string(1, static_cast<char>(b));
}

}  // namespace

struct PresetCase {
    const char* name;
    PresetKind kind;
    // Expected entry k for k = 0..31 ("#" = untouched); entries above 31 are checked apart.
    std::string low[32];
};

TEST(Presets, CodeRangeKindsWriteExactlyTheirEntries) {
    const std::string sp = " ";
    const std::string tab = "\t", lf = "\n", cr = "\r";
    const PresetCase cases[] = {
        {"BlankControls", PresetKind::BlankControls, {"{0}", sp, sp, sp, sp, sp, sp, sp, sp, sp, sp,
                                                      sp,    sp, sp, sp, sp, sp, sp, sp, sp, sp, sp,
                                                      sp,    sp, sp, sp, sp, sp, sp, sp, sp, sp}},
        {"BlankControlsKeepBreaks",
         PresetKind::BlankControlsKeepBreaks,
         {"{0}", sp, sp, sp, sp, sp, sp, sp, sp, tab, lf, sp, sp, cr, sp, sp,
          sp,    sp, sp, sp, sp, sp, sp, sp, sp, sp,  sp, sp, sp, sp, sp, sp}},
        {"DropControlsKeepBreaks",
         PresetKind::DropControlsKeepBreaks,
         {"{0}", "", "", "", "", "", "", "", "", "#", "#", "", "", "#", "", "",
          "",    "", "", "", "", "", "", "", "", "",  "",  "", "", "",  "", ""}},
    };
    for (const PresetCase& c : cases) {
        SCOPED_TRACE(c.name);
        SubstitutionTable table = markedTable();
        const WrittenFields written = applyPreset(table, c.kind);
        for (int k = 0; k < 32; ++k) {
            EXPECT_EQ(table.entries[static_cast<std::size_t>(k)], c.low[k]) << "entry " << k;
            EXPECT_EQ(written.test(static_cast<std::size_t>(k)), c.low[k] != "#") << "field " << k;
        }
        for (int k = 32; k < 256; ++k) {
            EXPECT_EQ(table.entries[static_cast<std::size_t>(k)], "#") << "entry " << k;
            EXPECT_FALSE(written.test(static_cast<std::size_t>(k)));
        }
    }
}

TEST(Presets, SimpleSetMakesEveryByteItself) {
    SubstitutionTable table = markedTable();
    EXPECT_TRUE(applyPreset(table, PresetKind::SimpleSet).all());
    EXPECT_EQ(table.entries[0], "{0}");
    for (int k = 1; k < 256; ++k) {
        EXPECT_EQ(table.entries[static_cast<std::size_t>(k)], byteString(k)) << "entry " << k;
    }
}

TEST(Presets, DropAfterBlankLeavesTabAndBreaksAsSpaces) {
    SubstitutionTable table;
    applyPreset(table, PresetKind::BlankControls);
    applyPreset(table, PresetKind::DropControlsKeepBreaks);
    EXPECT_EQ(table.entries[9], " ");
    EXPECT_EQ(table.entries[10], " ");
    EXPECT_EQ(table.entries[13], " ");
    EXPECT_EQ(table.entries[8], "");
}

// Cyrillic targets of 0x60..0x7E in code page 1251, written out: Ю А Б Ц Д Е Ф Г Х И Й К Л М Н О
// П Я Р С Т У Ж В Ь Ы З Ш Э Щ Ч.
const std::string kCapitals =
    "\xDE\xC0\xC1\xD6\xC4\xC5\xD4\xC3\xD5\xC8\xC9\xCA\xCB\xCC\xCD\xCE"
    "\xCF\xDF\xD0\xD1\xD2\xD3\xC6\xC2\xDC\xDB\xC7\xD8\xDD\xD9\xD7";
// The same in lower case: ю а б ц д е ф г х и й к л м н о п я р с т у ж в ь ы з ш э щ ч.
const std::string kSmall =
    "\xFE\xE0\xE1\xF6\xE4\xE5\xF4\xE3\xF5\xE8\xE9\xEA\xEB\xEC\xED\xEE"
    "\xEF\xFF\xF0\xF1\xF2\xF3\xE6\xE2\xFC\xFB\xE7\xF8\xFD\xF9\xF7";
// The bytes that have a lower-case form in 1251: the lower-case pairs write none of their entries.
const std::string kUpperCase =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "\x80\x81\x8A\x8C\x8D\x8E\x8F\xA1\xA3\xA5\xA8\xAA\xAF\xB2\xBD"  // Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Ё Є Ї І Ѕ
    "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"   // А..П
    "\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF";  // Р..Я

TEST(KeyboardPairs, CapitalsWriteAllEntries) {
    SubstitutionTable table = markedTable();
    EXPECT_TRUE(applyKeyboardPairs(table, false).all());
    EXPECT_EQ(table.entries[0], "{");
    for (int k = 1; k < 256; ++k) {
        const std::string expected =
            k >= 0x60 && k <= 0x7E
                ? byteString(static_cast<unsigned char>(kCapitals[static_cast<std::size_t>(k - 0x60)]))
                : byteString(k);
        EXPECT_EQ(table.entries[static_cast<std::size_t>(k)], expected) << "entry " << k;
    }
    EXPECT_EQ(decodeText(table, "priwet", 0), "\xCF\xD0\xC8\xC2\xC5\xD2");  // ПРИВЕТ
    EXPECT_EQ(decodeText(table, "PRIWET", 0), "PRIWET");
}

TEST(KeyboardPairs, LowerCaseLeavesUpperCaseEntriesAlone) {
    SubstitutionTable table = markedTable();
    EXPECT_TRUE(applyKeyboardPairs(table, true).all());  // every field is refreshed from its entry
    EXPECT_EQ(table.entries[0], "{");
    for (int k = 1; k < 256; ++k) {
        std::string expected = byteString(k);
        if (k >= 0x60 && k <= 0x7E) {
            expected = byteString(static_cast<unsigned char>(kSmall[static_cast<std::size_t>(k - 0x60)]));
        } else if (kUpperCase.find(static_cast<char>(k)) != std::string::npos) {
            expected = "#";
        }
        EXPECT_EQ(table.entries[static_cast<std::size_t>(k)], expected) << "entry " << k;
    }
    applyPreset(table, PresetKind::SimpleSet);
    applyKeyboardPairs(table, true);
    EXPECT_EQ(decodeText(table, "priwet", 0), "\xEF\xF0\xE8\xE2\xE5\xF2");  // привет
    EXPECT_EQ(table.entries['A'], "A");
}

TEST(SubstitutionString, FillsEntriesZeroToLength) {
    struct Case {
        std::string text;
        std::vector<std::string> expected;  // entries 0, 1, 2, ...; the rest stay "#"
    };
    const Case cases[] = {
        {"podst", {"p", "p", "o", "d", "s", "t"}},
        {"\xC0\xC1\xC2", {"\xC0", "\xC0", "\xC1", "\xC2"}},  // АБВ
        {"", {""}},
        {"x", {"x", "x"}},
    };
    for (const Case& c : cases) {
        SubstitutionTable table = markedTable();
        const WrittenFields written = applySubstitutionString(table, c.text);
        for (std::size_t k = 0; k < 256; ++k) {
            const std::string expected = k < c.expected.size() ? c.expected[k] : "#";
            EXPECT_EQ(table.entries[k], expected) << c.text << " entry " << k;
            EXPECT_EQ(written.test(k), k < c.expected.size());
        }
    }
    SubstitutionTable table = markedTable();
    std::string longText(300, 'a');
    longText[254] = 'y';  // the 255th character goes to entry 255
    longText[255] = 'z';  // the 256th and later are ignored
    EXPECT_TRUE(applySubstitutionString(table, longText).all());
    EXPECT_EQ(table.entries[255], "y");
}

TEST(Decode, EntriesReplaceBytes) {
    SubstitutionTable table;
    applyPreset(table, PresetKind::SimpleSet);
    std::string everyByte;
    for (int b = 1; b < 256; ++b) {
        everyByte += byteString(b);
    }
    EXPECT_EQ(decodeText(table, everyByte, 0), everyByte);
    EXPECT_EQ(decodeText(table, "a\r\nb\rc\nd", 0), "a\r\nb\rc\nd");

    table.entries['A'] = "";
    EXPECT_EQ(decodeText(table, "xAyA", 0), "xy");
    table.entries['A'] = "xyz";
    EXPECT_EQ(decodeText(table, "AAB", 0), "xyzxyzB");
    table.entries['C'] = "0123456789";  // longer than the 8-byte fast copy
    EXPECT_EQ(decodeText(table, "CAC", 0), "0123456789xyz0123456789");
    EXPECT_EQ(decodeText(table, "CAC", 4), "0123\r\n4567\r\n89xy\r\nz012\r\n3456\r\n789\r\n");

    SubstitutionTable blank;
    applyPreset(blank, PresetKind::SimpleSet);
    applyPreset(blank, PresetKind::BlankControls);
    EXPECT_EQ(decodeText(blank, "ab\r\ncd", 0), "ab  cd");
}

TEST(Decode, WidthCutsTheDecodedText) {
    SubstitutionTable table;
    applyPreset(table, PresetKind::SimpleSet);
    EXPECT_EQ(decodeText(table, "abcd", 3), "abc\r\nd\r\n");
    EXPECT_EQ(decodeText(table, "a\r\n", 1), "a\r\n\r\r\n\n\r\n");
    table.entries['b'] = "BB";
    EXPECT_EQ(decodeText(table, "abc", 2), "aB\r\nBc\r\n");  // cut after expansion
    for (int w = 0; w <= kMaxLineWidth; ++w) {
        EXPECT_EQ(decodeText(table, "", w), "");
    }
}

TEST(Decode, AKeptBufferHoldsOnlyTheLatestText) {
    SubstitutionTable keyboard;  // every entry one byte
    applyKeyboardPairs(keyboard, false);
    SubstitutionTable shortEntries;
    applyPreset(shortEntries, PresetKind::SimpleSet);
    shortEntries.entries['b'] = "BB";
    SubstitutionTable longEntries = shortEntries;
    longEntries.entries['c'] = "0123456789";
    struct Step {
        const char* name;
        const SubstitutionTable& table;
        std::string input;
        int width;
        std::string expected;
    };
    const Step steps[] = {
        {"long entries, cut", longEntries, "abcabc", 4,
         "aBB0\r\n1234\r\n5678\r\n9aBB\r\n0123\r\n4567\r\n89\r\n"},
        {"one byte each, cut", keyboard, "priwet", 4, "\xCF\xD0\xC8\xC2\r\n\xC5\xD2\r\n"},  // ПРИВ ЕТ
        {"short entries, uncut", shortEntries, "abab", 0, "aBBaBB"},
        {"empty, cut", shortEntries, "", 2, ""},
        {"one byte each, a piece per byte", keyboard, "PQ", 1, "P\r\nQ\r\n"},
    };
    std::string output = "left from before";
    for (const Step& step : steps) {
        decodeTextInto(step.table, step.input, step.width, output);
        EXPECT_EQ(output, step.expected) << step.name;
    }
}

TEST(Decode, PiecesDecodedIntoAKeptBufferJoinToTheWholeText) {
    SubstitutionTable keyboard;  // every entry one byte, the zero byte's too
    applyKeyboardPairs(keyboard, true);
    SubstitutionTable shortEntries;  // "{0}" for the zero byte
    applyPreset(shortEntries, PresetKind::SimpleSet);
    SubstitutionTable longEntries = shortEntries;
    longEntries.entries['c'] = "0123456789";
    longEntries.entries['d'] = "";
    std::string text;
    for (int round = 0; round < 5; ++round) {
        for (int b = 0; b < 256; ++b) {
            text += byteString((b * 7 + round) % 256);
        }
        text += "abcd\r\n";
    }
    const struct {
        const char* name;
        const SubstitutionTable& table;
    } tables[] = {
        {"one byte each", keyboard}, {"short entries", shortEntries}, {"long entries", longEntries}};
    for (const auto& t : tables) {
        const std::string whole = decodeText(t.table, text, 0);
        for (const std::size_t pieceLength :
             {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9}, std::size_t{500}}) {
            std::string joined;
            std::string piece = "left from before";
            for (std::size_t at = 0; at < text.size(); at += pieceLength) {
                decodeTextInto(t.table, std::string_view(text).substr(at, pieceLength), 0, piece);
                joined += piece;
            }
            EXPECT_EQ(joined, whole) << t.name << ", pieces of " << pieceLength;
        }
    }
}

namespace {

// Entry by entry, then cut: what every way of decoding must give.
std::string decodedEntryByEntry(const SubstitutionTable& table, std::string_view input, std::size_t width) {
    std::string decoded;
    for (const char c : input) {
        decoded += table.entries[static_cast<unsigned char>(c)];
    }
    if (width == 0) {
        return decoded;
    }
    std::string cut;
    for (std::size_t at = 0; at < decoded.size(); at += width) {
        cut += decoded.substr(at, width) + "\r\n";
    }
    return cut;
}

struct NamedTable {
    const char* name;
    SubstitutionTable table;
};

// Tables of every shape decoding takes a path for: one-byte entries (the identity or not), one
// entry of another length, short and long entries.
std::vector<NamedTable> decodingTables() {
    SubstitutionTable startup;  // every byte itself, the zero byte "{0}"
    applyPreset(startup, PresetKind::SimpleSet);
    const auto from = [&](auto change) {
        SubstitutionTable table = startup;
        change(table);
        return table;
    };
    return {
        {"start-up", startup},
        {"blank controls", from([](auto& t) { applyPreset(t, PresetKind::BlankControls); })},
        {"blank, keep breaks", from([](auto& t) { applyPreset(t, PresetKind::BlankControlsKeepBreaks); })},
        {"drop, keep breaks", from([](auto& t) { applyPreset(t, PresetKind::DropControlsKeepBreaks); })},
        {"keyboard capitals", from([](auto& t) { applyKeyboardPairs(t, false); })},
        {"keyboard lower case", from([](auto& t) { applyKeyboardPairs(t, true); })},
        {"substitution string", from([](auto& t) { applySubstitutionString(t, "podst"); })},
        {"every byte another", from([](auto& t) {
             for (int b = 0; b < 256; ++b) {
                 t.entries[static_cast<std::size_t>(b)] = byteString(255 - b);
             }
         })},
        {"upper half another, zero {0}", from([](auto& t) {
             for (int b = 128; b < 256; ++b) {
                 t.entries[static_cast<std::size_t>(b)] = byteString(383 - b);
             }
         })},
        {"last byte another, zero {0}", from([](auto& t) { t.entries[255] = "\xFE"; })},
        {"zero empty", from([](auto& t) { t.entries[0] = ""; })},
        {"zero itself, a doubled", from([](auto& t) {
             t.entries[0] = byteString(0);
             t.entries['a'] = "aa";
         })},
        {"short and long entries", from([](auto& t) {
             t.entries['b'] = "BB";
             t.entries['c'] = "0123456789";
             t.entries['d'] = "";
         })},
    };
}

// Every length up to past a 64-byte block, with and without zero bytes, then zero bytes at the
// edges, in runs, and about as often as the runs between them stop paying.
std::vector<std::string> decodingTexts() {
    std::vector<std::string> texts;
    for (std::size_t n = 0; n <= 70; ++n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) {
            text += byteString(static_cast<int>((i * 37 + 3) % 256));  // a zero byte at 33
        }
        texts.push_back(text);
        std::replace(text.begin(), text.end(), '\0', 'a');
        texts.push_back(text);
    }
    const std::string abc = "abc. def\r\nqwerty\xC0\xFF\x01\t ";
    const std::string zero(1, '\0');
    texts.push_back(zero + abc + abc);
    texts.push_back(abc + abc + zero);
    texts.push_back(zero + abc + std::string(5, '\0') + abc + zero);
    texts.push_back(std::string(40, '\0'));
    for (const std::size_t every : {std::size_t{16}, std::size_t{17}}) {
        std::string text(200, 'a');
        for (std::size_t i = 0; i < text.size(); i += every) {
            text[i] = '\0';
        }
        texts.push_back(text);
    }
    std::string everyByteTwice;
    for (int b = 0; b < 512; ++b) {
        everyByteTwice += byteString((b * 7) % 256);
    }
    texts.push_back(everyByteTwice + "tail");
    return texts;
}

}  // namespace

TEST(Decode, EveryTableAndTextGivesTheBytesOfEntryByEntry) {
    const std::vector<std::string> texts = decodingTexts();
    for (const NamedTable& t : decodingTables()) {
        std::string kept = "left from before";
        for (const std::string& text : texts) {
            for (const int width : {0, 1, 3, kMaxLineWidth}) {
                const std::string expected =
                    decodedEntryByEntry(t.table, text, static_cast<std::size_t>(width));
                EXPECT_EQ(decodeText(t.table, text, width), expected)
                    << t.name << ", " << text.size() << " bytes, width " << width;
                decodeTextInto(t.table, text, width, kept);
                EXPECT_EQ(kept, expected) << t.name << ", kept buffer";
            }
        }
    }
}

TEST(CutIntoLines, PiecesEndInCrLf) {
    struct Case {
        std::string text;
        std::size_t n;
        std::string expected;
    };
    const Case cases[] = {
        {"abcdef", 4, "abcd\r\nef\r\n"},
        {"x", 32, "x\r\n"},
        {"", 5, ""},
        {"abcd", 2, "ab\r\ncd\r\n"},
        {"ab\r\ncd", 3, "ab\r\r\n\ncd\r\n"},
        // Piece lengths at the top of size_t: one piece, not a count wrapped to none.
        {std::string(100, 'q'), SIZE_MAX, std::string(100, 'q') + "\r\n"},
        {std::string(100, 'q'), SIZE_MAX - 50, std::string(100, 'q') + "\r\n"},
        {std::string(100, 'q'), std::size_t{1} << 63, std::string(100, 'q') + "\r\n"},
        {"", SIZE_MAX, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cutIntoLines(c.text, c.n), c.expected) << c.text;
    }
}

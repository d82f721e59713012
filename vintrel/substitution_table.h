// The 256-entry substitution table, its presets, and decoding a byte text through it.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>

namespace vintrel {

// Text is a string of 8-bit bytes in code page 1251, one byte per character.
constexpr int kEntryCount = 256;
constexpr int kMaxLineWidth = 80;

// Entry k is the string that replaces byte k when a text is decoded.
struct SubstitutionTable {
    std::array<std::string, kEntryCount> entries;
};

// The code fields a preset wrote: the window copies entry k into code field k for every set bit.
using WrittenFields = std::bitset<kEntryCount>;

enum class PresetKind {
    SimpleSet,                // every byte stands for itself
    BlankControls,            // codes 0..31 become one space each
    BlankControlsKeepBreaks,  // codes 0..31 become spaces, except tab, LF and CR
    DropControlsKeepBreaks,   // codes 0..31 vanish, except tab, LF and CR (left as they are)
};

struct KeyboardPair {
    unsigned char source;
    unsigned char target;
};

// 256 pairs in list order; pair i has source byte i.
const std::array<KeyboardPair, kEntryCount>& keyboardPairs();

// Single-byte case mapping of code page 1251 (Latin and Cyrillic letters). A byte without
// the other case form maps to itself.
unsigned char toLower1251(unsigned char byte);
unsigned char toUpper1251(unsigned char byte);
std::string toLower1251(std::string_view text);

WrittenFields applyPreset(SubstitutionTable& table, PresetKind kind);
WrittenFields applyKeyboardPairs(SubstitutionTable& table, bool lowerCase);
WrittenFields applySubstitutionString(SubstitutionTable& table, std::string_view text);

// Every byte of input replaced by its entry; with width > 0 the result is cut into lines.
std::string decodeText(const SubstitutionTable& table, std::string_view input, int width);

// The same, into a buffer the caller keeps: a large text is not allocated anew every time.
void decodeTextInto(const SubstitutionTable& table, std::string_view input, int width, std::string& output);

// text cut into pieces of pieceLength bytes (pieceLength >= 1), each followed by CR LF.
std::string cutIntoLines(std::string_view text, std::size_t pieceLength);
// The same into the caller's buffer; text must not share storage with result.
void cutIntoLinesInto(std::string_view text, std::size_t pieceLength, std::string& result);

}  // namespace vintrel

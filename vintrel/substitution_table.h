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

// Each returns the entries it wrote, for the window to copy into their code fields.
WrittenFields applyPreset(SubstitutionTable& table, PresetKind kind);
WrittenFields applyKeyboardPairs(SubstitutionTable& table, bool lowerCase);
WrittenFields applySubstitutionString(SubstitutionTable& table, std::string_view text);

// Every byte of input replaced by its entry; with width > 0 the result is cut into lines.
[[nodiscard]] std::string decodeText(const SubstitutionTable& table, std::string_view input, int width);

// Bytes of decodeText(table, input, 0), without making it.
[[nodiscard]] std::size_t decodedLength(const SubstitutionTable& table, std::string_view input);

// The same into output, a buffer that the caller keeps between decodes so that a large text is not
// allocated anew every time; no other memory outlives the call. input must not share storage with output.
void decodeTextInto(const SubstitutionTable& table, std::string_view input, int width, std::string& output);

// text cut into pieces of pieceLength bytes (pieceLength >= 1), each followed by CR LF.
[[nodiscard]] std::string cutIntoLines(std::string_view text, std::size_t pieceLength);

}  // namespace vintrel

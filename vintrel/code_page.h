// Code page 1251, the 8-bit text of the table and the editors, to and from Unicode, and its letter case.
#pragma once

#include <string>
#include <string_view>

namespace vintrel {

// What a character that code page 1251 has not becomes.
constexpr char kNoCharacter = '?';

// Every byte 1..255 has a character of its own and comes back unchanged: 0x98, which 1251 leaves
// unassigned, stands for the control character U+0098.
[[nodiscard]] std::string utf8From1251(std::string_view bytes);

// Bytes of utf8From1251(bytes), without making it.
[[nodiscard]] std::size_t utf8LengthOf1251(std::string_view bytes);
[[nodiscard]] std::u16string utf16From1251(std::string_view bytes);

// One byte per character; a character outside 1251 (beyond 16 bits included) and a malformed
// UTF-8 sequence become kNoCharacter.
[[nodiscard]] std::string cp1251FromUtf8(std::string_view utf8);
[[nodiscard]] std::string cp1251FromUtf16(std::u16string_view text);

// Single-byte case mapping of Latin and Cyrillic letters; a byte without the other case form maps
// to itself.
[[nodiscard]] unsigned char toLower1251(unsigned char byte);
[[nodiscard]] unsigned char toUpper1251(unsigned char byte);
[[nodiscard]] std::string toLower1251(std::string_view text);

}  // namespace vintrel

// ZX Spectrum tapes as its ROM saves them (a header block and a data block a file, each with its
// flag and XOR checksum), written as a .tap through libspectrum, and the pieces of tokenised BASIC a
// loader on such a tape is made of. For the programs of the kit that write loadable tapes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kit::zx {

// The header types of a program and of a block of bytes (CODE).
inline constexpr std::uint8_t kProgramFile = 0;
inline constexpr std::uint8_t kCodeFile = 3;
// A CODE header's second parameter, as SAVE writes it.
inline constexpr std::uint16_t kCodeParameter = 32768;
inline constexpr std::uint8_t kEndOfLine = 0x0D;
inline constexpr std::size_t kNameLength = 10;

using TapeName = std::array<std::uint8_t, kNameLength>;

// One file: its header's type, name and two parameters (a program: its autostart line and its
// length; CODE: its address and kCodeParameter), then its data.
struct TapeFile {
    std::uint8_t type = kCodeFile;
    TapeName name{};
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::span<const std::uint8_t> data;
};

// The name as a header holds it: cut or padded with spaces to 10 characters, each character that is
// not printable ASCII (a control code, anything beyond ASCII, one per UTF-8 character) as '?'.
[[nodiscard]] TapeName tapeName(const std::string& name);

// The .tap bytes of the files in order; nothing when libspectrum cannot write them.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> tapImage(const std::vector<TapeFile>& files);

// Appends a number as the ROM stores a typed one: its digits, 0x0E and its five-byte integer form.
void appendNumber(std::vector<std::uint8_t>& line, std::uint16_t value);

// Appends a statement's bytes, after a ':' unless the line is still empty.
void appendStatement(std::vector<std::uint8_t>& line, std::initializer_list<std::uint8_t> bytes);

// A program of one line as the ROM keeps it: the line number high byte first, the length of the
// statements low byte first, then the statements (ended with kEndOfLine by the caller).
[[nodiscard]] std::vector<std::uint8_t> oneLineProgram(std::uint16_t number,
                                                       const std::vector<std::uint8_t>& statements);

// Starts libspectrum the first time it is asked for; whether it is ready.
[[nodiscard]] bool libspectrumReady();

}  // namespace kit::zx

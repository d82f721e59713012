// A .tap tape of a laid-out animation: a BASIC loader that runs itself, the code blocks, the first screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "difference_scan.h"

namespace palomir {

// One block of code the tape loads.
struct TapeCode {
    std::uint16_t address = 0;
    // 128K: the RAM bank (0-7, not 2 or 5) paged at 0xC000 while the block loads; the block then lies
    // wholly in 0xC000..0xFFFF. Nothing on a 48K tape.
    std::optional<std::uint8_t> bank;
    std::vector<std::uint8_t> bytes;
};

// What the tape holds, in loading order: the BASIC loader, the code blocks, the first screen.
struct TapeContent {
    std::string name;                // the headers' name: see buildTape
    std::uint16_t clearAddress = 0;  // the loader's CLEAR: below every code block, above the loader
    std::vector<TapeCode> code;      // loaded in this order
    ScreenDump firstScreen{};        // loaded last, as SCREEN$, over the loading messages
    std::uint16_t start = 0;         // RANDOMIZE USR start: the player, which never returns
};

enum class TapeOutcome {
    Written,
    NoCode,          // content.code is empty
    EmptyBlock,      // a code block has no bytes (the ROM cannot load 0 bytes)
    PastTheTop,      // a code block runs past 0xFFFF
    BelowClear,      // a code block starts at or below clearAddress, where BASIC lives
    ClearTooLow,     // clearAddress is below kBasicProgramAddress + the loader's length + kLoaderRoom
    WrongBank,       // a bank above 7, bank 2 or 5 (always at 0x8000 and 0x4000: load them there), a
                     // bank on a block that is not wholly in 0xC000..0xFFFF, or a block without a bank
                     // that reaches 0xC000 on a tape with banks
    Overlap,         // two code blocks share memory (the same address in the same bank, or both unbanked)
    StartNotLoaded,  // start is in no code block that is paged in when the loader ends: an
                     // unbanked one or one of the bank paged last
    EncodeFailed,    // libspectrum could not write the tape
};

struct TapeResult {
    TapeOutcome outcome = TapeOutcome::Written;
    std::size_t block = 0;            // the code block at fault (the later one of an Overlap)
    std::vector<std::uint8_t> bytes;  // the .tap file, on Written
};

// Where the ROM puts a BASIC program loaded from tape (a machine with no interfaces attached).
inline constexpr std::uint16_t kBasicProgramAddress = 23755;
// Bytes kept free between the end of the loader and clearAddress: the program's variables, the
// workspace LOAD uses for headers, the calculator stack and the machine stack.
inline constexpr std::uint16_t kLoaderRoom = 256;

// The .tap bytes of the content: standard ROM blocks (a header, flag 0x00, then its data, flag 0xFF,
// each with its XOR checksum) of the BASIC loader (autostart line 10), every code block in order, and
// the screen as 6912 bytes at 16384. The loader is one line:
//   10 CLEAR clearAddress: LOAD ""CODE : ... : LOAD ""SCREEN$ : RANDOMIZE USR start
// where a code block with a bank is preceded by POKE 23388,16+bank: OUT 32765,16+bank (bit 4
// keeps the 48K BASIC ROM paged; 23388 is the 128K ROM's copy of what it last sent to that port, from
// which it sends the port again whenever it swaps ROMs, so the OUT alone would be undone at once).
// The last bank sent stays paged when the player starts. A 48K tape has neither statement; a tape with
// banks loads from 128 BASIC only (48 BASIC locks the paging). Every number is stored as the ROM
// stores a typed one: its digits, then 0x0E and its five-byte integer form. Every header carries the
// name cut or padded with spaces to 10 characters, each character that is not printable ASCII (a
// control code, anything beyond ASCII, one per UTF-8 character) as '?'. Checks the content first.
[[nodiscard]] TapeResult buildTape(const TapeContent& content);

}  // namespace palomir

// Where an animation lives in a 48K or 128K machine: the first screen, the routines of every pair
// (in uncontended memory first), their address table and the player that calls them in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "difference_scan.h"

namespace palomir {

enum class Machine : std::uint8_t {
    K48,   // 48K: RAM from 0x4000 to 0xFFFF
    K128,  // 128K: banks 5 and 2 at 0x4000 and 0x8000, one of the eight at 0xC000 through port 0x7FFD
};

// T-states from one frame interrupt to the next.
inline constexpr std::int64_t kFrameTStates48 = 69888;
inline constexpr std::int64_t kFrameTStates128 = 70908;

// Where one routine is: its address and, at 0xC000 and above on the 128K machine, its bank.
struct PlacedCode {
    std::uint16_t address = 0;
    std::uint8_t bank = 0;
};

// How much code one RAM bank holds and how much room is left in it, on the 128K machine.
struct BankUse {
    int bank = 0;
    std::int64_t code = 0;
    std::int64_t free = 0;
};

struct PlayerSettings {
    bool keepHl = false;           // the routines change HL (the fast form): the player keeps its own
    int framesPerStep = 1;         // clamped to 1..255
    std::uint16_t floor = 0x5B00;  // the lowest address the layout uses (a tape's loader lives below)
};

// The machine's memory with everything in place.
struct MemoryImage {
    Machine machine = Machine::K48;
    std::vector<std::uint8_t> banks;  // 8 banks of 16K: byte o of bank b at b * 0x4000 + o
    std::vector<PlacedCode> placed;   // each routine, in list order
    std::uint16_t playerAddress = 0;  // where to start: the player never returns
    std::uint16_t stackTop = 0;       // SP at the start
    std::uint16_t tableAddress = 0;   // the address table: per routine its address (and on 128K the
    std::uint16_t tableEnd = 0;       // value for port 0x7FFD)
    std::uint16_t lowestCode = 0;     // the lowest address of code below 0xC000 (the fixed part when none)
    std::int64_t bytesUsed = 0;       // of the RAM from floor up: table, routines, player and stack
    std::int64_t bytesFree = 0;       // the rest of it
    std::int64_t contendedBytes = 0;  // bytes of routines in memory the display contends for
    std::vector<BankUse> bankUse;     // 128K: the banks that hold routines or may, in order of preference
};

// What a machine's layout can hold from `floor` up, and what it needs for routines of these sizes
// (the fixed part included).
struct LayoutNeeds {
    std::int64_t needed = 0;
    std::int64_t available = 0;
};

// The 48K layout: the address table at floor, the routines from the top of the free RAM down (so
// 0x8000 and above first, below only when they do not fit there), the player's fixed part at the top
// (interrupt handler 0xFDFD, vector table 0xFE00, player 0xFF01, stack down from 0xFFFE).
// The 128K layout: the fixed part at the top of bank 2 (0xBDBD, 0xBE00, 0xBF01, 0xBFFE), the table at
// floor; each routine, the largest first, goes to the first place it fits of: bank 2 above 0x8000,
// banks 0, 4 and 6, banks 1, 3 and 7 (contended on the 128K and +2), below 0x8000 in bank 5. The player
// writes each routine's bank to port 0x7FFD before calling it.
// Nothing when the routines do not fit; `needs` says by how much.
[[nodiscard]] std::optional<MemoryImage> layOutMemory(Machine machine, const ScreenDump& firstScreen,
                                                      const std::vector<std::vector<std::uint8_t>>& routines,
                                                      const PlayerSettings& settings, LayoutNeeds& needs);

// The byte at an address with a bank paged at 0xC000 (the 48K machine has bank 0 there).
[[nodiscard]] std::size_t bankOffset(std::uint16_t address, std::uint8_t pagedBank);

}  // namespace palomir

// The memory of a 48K or 128K machine holding an animation: placement of the routines, the address
// table, the interrupt handler, its vector table and the player.
#include "memory_layout.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace palomir {

namespace {

constexpr std::uint32_t kBankBytes = 0x4000;
constexpr std::uint32_t kUncontendedStart = 0x8000;
constexpr std::uint32_t kPagedStart = 0xC000;

// The fixed part of a layout, at the top of the RAM the machine never pages out:
//   handler      EI; RET (its high and low byte equal, so that a vector table of one byte value
//                points at it)
//   vectorTable  257 bytes of that value, from a page boundary: with I = its page, any byte on the
//                bus gives the handler's address (I outside 0x40..0x7F, which breaks up the display)
//   player       the code below
//   stackTop     the stack grows down from here to the player's end (the player's return address,
//                HL around a fast routine, its 4 bytes, an interrupt's return address)
// All of it counts as used: its spare bytes are no use to a routine.
struct Fixed {
    std::uint16_t handler;
    std::uint16_t vectorTable;
    std::uint16_t player;
    std::uint16_t stackTop;
    std::uint32_t end;  // one past the fixed part
};
constexpr Fixed kFixed48 = {0xFDFD, 0xFE00, 0xFF01, 0xFFFE, 0x10000};
constexpr Fixed kFixed128 = {0xBDBD, 0xBE00, 0xBF01, 0xBFFE, 0xC000};

// The value for port 0x7FFD that pages a bank at 0xC000 and keeps the normal screen and the 48K ROM.
std::uint8_t pagingValue(std::uint8_t bank) {
    return static_cast<std::uint8_t>(0x10 | bank);
}

// The player: sets interrupt mode 2, then for each table entry waits framesPerStep frame interrupts,
// (on 128K pages the entry's bank in) and calls the entry's routine; after the last it starts over.
//
//           DI / LD SP,stackTop / LD A,page / LD I,A / IM 2 / EI
//  restart: LD HL,table
//  step:    LD B,frames
//  wait:    HALT / DJNZ wait
//           LD E,(HL) / INC HL / LD D,(HL) / INC HL
//  (128K)   LD A,(HL) / INC HL / LD BC,0x7FFD / OUT (C),A
//           LD (call+1),DE
//  (keepHl) PUSH HL
//  call:    CALL routine (its operand set just above; a default routine keeps B, DE and HL)
//  (keepHl) POP HL
//           LD A,L / CP low(tableEnd) / JR NZ,step / LD A,H / CP high(tableEnd) / JR NZ,step
//           JR restart
std::vector<std::uint8_t> playerCode(Machine machine, const Fixed& fixed, bool keepHl, std::uint16_t table,
                                     std::uint16_t tableEnd, int frames) {
    std::vector<std::uint8_t> code;
    const auto low = [](unsigned word) {
        return static_cast<std::uint8_t>(word & 0xFF);
    };
    const auto high = [](unsigned word) {
        return static_cast<std::uint8_t>(word >> 8);
    };
    // A JR to target, its opcode given: the offset counts from the end of the instruction.
    const auto jump = [&code](std::uint8_t opcode, std::size_t target) {
        code.push_back(opcode);
        code.push_back(
            static_cast<std::uint8_t>(static_cast<int>(target) - static_cast<int>(code.size() + 1)));
    };
    code.insert(code.end(), {0xF3, 0x31, low(fixed.stackTop), high(fixed.stackTop), 0x3E,
                             high(fixed.vectorTable), 0xED, 0x47, 0xED, 0x5E, 0xFB});
    const std::size_t restart = code.size();
    code.insert(code.end(), {0x21, low(table), high(table)});
    const std::size_t step = code.size();
    code.insert(code.end(),
                {0x06, static_cast<std::uint8_t>(frames), 0x76, 0x10, 0xFD, 0x5E, 0x23, 0x56, 0x23});
    if (machine == Machine::K128) {
        code.insert(code.end(), {0x7E, 0x23, 0x01, 0xFD, 0x7F, 0xED, 0x79});
    }
    // LD (call+1),DE: the CALL follows this instruction (4 bytes) and PUSH HL.
    const unsigned callOperand = fixed.player + static_cast<unsigned>(code.size()) + 4 + (keepHl ? 1 : 0) + 1;
    code.insert(code.end(), {0xED, 0x53, low(callOperand), high(callOperand)});
    if (keepHl) {
        code.push_back(0xE5);
    }
    code.insert(code.end(), {0xCD, 0x00, 0x00});
    if (keepHl) {
        code.push_back(0xE1);
    }
    code.insert(code.end(), {0x7D, 0xFE, low(tableEnd)});
    jump(0x20, step);
    code.insert(code.end(), {0x7C, 0xFE, high(tableEnd)});
    jump(0x20, step);
    jump(0x18, restart);
    return code;
}

// The offset in the banks of an address below 0xC000 (banks 5 and 2) or at 0xC000 and above in bank.
std::size_t offsetOf(std::uint32_t address, std::uint8_t bank) {
    if (address < kUncontendedStart) {
        return 5 * kBankBytes + (address - 0x4000);
    }
    if (address < kPagedStart) {
        return 2 * kBankBytes + (address - kUncontendedStart);
    }
    return bank * kBankBytes + (address - kPagedStart);
}

// Places the routines for one machine below the fixed part and (128K) in the paged banks; false when
// one does not fit.
bool place(Machine machine, const std::vector<std::vector<std::uint8_t>>& routines, std::uint32_t tableEnd,
           MemoryImage& image) {
    const Fixed& fixed = machine == Machine::K48 ? kFixed48 : kFixed128;
    if (tableEnd > fixed.handler) {
        return false;
    }
    std::uint32_t top = fixed.handler;  // code below the fixed part goes from here down
    image.placed.assign(routines.size(), PlacedCode{});
    // Below the fixed part, down to no lower than floor: false when there is no room.
    const auto placeBelow = [&](std::size_t i, std::uint32_t floor) {
        if (top < floor + routines[i].size()) {
            return false;
        }
        top -= static_cast<std::uint32_t>(routines[i].size());
        image.placed[i] = {static_cast<std::uint16_t>(top), 0};
        return true;
    };
    if (machine == Machine::K48) {
        for (std::size_t i = 0; i < routines.size(); ++i) {
            if (!placeBelow(i, tableEnd)) {
                return false;
            }
        }
        image.lowestCode = static_cast<std::uint16_t>(top);
        return true;
    }
    // The largest first, each to the first place it fits.
    std::vector<std::size_t> order(routines.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return routines[a].size() > routines[b].size(); });
    constexpr std::array<std::uint8_t, 6> kPagedBanks = {0, 4, 6, 1, 3, 7};
    std::array<std::uint32_t, 8> bankUsed{};
    const std::uint32_t uncontendedFloor = std::max(kUncontendedStart, tableEnd);
    for (const std::size_t i : order) {
        const std::size_t size = routines[i].size();
        if (placeBelow(i, uncontendedFloor)) {
            continue;
        }
        const auto bank = std::find_if(kPagedBanks.begin(), kPagedBanks.end(),
                                       [&](std::uint8_t b) { return bankUsed[b] + size <= kBankBytes; });
        if (bank != kPagedBanks.end()) {
            image.placed[i] = {static_cast<std::uint16_t>(kPagedStart + bankUsed[*bank]), *bank};
            bankUsed[*bank] += static_cast<std::uint32_t>(size);
            continue;
        }
        if (!placeBelow(i, tableEnd)) {
            return false;
        }
    }
    image.lowestCode = static_cast<std::uint16_t>(top);
    // Bank 2 from 0x8000 (or the table's end) to the fixed part, bank 5 from the table's end to 0x8000.
    const auto span = [](std::uint32_t from, std::uint32_t to) {
        return std::int64_t{to > from ? to - from : 0};
    };
    const std::int64_t bank2Room = span(uncontendedFloor, fixed.handler);
    const std::int64_t bank2Code = span(std::max(top, uncontendedFloor), fixed.handler);
    const std::int64_t bank5Room = span(tableEnd, kUncontendedStart);
    const std::int64_t bank5Code = span(top, kUncontendedStart);
    image.bankUse = {{2, bank2Code, bank2Room - bank2Code}};
    for (const std::uint8_t b : kPagedBanks) {
        image.bankUse.push_back({b, bankUsed[b], kBankBytes - bankUsed[b]});
    }
    image.bankUse.push_back({5, bank5Code, bank5Room - bank5Code});
    return true;
}

}  // namespace

std::size_t bankOffset(std::uint16_t address, std::uint8_t pagedBank) {
    return offsetOf(address, pagedBank);
}

std::optional<MemoryImage> layOutMemory(Machine machine, const ScreenDump& firstScreen,
                                        const std::vector<std::vector<std::uint8_t>>& routines,
                                        const PlayerSettings& settings, LayoutNeeds& needs) {
    const Fixed& fixed = machine == Machine::K48 ? kFixed48 : kFixed128;
    const std::uint32_t entryBytes = machine == Machine::K48 ? 2 : 3;
    const std::uint32_t tableEnd = settings.floor + entryBytes * static_cast<std::uint32_t>(routines.size());
    std::int64_t codeBytes = 0;
    for (const auto& routine : routines) {
        codeBytes += static_cast<std::int64_t>(routine.size());
    }
    const std::int64_t pagedBytes = machine == Machine::K48 ? 0 : 6 * std::int64_t{kBankBytes};
    needs.available = static_cast<std::int64_t>(fixed.end) - settings.floor + pagedBytes;
    needs.needed = static_cast<std::int64_t>(tableEnd) - settings.floor + codeBytes +
                   (static_cast<std::int64_t>(fixed.end) - fixed.handler);

    MemoryImage image;
    image.machine = machine;
    if (needs.needed > needs.available || !place(machine, routines, tableEnd, image)) {
        return std::nullopt;
    }
    image.bytesUsed = needs.needed;
    image.bytesFree = needs.available - needs.needed;
    image.playerAddress = fixed.player;
    image.stackTop = fixed.stackTop;
    image.tableAddress = settings.floor;
    image.tableEnd = static_cast<std::uint16_t>(tableEnd);

    std::vector<std::uint8_t>& banks = image.banks;
    banks.assign(8 * kBankBytes, 0);
    std::copy(firstScreen.begin(), firstScreen.end(),
              banks.begin() + static_cast<std::ptrdiff_t>(offsetOf(0x4000, 0)));
    for (std::size_t i = 0; i < routines.size(); ++i) {
        // Byte by byte: a routine below 0xC000 may run on from bank 5 into bank 2, and on the 48K machine
        // into bank 0.
        const PlacedCode& where = image.placed[i];
        for (std::size_t b = 0; b < routines[i].size(); ++b) {
            const std::uint32_t address = where.address + static_cast<std::uint32_t>(b);
            banks[offsetOf(address, where.bank)] = routines[i][b];
            const bool contended =
                address < kUncontendedStart ||
                (address >= kPagedStart && machine == Machine::K128 && where.bank % 2 == 1);
            image.contendedBytes += contended ? 1 : 0;
        }
        std::size_t entry = offsetOf(settings.floor + entryBytes * static_cast<std::uint32_t>(i), 0);
        banks[entry] = static_cast<std::uint8_t>(where.address & 0xFF);
        banks[entry + 1] = static_cast<std::uint8_t>(where.address >> 8);
        if (machine == Machine::K128) {
            banks[entry + 2] = pagingValue(where.bank);
        }
    }

    const std::size_t handler = offsetOf(fixed.handler, 0);
    banks[handler] = 0xFB;      // EI
    banks[handler + 1] = 0xC9;  // RET
    std::fill_n(banks.begin() + static_cast<std::ptrdiff_t>(offsetOf(fixed.vectorTable, 0)), 257,
                static_cast<std::uint8_t>(fixed.handler & 0xFF));
    const int frames = std::clamp(settings.framesPerStep, 1, 255);
    const std::vector<std::uint8_t> player = playerCode(machine, fixed, settings.keepHl, settings.floor,
                                                        static_cast<std::uint16_t>(tableEnd), frames);
    std::copy(player.begin(), player.end(),
              banks.begin() + static_cast<std::ptrdiff_t>(offsetOf(fixed.player, 0)));
    return image;
}

}  // namespace palomir

// The Z80 the fuzz targets run routines on: 64K of RAM in libz80ex, writes allowed only where
// mayWrite says (the first other one is kept), 0xFF on every port and on the bus. One machine lives
// for the whole run.
#pragma once

#include <array>
#include <cstdint>

#include <z80ex/z80ex.h>

namespace palomir::fuzzing {

// The callbacks are left out of the coverage instrumentation: they run for every memory access and
// add no feature worth keeping an input for.
struct Machine {
    std::array<std::uint8_t, 0x10000> memory{};
    std::array<bool, 0x10000> mayWrite{};
    bool strayWrite = false;
    std::uint16_t strayAddress = 0;
    Z80EX_CONTEXT* cpu = nullptr;

    [[clang::no_sanitize("coverage")]] static Z80EX_BYTE read(Z80EX_CONTEXT*, Z80EX_WORD address, int,
                                                              void* self) {
        return static_cast<Machine*>(self)->memory[address];
    }
    [[clang::no_sanitize("coverage")]] static void write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value,
                                                         void* self) {
        auto* machine = static_cast<Machine*>(self);
        if (!machine->mayWrite[address] && !machine->strayWrite) {
            machine->strayWrite = true;
            machine->strayAddress = address;
        }
        machine->memory[address] = value;
    }
    static Z80EX_BYTE portRead(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
    static void portWrite(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
    static Z80EX_BYTE intRead(Z80EX_CONTEXT*, void*) { return 0xFF; }

    Machine() {
        cpu = z80ex_create(&read, this, &write, this, &portRead, this, &portWrite, this, &intRead, this);
    }
};

inline Machine& machine() {
    static Machine* instance = new Machine;  // lives for the whole run
    return *instance;
}

}  // namespace palomir::fuzzing

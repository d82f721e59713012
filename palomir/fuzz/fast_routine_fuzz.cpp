// Builds two screens from the input (a base screen over one value, a few values or all of them,
// then runs of bytes changed in either, of one value, a few or stepping), scans them in the order and
// attribute setting the input picks, plans the fast routine and runs its machine code in a Z80
// emulator at a load address the input picks. Checks that it costs no more T-states and bytes than
// the default form, that its code has the planned length, and that the run leaves exactly the second
// screen in the scanned area, writes no other byte (a changed screen byte or the stack it declares
// below the return address), returns with SP just above the return address, keeps every register the
// contract keeps (the alternate set, IY, I, the interrupt state and mode) and takes exactly the
// planned T-states.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "code_emitters.h"
#include "difference_scan.h"
#include "fast_routine.h"
#include "z80_machine.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <z80ex/z80ex.h>

namespace {

using palomir::ScanOrder;
using palomir::ScreenDump;
using palomir::Store;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fast_routine: %s\n", what);
    __builtin_trap();
}

// ---- the screens ----------------------------------------------------------------------------------

std::pair<ScreenDump, ScreenDump> screensFrom(FuzzedDataProvider& input) {
    ScreenDump base{};
    // A base of one value, of pseudo-random bytes over a few values, or over all of them.
    const auto kind = input.ConsumeIntegralInRange<int>(0, 2);
    const auto fill = input.ConsumeIntegral<std::uint8_t>();
    std::uint32_t seed = input.ConsumeIntegral<std::uint32_t>() | 1u;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (std::uint8_t& byte : base) {
        const std::uint32_t r = next();
        byte = kind == 0   ? fill
               : kind == 1 ? static_cast<std::uint8_t>(fill + r % 4)
                           : static_cast<std::uint8_t>(r);
    }
    ScreenDump oldScreen = base;
    ScreenDump newScreen = base;
    // Runs: short ones anywhere, or long ones up to the whole screen, of one value, of a value
    // stepping along the run, or of a few values in any order (what the held registers are for); a
    // stride other than 1 walks down columns or across the thirds.
    const auto runs = input.ConsumeIntegralInRange<int>(0, 24);
    for (int r = 0; r < runs && input.remaining_bytes() > 0; ++r) {
        ScreenDump& target = input.ConsumeBool() ? newScreen : oldScreen;
        const auto offset = input.ConsumeIntegralInRange<std::size_t>(0, palomir::kScreenBytes - 1);
        const std::size_t length = input.ConsumeBool()
                                       ? input.ConsumeIntegralInRange<std::size_t>(1, 40)
                                       : input.ConsumeIntegralInRange<std::size_t>(1, palomir::kScreenBytes);
        const std::size_t stride =
            input.ConsumeBool() ? 1 : input.ConsumeIntegralInRange<std::size_t>(2, 256);
        const auto value = input.ConsumeIntegral<std::uint8_t>();
        const auto step = input.ConsumeIntegral<std::uint8_t>();
        const auto palette = input.ConsumeIntegralInRange<std::uint32_t>(0, 6);  // 0: stepping
        for (std::size_t i = 0; i < length && offset + i * stride < palomir::kScreenBytes; ++i) {
            target[offset + i * stride] = palette == 0
                                              ? static_cast<std::uint8_t>(value + step * i)
                                              : static_cast<std::uint8_t>(value + step * (next() % palette));
        }
    }
    return {oldScreen, newScreen};
}

// ---- the Z80 run ----------------------------------------------------------------------------------

// The checking code is left out of the coverage instrumentation: its loops over every byte would
// cost most of the time and add no feature worth keeping an input for.

constexpr std::uint16_t kLowestLoad = 0x5B00;     // just above the screen
constexpr std::uint16_t kHighestLoad = 0xA000;    // the longest routine (20,993 bytes) ends below 0xF202
constexpr std::uint16_t kReturnAddress = 0xFFF0;  // pushed before the start; reached only by the RET
constexpr std::uint16_t kStackStart = 0xFF00;

using palomir::fuzzing::Machine;
using palomir::fuzzing::machine;

// The registers a fast routine must keep, and the values they are given before the call (the
// interrupt flags and mode come from the input).
constexpr std::array<Z80_REG_T, 5> kKept = {regAF_, regBC_, regDE_, regHL_, regIY};
constexpr std::array<Z80EX_WORD, 5> kKeptValues = {0x1357, 0x2468, 0x3579, 0x468A, 0x68AC};

[[clang::no_sanitize("coverage")]] void check(const ScreenDump& oldScreen, const ScreenDump& newScreen,
                                              ScanOrder order, bool attributes, std::uint16_t load,
                                              int interruptState, Z80EX_WORD changedValue) {
    // Reused from call to call, as a run reuses them: each plan and emit must replace the old content.
    static std::vector<Store> stores;
    static std::vector<std::uint8_t> code;
    static palomir::FastRoutine routine;

    palomir::scanDifferences(oldScreen, newScreen, order, attributes, stores);
    routine.plan(stores);
    const palomir::RoutineCost cost = routine.cost();
    const palomir::RoutineCost defaultCost = palomir::defaultRoutineCost(stores.size());
    if (cost.tStates > defaultCost.tStates || cost.bytes > defaultCost.bytes) {
        std::fprintf(stderr, "%zu stores: %lld T-states and %d bytes, the default form %lld and %d\n",
                     stores.size(), static_cast<long long>(cost.tStates), cost.bytes,
                     static_cast<long long>(defaultCost.tStates), defaultCost.bytes);
        fail("the fast routine costs more than the default form");
    }
    routine.emitBin(code);
    if (code.size() != static_cast<std::size_t>(cost.bytes)) {
        std::fprintf(stderr, "%zu bytes of code, %d planned\n", code.size(), cost.bytes);
        fail("the code is not as long as planned");
    }

    Machine& m = machine();
    // HALT everywhere else, so that a stray jump stops making progress; the screen, the code and
    // the return address.
    m.memory.fill(0x76);
    std::copy(oldScreen.begin(), oldScreen.end(), m.memory.begin() + palomir::kScreenAddress);
    std::copy(code.begin(), code.end(), m.memory.begin() + load);
    m.memory[kStackStart] = kReturnAddress & 0xFF;
    m.memory[kStackStart + 1u] = kReturnAddress >> 8;
    m.mayWrite.fill(false);
    for (const Store& store : stores) {
        m.mayWrite[store.address] = true;
    }
    for (int below = 1; below <= palomir::kFastRoutineStack; ++below) {
        m.mayWrite[static_cast<std::size_t>(kStackStart - below)] = true;
    }
    m.strayWrite = false;

    z80ex_reset(m.cpu);
    z80ex_set_reg(m.cpu, regPC, load);
    z80ex_set_reg(m.cpu, regSP, kStackStart);
    for (std::size_t r = 0; r < kKept.size(); ++r) {
        z80ex_set_reg(m.cpu, kKept[r], kKeptValues[r]);
    }
    for (Z80_REG_T reg : {regAF, regBC, regDE, regHL, regIX}) {
        z80ex_set_reg(m.cpu, reg, changedValue);
    }
    const auto iff = static_cast<Z80EX_WORD>(interruptState % 2);
    const Z80EX_WORD mode = static_cast<Z80EX_WORD>(interruptState / 2);
    z80ex_set_reg(m.cpu, regI, 0x3F);
    z80ex_set_reg(m.cpu, regIFF1, iff);
    z80ex_set_reg(m.cpu, regIFF2, iff);
    z80ex_set_reg(m.cpu, regIM, mode);

    // Every instruction takes at least 4 T-states: a routine past its planned time by more than
    // one instruction has gone wrong, whatever it does next.
    std::int64_t tStates = 0;
    bool returned = false;
    while (tStates <= cost.tStates + 23) {
        tStates += z80ex_step(m.cpu);
        if (z80ex_last_op_type(m.cpu) == 0 && z80ex_get_reg(m.cpu, regPC) == kReturnAddress) {
            returned = true;
            break;
        }
    }
    if (!returned) {
        fail("the routine does not return in its planned time");
    }
    if (m.strayWrite) {
        std::fprintf(stderr, "a write to 0x%04X\n", static_cast<unsigned>(m.strayAddress));
        fail("the routine writes a byte other than a changed screen byte or its stack");
    }
    if (tStates != cost.tStates) {
        std::fprintf(stderr, "%zu stores: %lld T-states run, %lld planned\n", stores.size(),
                     static_cast<long long>(tStates), static_cast<long long>(cost.tStates));
        fail("the routine's run time differs from its cost");
    }
    if (z80ex_get_reg(m.cpu, regSP) != kStackStart + 2) {
        fail("SP is not just above the return address after the RET");
    }
    for (std::size_t r = 0; r < kKept.size(); ++r) {
        if (z80ex_get_reg(m.cpu, kKept[r]) != kKeptValues[r]) {
            std::fprintf(stderr, "register %d holds 0x%04X\n", static_cast<int>(r),
                         static_cast<unsigned>(z80ex_get_reg(m.cpu, kKept[r])));
            fail("the routine changes a register it must keep");
        }
    }
    if (z80ex_get_reg(m.cpu, regI) != 0x3F || z80ex_get_reg(m.cpu, regIFF1) != iff ||
        z80ex_get_reg(m.cpu, regIFF2) != iff || z80ex_get_reg(m.cpu, regIM) != mode) {
        fail("the routine changes I or the interrupt state");
    }
    const std::size_t scanned = attributes ? palomir::kScreenBytes : palomir::kBitmapBytes;
    for (std::size_t p = 0; p < palomir::kScreenBytes; ++p) {
        const std::uint8_t expected = p < scanned ? newScreen[p] : oldScreen[p];
        if (m.memory[palomir::kScreenAddress + p] != expected) {
            std::fprintf(stderr, "offset %zu holds %u after the run, expected %u\n", p,
                         m.memory[palomir::kScreenAddress + p], expected);
            fail("the routine does not turn the first screen into the second");
        }
    }
    // The code itself is never written (mayWrite covers only the screen), nor the return address.
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const ScanOrder order = input.ConsumeBool() ? ScanOrder::DisplayLines : ScanOrder::Linear;
    const bool attributes = input.ConsumeBool();
    const auto load = input.ConsumeIntegralInRange<std::uint16_t>(kLowestLoad, kHighestLoad);
    const auto interruptState = input.ConsumeIntegralInRange<int>(0, 5);  // IFF off or on, IM 0..2
    const auto changedValue = input.ConsumeIntegral<Z80EX_WORD>();
    const auto [oldScreen, newScreen] = screensFrom(input);
    check(oldScreen, newScreen, order, attributes, load, interruptState, changedValue);
    return 0;
}

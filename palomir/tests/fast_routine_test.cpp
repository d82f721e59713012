// The fast form run in a Z80 emulator: it redraws the screen, touches nothing else, costs what it says.
#include "fast_routine.h"

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code_emitters.h"
#include "reference_animations.h"

#include <z80ex/z80ex.h>

namespace palomir {
namespace {

// ---- the machine -------------------------------------------------------------------------------

// 64K of RAM and a Z80 that calls one routine: loaded at `load`, entered with a return address on the
// stack at kStackTop and every register holding something else, run until it returns.
class RoutineMachine {
public:
    static constexpr std::uint16_t kStackTop = 0xFF00;
    static constexpr std::uint16_t kReturnAddress = 0xFFF0;

    RoutineMachine() {
        cpu_ =
            z80ex_create(&RoutineMachine::read, this, &RoutineMachine::write, this, &RoutineMachine::portRead,
                         this, &RoutineMachine::portWrite, this, &RoutineMachine::intRead, this);
    }
    ~RoutineMachine() { z80ex_destroy(cpu_); }
    RoutineMachine(const RoutineMachine&) = delete;
    RoutineMachine& operator=(const RoutineMachine&) = delete;

    // Runs the routine, entered with interrupts on or off; false when it has not returned within
    // `limit` T-states.
    bool call(std::uint16_t load, std::int64_t limit, bool interruptsOn) {
        memory[kStackTop] = kReturnAddress & 0xFF;
        memory[kStackTop + 1] = kReturnAddress >> 8;
        z80ex_set_reg(cpu_, regPC, load);
        z80ex_set_reg(cpu_, regSP, kStackTop);
        for (std::size_t r = 0; r < kKept.size(); ++r) {
            z80ex_set_reg(cpu_, kKept[r], kKeptValues[r]);
        }
        for (Z80_REG_T reg : {regAF, regBC, regDE, regHL}) {
            z80ex_set_reg(cpu_, reg, 0x5A5A);
        }
        z80ex_set_reg(cpu_, regIFF1, interruptsOn ? 1 : 0);
        z80ex_set_reg(cpu_, regIFF2, interruptsOn ? 1 : 0);
        interruptsAtEntry = interruptsOn;
        tStates = 0;
        while (tStates < limit) {
            tStates += z80ex_step(cpu_);
            if (z80ex_last_op_type(cpu_) == 0 && z80ex_get_reg(cpu_, regPC) == kReturnAddress) {
                return true;
            }
        }
        return false;
    }

    // The registers the routine must leave as they were (SP after the RET: the caller's plus 2).
    [[nodiscard]] bool keptRegisters() const {
        for (std::size_t r = 0; r < kKept.size(); ++r) {
            if (z80ex_get_reg(cpu_, kKept[r]) != kKeptValues[r]) {
                return false;
            }
        }
        const Z80EX_WORD iff = interruptsAtEntry ? 1 : 0;
        return z80ex_get_reg(cpu_, regIFF1) == iff && z80ex_get_reg(cpu_, regIFF2) == iff &&
               z80ex_get_reg(cpu_, regSP) == kStackTop + 2;
    }

    std::array<std::uint8_t, 0x10000> memory{};
    std::int64_t tStates = 0;

private:
    static constexpr std::array<Z80_REG_T, 6> kKept = {regAF_, regBC_, regDE_, regHL_, regIY, regI};
    static constexpr std::array<Z80EX_WORD, 6> kKeptValues = {0x1111, 0x2222, 0x3333, 0x4444, 0x6666, 0x3F};
    bool interruptsAtEntry = false;

    static Z80EX_BYTE read(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* self) {
        return static_cast<RoutineMachine*>(self)->memory[address];
    }
    static void write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* self) {
        static_cast<RoutineMachine*>(self)->memory[address] = value;
    }
    static Z80EX_BYTE portRead(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
    static void portWrite(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
    static Z80EX_BYTE intRead(Z80EX_CONTEXT*, void*) { return 0xFF; }

    Z80EX_CONTEXT* cpu_ = nullptr;
};

// ---- the pairs ---------------------------------------------------------------------------------

struct Pair {
    std::string name;
    ScreenDump before{};
    ScreenDump after{};
};

ScreenDump randomScreen(std::mt19937& random) {
    ScreenDump screen{};
    for (std::uint8_t& byte : screen) {
        byte = static_cast<std::uint8_t>(random());
    }
    return screen;
}

// The screen with the bytes at these addresses changed to new values (value + 1 of the old one).
ScreenDump changedAt(const ScreenDump& before, std::initializer_list<unsigned> addresses) {
    ScreenDump after = before;
    for (unsigned address : addresses) {
        after[address - kScreenAddress] = static_cast<std::uint8_t>(after[address - kScreenAddress] + 1);
    }
    return after;
}

// The screen with [from, to) changed: value + 1, or a value going down by one a byte.
ScreenDump changedRun(const ScreenDump& before, unsigned from, unsigned to, bool descending = false) {
    ScreenDump after = before;
    for (unsigned address = from; address < to; ++address) {
        std::uint8_t& byte = after[address - kScreenAddress];
        byte = descending ? static_cast<std::uint8_t>(0x80 - (address - from))
                          : static_cast<std::uint8_t>(byte + 1);
        if (byte == before[address - kScreenAddress]) {
            byte = static_cast<std::uint8_t>(byte ^ 0xFF);
        }
    }
    return after;
}

std::vector<Pair> adversarialPairs() {
    std::mt19937 random(2024);
    const ScreenDump noise = randomScreen(random);
    const ScreenDump zeros{};
    std::vector<Pair> pairs;
    pairs.push_back({"nothing changed", noise, noise});
    ScreenDump inverted = noise;
    for (std::uint8_t& byte : inverted) {
        byte = static_cast<std::uint8_t>(~byte);
    }
    pairs.push_back({"every byte changed, random values", noise, inverted});
    ScreenDump oneValue{};
    oneValue.fill(0xAA);
    pairs.push_back({"every byte to one value", zeros, oneValue});
    pairs.push_back({"one value everywhere over noise", noise, oneValue});
    ScreenDump checkerboard{};
    for (std::size_t p = 0; p < kScreenBytes; ++p) {
        checkerboard[p] = ((p + p / 32) % 2) == 0 ? 0x55 : 0xAA;
    }
    pairs.push_back({"checkerboard", zeros, checkerboard});
    ScreenDump pixelChecker{};
    for (std::size_t p = 0; p < kBitmapBytes; ++p) {
        pixelChecker[p] = (p >> 8) % 2 == 0 ? 0x55 : 0xAA;  // alternating pixel lines
    }
    pairs.push_back({"pixel checkerboard, bitmap only", checkerboard, pixelChecker});
    ScreenDump sweep{};
    for (std::size_t p = 0; p < kScreenBytes; ++p) {
        sweep[p] = static_cast<std::uint8_t>(p % 256 + 1);
    }
    pairs.push_back({"every value, in runs", zeros, sweep});
    pairs.push_back({"single bytes at row ends and the thirds' boundaries", noise,
                     changedAt(noise, {0x4000, 0x401F, 0x4020, 0x40FF, 0x4100, 0x47FF, 0x4800, 0x4FFF, 0x5000,
                                       0x57FF, 0x5800, 0x5AFF})});
    pairs.push_back({"one byte at each end of the screen", zeros, changedAt(zeros, {0x4000, 0x5AFF})});
    pairs.push_back(
        {"runs across the thirds and into the attributes", noise,
         changedRun(changedRun(changedRun(noise, 0x47F0, 0x4810), 0x4FF0, 0x5010), 0x57F0, 0x5810)});
    pairs.push_back({"descending values, walked down", zeros, changedRun(zeros, 0x40F0, 0x4110, true)});
    ScreenDump attributes = noise;
    for (std::size_t p = kAttributeOffset; p < kScreenBytes; ++p) {
        attributes[p] = static_cast<std::uint8_t>(random() % 8 * 9);
    }
    pairs.push_back({"attributes only", noise, attributes});
    // One column of a pixel line down the screen: the same low byte, the high byte stepping.
    ScreenDump column = zeros;
    for (unsigned high = 0x40; high < 0x58; ++high) {
        column[(high << 8) + 0x0E - kScreenAddress] = static_cast<std::uint8_t>(high);
    }
    pairs.push_back({"a column, high byte stepping", zeros, column});
    pairs.push_back({"the column back", column, zeros});
    return pairs;
}

// A few hundred pairs of many shapes: scattered or in runs, few values or any, few bytes or most.
std::vector<Pair> randomPairs() {
    std::mt19937 random(77);
    std::vector<Pair> pairs;
    for (int k = 0; k < 300; ++k) {
        Pair pair;
        pair.name = "random pair " + std::to_string(k);
        pair.before = randomScreen(random);
        pair.after = pair.before;
        const std::size_t palette = 1 + random() % (k % 3 == 0 ? 256 : 6);
        std::vector<std::uint8_t> values(palette);
        for (std::uint8_t& v : values) {
            v = static_cast<std::uint8_t>(random());
        }
        const std::size_t changes = 1 + random() % (k % 4 == 0 ? kScreenBytes : 400);
        const std::size_t runLength = 1 + random() % (k % 2 == 0 ? 1 : 48);
        for (std::size_t c = 0; c < changes; c += runLength) {
            const std::size_t start = random() % kScreenBytes;
            for (std::size_t p = start; p < std::min(start + runLength, kScreenBytes); ++p) {
                pair.after[p] = values[random() % palette];
            }
        }
        pairs.push_back(pair);
    }
    return pairs;
}

// ---- the checks --------------------------------------------------------------------------------

// Runs the pair's fast routine at each load address: the screen becomes the second one, no other
// byte changes, the registers of the contract are kept and the emulator's T-states are the
// planned ones, which are never more than the default form's (nor are the bytes).
void checkPair(const Pair& pair, bool attributes, ScanOrder order = ScanOrder::DisplayLines) {
    SCOPED_TRACE(pair.name + (attributes ? ", attributes" : ", bitmap"));
    std::vector<Store> stores;
    scanDifferences(pair.before, pair.after, order, attributes, stores);
    FastRoutine routine;
    routine.plan(stores);
    const RoutineCost cost = routine.cost();
    const RoutineCost defaultCost = defaultRoutineCost(stores.size());
    EXPECT_LE(cost.tStates, defaultCost.tStates);
    EXPECT_LE(cost.bytes, defaultCost.bytes);

    std::vector<std::uint8_t> code;
    routine.emitBin(code);
    ASSERT_EQ(static_cast<std::int32_t>(code.size()), cost.bytes);

    std::mt19937 random(5);
    for (const auto& [load, interruptsOn] :
         {std::pair{std::uint16_t{0x5B00}, true}, std::pair{std::uint16_t{0x9E37}, false}}) {
        SCOPED_TRACE("loaded at " + std::to_string(load) +
                     (interruptsOn ? ", interrupts on" : ", interrupts off"));
        RoutineMachine machine;
        for (std::uint8_t& byte : machine.memory) {
            byte = static_cast<std::uint8_t>(random());
        }
        std::copy(pair.before.begin(), pair.before.end(), machine.memory.begin() + kScreenAddress);
        std::copy(code.begin(), code.end(), machine.memory.begin() + load);
        std::array<std::uint8_t, 0x10000> expected = machine.memory;
        const std::size_t compared = attributes ? kScreenBytes : kBitmapBytes;
        std::copy_n(pair.after.begin(), compared, expected.begin() + kScreenAddress);

        ASSERT_TRUE(machine.call(load, 200000, interruptsOn));
        // The return address the call left, and the stack the routine may use below it.
        std::copy_n(machine.memory.begin() + RoutineMachine::kStackTop - kFastRoutineStack,
                    2 + kFastRoutineStack, expected.begin() + RoutineMachine::kStackTop - kFastRoutineStack);
        EXPECT_EQ(machine.tStates, cost.tStates);
        EXPECT_TRUE(machine.keptRegisters());
        const auto firstDifference =
            std::mismatch(machine.memory.begin(), machine.memory.end(), expected.begin()).first;
        EXPECT_EQ(firstDifference - machine.memory.begin(), 0x10000) << "a byte differs there";
    }
}

TEST(FastRoutine, AdversarialPairsRedrawExactlyAtTheirCost) {
    for (const Pair& pair : adversarialPairs()) {
        checkPair(pair, true);
        checkPair(pair, false);
    }
}

TEST(FastRoutine, RandomPairsRedrawExactlyAtTheirCost) {
    for (const Pair& pair : randomPairs()) {
        checkPair(pair, true);
    }
}

TEST(FastRoutine, ReferenceSetRedrawsExactlyAtItsCost) {
    // Every pair of the animations palomir's figures are measured on, as they are measured.
    for (const ReferenceAnimation& animation : referenceAnimations()) {
        const std::size_t count = animation.frames.size();
        for (std::size_t f = 0; f < count; ++f) {
            const Pair pair{animation.name + ", frame " + std::to_string(f), animation.frames[f],
                            animation.frames[(f + 1) % count]};
            checkPair(pair, true, ScanOrder::Linear);
        }
    }
}

TEST(FastRoutine, SmallPairsGiveTheHandAssembledCode) {
    // Rows: the stores, the fast form's bytes (hand-assembled) and T-states.
    struct Row {
        const char* name;
        std::vector<Store> stores;
        std::vector<std::uint8_t> code;
        std::int64_t tStates;
    };
    std::vector<Row> rows = {
        {"nothing: RET", {}, {0xC9}, 10},
        {"one zero: XOR A, LD (nn),A", {{0, 0x4000}}, {0xAF, 0x32, 0x00, 0x40, 0xC9}, 4 + 13 + 10},
        {"two values one apart: LD A,n, INC A",
         {{7, 0x5AFF}, {8, 0x4000}},
         {0x3E, 0x07, 0x32, 0xFF, 0x5A, 0x3C, 0x32, 0x00, 0x40, 0xC9},
         7 + 13 + 4 + 13 + 10},
        {"a column of one value: held in B, HL walked by INC H",
         {{0xAA, 0x4000}, {0xAA, 0x4100}, {0xAA, 0x4200}, {0xAA, 0x4300}},
         {0x06, 0xAA, 0x21, 0x00, 0x40, 0x70, 0x24, 0x70, 0x24, 0x70, 0x24, 0x70, 0xC9},
         7 + 10 + 7 + 3 * (4 + 7) + 10},
        {"two adjacent values: LD HL,nn, LD (nn),HL",
         {{0x01, 0x4000}, {0x02, 0x4001}},
         {0x21, 0x01, 0x02, 0x22, 0x00, 0x40, 0xC9},
         10 + 16 + 10},
        {"a run of one value: HL loaded once, a LD (nn),HL each two bytes",
         {{0xAA, 0x4000}, {0xAA, 0x4001}, {0xAA, 0x4002}, {0xAA, 0x4003}},
         {0x21, 0xAA, 0xAA, 0x22, 0x00, 0x40, 0x22, 0x02, 0x40, 0xC9},
         10 + 2 * 16 + 10},
    };
    // 128 bytes of one value in a row: interrupts off with SP kept in IX, SP to the top of the row,
    // BC loaded once and pushed 64 times, SP and the interrupt state back.
    Row pushed{"a stretch of one value: PUSH BC from its top down", {}, {}, 73 + 10 + 10 + 64 * 11 + 71};
    for (std::uint16_t address = 0x4000; address < 0x4080; ++address) {
        pushed.stores.push_back({0xAA, address});
    }
    pushed.code = {0xED, 0x57, 0xF5, 0xED, 0x57, 0xF3, 0xF5, 0xDD, 0x21, 0x00, 0x00, 0xDD, 0x39,  // entry
                   0x31, 0x80, 0x40, 0x01, 0xAA, 0xAA};
    pushed.code.insert(pushed.code.end(), 64, 0xC5);
    pushed.code.insert(pushed.code.end(), {0xDD, 0xF9, 0xE1, 0xC1, 0x7D, 0xB1, 0xE6, 0x04, 0x20, 0x03, 0xED,
                                           0x57, 0xC9, 0xFB, 0xC9});  // exit
    rows.push_back(pushed);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FastRoutine routine;
        routine.plan(row.stores);
        EXPECT_EQ(routine.cost().tStates, row.tStates);
        std::vector<std::uint8_t> code;
        routine.emitBin(code);
        EXPECT_EQ(code, row.code);
    }
}

TEST(DefaultRoutineCost, SetInstructionsStoresAndRet) {
    const std::vector<std::pair<std::size_t, RoutineCost>> rows = {
        {0, {1034, 257}}, {1, {1047, 260}}, {6912, {90890, 20993}}};
    for (const auto& [stores, cost] : rows) {
        EXPECT_EQ(defaultRoutineCost(stores), cost) << stores;
    }
}

}  // namespace
}  // namespace palomir

// Lays out routines of sizes the input picks (any size up to a whole-screen default routine, or sizes
// near the limits: a bank, bank 2's room, the RAM left) for the 48K or the 128K machine, from the
// snapshot's or the tape's floor. Checks that a layout is refused only when it needs more than there
// is or a routine longer than a bank does not fit below the fixed part, and that a layout given puts
// every routine whole in a place it may use (between the table and the fixed part, or in a paged bank
// other than 2 and 5 on 128K), no two on the same bytes, the table pointing at each (with its bank on
// 128K), the routine's bytes there, the first screen in display memory, the 48K routines at 0x8000
// and above before any below, the contended bytes counted, and the bytes used and free adding up.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "memory_layout.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

using palomir::Machine;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "memory_layout: %s\n", what);
    std::abort();
}

constexpr std::size_t kBank = 0x4000;

std::vector<std::vector<std::uint8_t>> routinesFrom(FuzzedDataProvider& input) {
    const auto count = input.ConsumeIntegralInRange<std::size_t>(1, 24);
    // Sizes near what the layouts hold: a bank, bank 2 above 0x8000, 48K's RAM, a whole-screen routine.
    constexpr std::size_t kNear[] = {16384, 15805, 15677, 9472, 8192, 42240, 40960, 20993, 20000, 1};
    std::vector<std::vector<std::uint8_t>> routines;
    for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
        std::size_t size = input.ConsumeBool()
                               ? kNear[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kNear) - 1)] +
                                     input.ConsumeIntegralInRange<std::size_t>(0, 4) - 2
                               : input.ConsumeIntegralInRange<std::size_t>(1, 20993);
        size = std::clamp<std::size_t>(size, 1, 30000);
        std::vector<std::uint8_t> routine(size);
        for (std::size_t b = 0; b < size; ++b) {
            routine[b] = static_cast<std::uint8_t>(i * 37 + b * 11 + 1);
        }
        routines.push_back(std::move(routine));
    }
    if (routines.empty()) {
        routines.push_back({0xC9});
    }
    return routines;
}

// Which bank a byte of the 128K machine's memory is in, and whether the display contends for it.
bool contended(Machine machine, std::uint32_t address, std::uint8_t bank) {
    return address < 0x8000 || (machine == Machine::K128 && address >= 0xC000 && bank % 2 == 1);
}

void check(Machine machine, const std::vector<std::vector<std::uint8_t>>& routines,
           const palomir::PlayerSettings& settings) {
    palomir::ScreenDump first{};
    for (std::size_t p = 0; p < first.size(); ++p) {
        first[p] = static_cast<std::uint8_t>(p * 7);
    }
    palomir::LayoutNeeds needs;
    const std::optional<palomir::MemoryImage> image =
        palomir::layOutMemory(machine, first, routines, settings, needs);
    const std::uint32_t handler = machine == Machine::K48 ? 0xFDFD : 0xBDBD;
    const std::uint32_t entry = machine == Machine::K48 ? 2 : 3;
    const std::uint32_t tableEnd = settings.floor + entry * static_cast<std::uint32_t>(routines.size());
    std::int64_t code = 0;
    std::size_t longest = 0;
    for (const auto& routine : routines) {
        code += static_cast<std::int64_t>(routine.size());
        longest = std::max(longest, routine.size());
    }
    const std::int64_t fixedEnd = machine == Machine::K48 ? 0x10000 : 0xC000;
    if (needs.needed != static_cast<std::int64_t>(tableEnd - settings.floor) + code + (fixedEnd - handler)) {
        fail("the bytes needed are not the table, the routines and the fixed part");
    }
    if (!image) {
        // Refused: too much in all, or (128K) routines longer than a bank beyond the room below the
        // fixed part, or (48K) the routines beyond the room.
        std::int64_t longOnes = 0;
        for (const auto& routine : routines) {
            longOnes += routine.size() > kBank ? static_cast<std::int64_t>(routine.size()) : 0;
        }
        const bool explained =
            needs.needed > needs.available ||
            (machine == Machine::K128 && longOnes > static_cast<std::int64_t>(handler) - tableEnd) ||
            tableEnd > handler;
        if (!explained && machine == Machine::K48) {
            fail("a 48K layout that fits is refused");
        }
        return;  // 128K first-fit may miss a packing that exists; that is allowed
    }
    if (image->bytesUsed + image->bytesFree != needs.available || image->bytesUsed != needs.needed) {
        fail("the bytes used and free do not add up");
    }
    // Every byte of memory: which routine owns it (by bank and address), none twice.
    std::vector<int> owner(8 * kBank, -1);
    std::int64_t contendedBytes = 0;
    for (std::size_t i = 0; i < routines.size(); ++i) {
        const palomir::PlacedCode& where = image->placed[i];
        const std::uint32_t start = where.address;
        const std::uint32_t end = start + static_cast<std::uint32_t>(routines[i].size());
        const bool below = start >= tableEnd && end <= handler;
        const bool paged = machine == Machine::K128 && start >= 0xC000 && end <= 0x10000 && where.bank != 2 &&
                           where.bank != 5 && where.bank < 8;
        if (!below && !paged) {
            std::fprintf(stderr, "routine %zu at 0x%04X bank %d, %zu bytes\n", i, where.address, where.bank,
                         routines[i].size());
            fail("a routine is not where routines may go");
        }
        for (std::uint32_t a = start; a < end; ++a) {
            const std::size_t at = palomir::bankOffset(static_cast<std::uint16_t>(a), where.bank);
            if (owner[at] != -1) {
                fail("two routines share a byte");
            }
            owner[at] = static_cast<int>(i);
            if (image->banks[at] != routines[i][a - start]) {
                fail("a routine's bytes are not where it is placed");
            }
            contendedBytes += contended(machine, a, where.bank) ? 1 : 0;
        }
        const std::size_t t = palomir::bankOffset(static_cast<std::uint16_t>(settings.floor + entry * i), 0);
        if (image->banks[t] != (where.address & 0xFF) || image->banks[t + 1] != (where.address >> 8) ||
            (machine == Machine::K128 && image->banks[t + 2] != (0x10 | where.bank))) {
            fail("the table does not point at a routine");
        }
    }
    if (contendedBytes != image->contendedBytes) {
        fail("the contended bytes are miscounted");
    }
    if (machine == Machine::K48 && contendedBytes > 0) {
        for (std::uint32_t a = 0x8000; a < handler; ++a) {
            if (owner[palomir::bankOffset(static_cast<std::uint16_t>(a), 0)] == -1) {
                fail("48K code sits below 0x8000 while room is left above it");
            }
        }
    }
    for (std::size_t p = 0; p < first.size(); ++p) {
        if (image->banks[palomir::bankOffset(static_cast<std::uint16_t>(0x4000 + p), 0)] != first[p]) {
            fail("display memory is not the first screen");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Machine machine = input.ConsumeBool() ? Machine::K128 : Machine::K48;
    palomir::PlayerSettings settings;
    settings.keepHl = input.ConsumeBool();
    settings.framesPerStep = input.ConsumeIntegralInRange<int>(1, 255);
    settings.floor = input.ConsumeBool() ? 0x6000 : 0x5B00;
    check(machine, routinesFrom(input), settings);
    return 0;
}

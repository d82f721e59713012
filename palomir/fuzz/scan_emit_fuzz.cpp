// Builds two screens from the input (a base screen, then runs of bytes changed in either), scans
// them in both orders with and without attributes and emits both formats. Checks that the scan
// equals a plain model (differing bytes in scan order, bucketed by new value), that the Bin routine
// has pairSize bytes and, run in a Z80 emulator over the first screen, leaves exactly the second one
// in the scanned area (the rest untouched, no write elsewhere) in routineTStates T-states, and that
// the Inc text, read back by a small parser of its four line forms, assembles to the same bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "code_emitters.h"
#include "difference_scan.h"
#include "snapshot.h"
#include "z80_machine.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <z80ex/z80ex.h>

namespace {

using palomir::ScanOrder;
using palomir::ScreenDump;
using palomir::Store;

[[noreturn]] void fail(const char* what, ScanOrder order, bool attributes) {
    std::fprintf(stderr, "scan_emit (%s, %s attributes): %s\n",
                 order == ScanOrder::Linear ? "linear" : "display lines", attributes ? "with" : "without",
                 what);
    __builtin_trap();
}

// ---- the screens ----------------------------------------------------------------------------------

std::pair<ScreenDump, ScreenDump> screensFrom(FuzzedDataProvider& input) {
    ScreenDump base{};
    // A base of one value, or pseudo-random bytes over a few values (so that value groups hold many
    // stores) or over all of them.
    const auto kind = input.ConsumeIntegralInRange<int>(0, 2);
    const auto fill = input.ConsumeIntegral<std::uint8_t>();
    std::uint32_t seed = input.ConsumeIntegral<std::uint32_t>() | 1u;
    for (std::uint8_t& byte : base) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        byte = kind == 0   ? fill
               : kind == 1 ? static_cast<std::uint8_t>(seed % 4)
                           : static_cast<std::uint8_t>(seed);
    }
    ScreenDump oldScreen = base;
    ScreenDump newScreen = base;
    // Runs: short ones anywhere, or long ones up to the whole screen, of one value or of a value
    // stepping along the run.
    const auto runs = input.ConsumeIntegralInRange<int>(0, 24);
    for (int r = 0; r < runs && input.remaining_bytes() > 0; ++r) {
        ScreenDump& target = input.ConsumeBool() ? newScreen : oldScreen;
        const auto offset = input.ConsumeIntegralInRange<std::size_t>(0, palomir::kScreenBytes - 1);
        const std::size_t length = input.ConsumeBool()
                                       ? input.ConsumeIntegralInRange<std::size_t>(1, 40)
                                       : input.ConsumeIntegralInRange<std::size_t>(1, palomir::kScreenBytes);
        const auto value = input.ConsumeIntegral<std::uint8_t>();
        const auto step = input.ConsumeIntegral<std::uint8_t>();
        for (std::size_t i = 0; i < length && offset + i < palomir::kScreenBytes; ++i) {
            target[offset + i] = static_cast<std::uint8_t>(value + step * i);
        }
    }
    return {oldScreen, newScreen};
}

// ---- the model of the scan -----------------------------------------------------------------------

// The checking code is left out of the coverage instrumentation: its loops over every offset would
// cost most of the time and add no feature worth keeping an input for.

// The offsets the scan visits, from the layout: a third of the screen takes 2048 bytes, the lines
// of a character row lie 256 bytes apart, the character rows of a third 32 bytes apart; in display
// order each attribute row follows the first pixel line of its character row.
[[clang::no_sanitize("coverage")]] std::vector<std::size_t> visitOrder(ScanOrder order, bool attributes) {
    std::vector<std::size_t> visit;
    if (order == ScanOrder::Linear) {
        for (std::size_t p = 0; p < (attributes ? 6912u : 6144u); ++p) {
            visit.push_back(p);
        }
        return visit;
    }
    for (std::size_t y = 0; y < 192; ++y) {
        const std::size_t line = 2048 * (y / 64) + 256 * (y % 8) + 32 * (y / 8 % 8);
        for (std::size_t x = 0; x < 32; ++x) {
            visit.push_back(line + x);
        }
        if (attributes && y % 8 == 0) {
            for (std::size_t x = 0; x < 32; ++x) {
                visit.push_back(6144 + 32 * (y / 8) + x);
            }
        }
    }
    return visit;
}

// The visit order and which offsets it covers, for one order and attribute setting; built once.
struct Scan {
    std::vector<std::size_t> visit;
    std::array<bool, palomir::kScreenBytes> scanned{};
};

const Scan& scanOf(ScanOrder order, bool attributes) {
    static const std::array<Scan, 4> scans = [] {
        std::array<Scan, 4> built;
        for (int i = 0; i < 4; ++i) {
            built[static_cast<std::size_t>(i)].visit =
                visitOrder(i < 2 ? ScanOrder::Linear : ScanOrder::DisplayLines, i % 2 == 1);
            for (std::size_t p : built[static_cast<std::size_t>(i)].visit) {
                built[static_cast<std::size_t>(i)].scanned[p] = true;
            }
        }
        return built;
    }();
    return scans[(order == ScanOrder::Linear ? 0u : 2u) + (attributes ? 1u : 0u)];
}

[[clang::no_sanitize("coverage")]] void modelScan(const ScreenDump& oldScreen, const ScreenDump& newScreen,
                                                  const std::vector<std::size_t>& visit,
                                                  std::vector<Store>& stores) {
    static std::array<std::vector<Store>, 256> byValue;
    for (auto& group : byValue) {
        group.clear();
    }
    for (std::size_t p : visit) {
        if (oldScreen[p] != newScreen[p]) {
            byValue[newScreen[p]].push_back(Store{newScreen[p], static_cast<std::uint16_t>(0x4000 + p)});
        }
    }
    stores.clear();
    for (const auto& group : byValue) {
        stores.insert(stores.end(), group.begin(), group.end());
    }
}

// ---- the Z80 run ----------------------------------------------------------------------------------

constexpr std::uint16_t kRoutineAddress = 0x8000;  // the longest routine (20,993 bytes) ends at 0xD201
constexpr std::uint16_t kReturnAddress = 0x0100;   // pushed before the start; reached only by the RET
constexpr std::uint16_t kStackStart = 0xFFEE;

using palomir::fuzzing::Machine;
using palomir::fuzzing::machine;

// Runs the routine over oldScreen; false when it does not return within `instructionLimit`.
[[clang::no_sanitize("coverage")]] bool runRoutine(const std::vector<std::uint8_t>& code,
                                                   const ScreenDump& oldScreen, std::size_t instructionLimit,
                                                   std::int64_t& tStates) {
    Machine& m = machine();
    m.memory.fill(0x76);  // HALT everywhere else, so that a stray jump stops making progress
    std::copy(oldScreen.begin(), oldScreen.end(), m.memory.begin() + 0x4000);
    std::copy(code.begin(), code.end(), m.memory.begin() + kRoutineAddress);
    m.memory[kStackStart] = kReturnAddress & 0xFF;
    m.memory[kStackStart + 1u] = kReturnAddress >> 8;
    m.mayWrite.fill(false);
    std::fill_n(m.mayWrite.begin() + 0x4000, palomir::kScreenBytes, true);  // the screen, nothing else
    m.strayWrite = false;
    z80ex_reset(m.cpu);
    z80ex_set_reg(m.cpu, regPC, kRoutineAddress);
    z80ex_set_reg(m.cpu, regSP, kStackStart);
    tStates = 0;
    for (std::size_t i = 0; i < instructionLimit; ++i) {
        tStates += z80ex_step(m.cpu);
        if (z80ex_get_reg(m.cpu, regPC) == kReturnAddress && z80ex_get_reg(m.cpu, regSP) == kStackStart + 2) {
            return true;
        }
    }
    return false;
}

// ---- the Inc text read back -----------------------------------------------------------------------

// Whether the n characters at `at` are `literal` (n long); written out so that the check stays out
// of the instrumented library code.
[[clang::no_sanitize("coverage")]] bool sameText(const char* at, std::size_t n, const char* literal,
                                                 std::size_t literalLength) {
    if (n != literalLength) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (at[i] != literal[i]) {
            return false;
        }
    }
    return true;
}

// Assembles the text's lines (" xor a", " inc a;N" with N in decimal the value A then holds,
// " ld($HHHH),a" with four upper-case hex digits, " ret" as the last line, each ended by CR LF)
// into `code`; false, with the offending line's start in `error`, on anything else.
[[clang::no_sanitize("coverage")]] bool assembleInc(const std::string& text, std::vector<std::uint8_t>& code,
                                                    std::size_t& error) {
    code.resize(text.size());  // every line is longer than its machine code
    std::size_t out = 0;
    int a = -1;  // unknown until XOR A
    bool returned = false;
    const char* const start = text.data();
    const char* const end = start + text.size();
    for (const char* line = start; line != end;) {
        error = static_cast<std::size_t>(line - start);
        const char* lineEnd = line;
        while (lineEnd != end && *lineEnd != '\r') {
            ++lineEnd;
        }
        if (returned || lineEnd == end || lineEnd + 1 == end || lineEnd[1] != '\n') {
            return false;  // a line after RET, or one not ended by CR LF
        }
        const auto n = static_cast<std::size_t>(lineEnd - line);
        if (sameText(line, n, " xor a", 6)) {
            code[out++] = 0xAF;
            a = 0;
        } else if (n > 7 && sameText(line, 7, " inc a;", 7)) {
            if (a < 0) {
                return false;
            }
            a = (a + 1) & 0xFF;
            int comment = 0;
            for (std::size_t i = 7; i < n; ++i) {
                if (line[i] < '0' || line[i] > '9' || (i == 7 && line[i] == '0' && n > 8)) {
                    return false;
                }
                comment = comment * 10 + (line[i] - '0');
                if (comment > 255) {
                    return false;
                }
            }
            if (comment != a) {
                return false;
            }
            code[out++] = 0x3C;
        } else if (n == 12 && sameText(line, 5, " ld($", 5) && sameText(line + 9, 3, "),a", 3)) {
            unsigned address = 0;
            for (std::size_t i = 5; i < 9; ++i) {
                const char c = line[i];
                const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                if (digit < 0) {
                    return false;
                }
                address = address * 16 + static_cast<unsigned>(digit);
            }
            code[out++] = 0x32;
            code[out++] = static_cast<std::uint8_t>(address & 0xFF);
            code[out++] = static_cast<std::uint8_t>(address >> 8);
        } else if (sameText(line, n, " ret", 4)) {
            code[out++] = 0xC9;
            returned = true;
        } else {
            return false;
        }
        line = lineEnd + 2;
    }
    code.resize(out);
    error = text.size();
    return returned;
}

[[clang::no_sanitize("coverage")]] void check(const ScreenDump& oldScreen, const ScreenDump& newScreen,
                                              ScanOrder order, bool attributes) {
    // Reused from call to call, as a run reuses them: each call must replace the old content.
    static std::vector<Store> stores;
    static std::vector<std::uint8_t> bin;
    static std::string inc;
    static std::vector<std::uint8_t> assembled;
    static std::vector<Store> expectedStores;

    const Scan& scan = scanOf(order, attributes);
    palomir::scanDifferences(oldScreen, newScreen, order, attributes, stores);
    modelScan(oldScreen, newScreen, scan.visit, expectedStores);
    if (stores != expectedStores) {
        fail("the scan differs from the model", order, attributes);
    }

    palomir::emitBin(stores, bin);
    if (bin.size() != static_cast<std::size_t>(palomir::pairSize(stores.size()))) {
        std::fprintf(stderr, "%zu stores: %zu bytes, pairSize %d\n", stores.size(), bin.size(),
                     palomir::pairSize(stores.size()));
        fail("the Bin routine is not pairSize bytes long", order, attributes);
    }

    std::int64_t tStates = 0;
    if (!runRoutine(bin, oldScreen, 256 + stores.size() + 1, tStates)) {
        fail("the Bin routine does not return after its instructions", order, attributes);
    }
    if (machine().strayWrite) {
        fail("the Bin routine writes outside the screen", order, attributes);
    }
    if (tStates != palomir::routineTStates(stores.size())) {
        std::fprintf(stderr, "%zu stores: %lld T-states, routineTStates %lld\n", stores.size(),
                     static_cast<long long>(tStates),
                     static_cast<long long>(palomir::routineTStates(stores.size())));
        fail("the Bin routine's run time differs from routineTStates", order, attributes);
    }
    for (std::size_t p = 0; p < palomir::kScreenBytes; ++p) {
        const std::uint8_t expected = scan.scanned[p] ? newScreen[p] : oldScreen[p];
        if (machine().memory[0x4000 + p] != expected) {
            std::fprintf(stderr, "offset %zu holds %u after the run, expected %u\n", p,
                         machine().memory[0x4000 + p], expected);
            fail("the Bin routine does not turn the first screen into the second", order, attributes);
        }
    }

    palomir::emitInc(stores, inc);
    std::size_t error = 0;
    if (!assembleInc(inc, assembled, error)) {
        const std::size_t lineEnd = std::min(inc.find('\r', error), inc.size());
        std::fprintf(stderr, "at offset %zu: \"%s\"\n", error, inc.substr(error, lineEnd - error).c_str());
        fail("the Inc text does not read back", order, attributes);
    }
    if (assembled != bin) {
        fail("the Inc text describes other bytes than the Bin routine", order, attributes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto [oldScreen, newScreen] = screensFrom(input);
    for (ScanOrder order : {ScanOrder::Linear, ScanOrder::DisplayLines}) {
        for (bool attributes : {false, true}) {
            check(oldScreen, newScreen, order, attributes);
        }
    }
    return 0;
}

// Builds a 48K snapshot of a short sequence of screens made from the input (a base screen, each next one
// with runs of bytes changed) in either format, scan order and attribute setting. Checks the report
// (a pair's bytes and T-states as its Bin routine has them, the RAM's bytes used and free adding up
// to what lies above display memory) and that a sequence is refused exactly when it needs more than
// that; a written snapshot, read back by libspectrum, holds the first screen in display memory and,
// from the address table above it, every pair's Bin routine byte for byte.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <libspectrum.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "code_emitters.h"
#include "difference_scan.h"
#include "snapshot.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>

namespace {

using palomir::ScreenDump;

constexpr std::size_t kMaxScreens = 4;
constexpr std::int64_t kRamAbove = 0x10000 - 0x5B00;  // the RAM above display memory
constexpr std::uint32_t kTableAddress = 0x5B00;       // the routines' address table, right above it
// The player's fixed part at the top of the RAM (handler, vector table, player, stack): one screen
// with no store uses 774 bytes, of which its table word and its 257-byte routine take 259.
constexpr std::int64_t kFixedBytes = 515;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "snapshot: %s\n", what);
    __builtin_trap();
}

// One scratch file per screen for the whole run, in memory and without a name in any folder
// (nothing to clean up); the builder opens them through /proc/self/fd like any path.
struct ScratchFile {
    int fd = ::memfd_create("palomir-fuzz-snapshot", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);

    // Replaces the file's content.
    void write(const ScreenDump& screen) const {
        if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, screen.data(), screen.size(), 0) != static_cast<ssize_t>(screen.size())) {
            std::fprintf(stderr, "cannot write a scratch file\n");
            std::abort();
        }
    }
};

const std::array<ScratchFile, kMaxScreens>& scratch() {
    static const auto* files = new std::array<ScratchFile, kMaxScreens>;  // live for the whole run
    return *files;
}

// A base of one value or of pseudo-random bytes, then per later screen a few runs of changed bytes.
std::vector<ScreenDump> screensFrom(FuzzedDataProvider& input) {
    const auto count = input.ConsumeIntegralInRange<std::size_t>(1, kMaxScreens);
    const bool randomBase = input.ConsumeBool();
    const auto fill = input.ConsumeIntegral<std::uint8_t>();
    std::uint32_t seed = input.ConsumeIntegral<std::uint32_t>() | 1u;
    std::vector<ScreenDump> screens(1);
    for (std::uint8_t& byte : screens[0]) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        byte = randomBase ? static_cast<std::uint8_t>(seed) : fill;
    }
    while (screens.size() < count) {
        ScreenDump next = screens.back();
        const auto runs = input.ConsumeIntegralInRange<int>(0, 6);
        for (int r = 0; r < runs; ++r) {
            const auto offset = input.ConsumeIntegralInRange<std::size_t>(0, palomir::kScreenBytes - 1);
            const auto length = input.ConsumeIntegralInRange<std::size_t>(1, palomir::kScreenBytes);
            const auto value = input.ConsumeIntegral<std::uint8_t>();
            const auto step = input.ConsumeIntegral<std::uint8_t>();
            for (std::size_t i = 0; i < length && offset + i < palomir::kScreenBytes; ++i) {
                next[offset + i] = static_cast<std::uint8_t>(value + step * i);
            }
        }
        screens.push_back(next);
    }
    return screens;
}

// The 64K memory of a 48K snapshot as libspectrum reads it back; false when it cannot.
bool readBack(const std::vector<std::uint8_t>& bytes, palomir::SnapshotFormat format,
              std::vector<std::uint8_t>& memory) {
    libspectrum_snap* snap = libspectrum_snap_alloc();
    const libspectrum_id_t type =
        format == palomir::SnapshotFormat::Z80 ? LIBSPECTRUM_ID_SNAPSHOT_Z80 : LIBSPECTRUM_ID_SNAPSHOT_SNA;
    bool read =
        libspectrum_snap_read(snap, bytes.data(), bytes.size(), type, nullptr) == LIBSPECTRUM_ERROR_NONE &&
        libspectrum_snap_machine(snap) == LIBSPECTRUM_MACHINE_48;
    memory.assign(0x10000, 0);
    constexpr std::array<std::pair<int, std::size_t>, 3> kPages = {{{5, 0x4000}, {2, 0x8000}, {0, 0xC000}}};
    for (const auto& [page, address] : kPages) {
        const libspectrum_byte* data = read ? libspectrum_snap_pages(snap, page) : nullptr;
        if (data == nullptr) {
            read = false;
            break;
        }
        std::copy(data, data + 0x4000, memory.begin() + static_cast<std::ptrdiff_t>(address));
    }
    libspectrum_snap_free(snap);
    return read;
}

// The routines of the pairs, made as the code files are, and what they take of the low RAM.
struct Routines {
    std::vector<std::vector<std::uint8_t>> code;
    std::vector<std::size_t> storeCounts;
    std::int64_t lowBytes = 0;  // the address table and the routines
};

Routines routinesOf(const std::vector<ScreenDump>& screens, const palomir::RunSettings& settings) {
    const std::size_t count = screens.size();
    Routines routines;
    routines.code.resize(count);
    routines.lowBytes = 2 * static_cast<std::int64_t>(count);
    std::vector<palomir::Store> stores;
    for (std::size_t i = 0; i < count; ++i) {
        palomir::scanDifferences(screens[i], screens[palomir::successorIndex(i, count)], settings.order,
                                 settings.includeAttributes, stores);
        palomir::emitBin(stores, routines.code[i]);
        routines.storeCounts.push_back(stores.size());
        routines.lowBytes += static_cast<std::int64_t>(routines.code[i].size());
    }
    return routines;
}

// The report counts every screen and pair, gives each pair its routine's bytes and T-states, and
// splits the RAM above display memory into the table, the routines and the fixed part, and the rest.
void checkReport(const palomir::SnapshotReport& report, const Routines& routines) {
    const std::size_t count = routines.code.size();
    if (report.screenCount != count || report.pairs.size() != count) {
        fail("the report does not count the screens and pairs");
    }
    for (std::size_t i = 0; i < count; ++i) {
        const palomir::SnapshotPair& pair = report.pairs[i];
        const std::int64_t tStates = palomir::routineTStates(routines.storeCounts[i]);
        if (pair.bytes != static_cast<std::int32_t>(routines.code[i].size()) || pair.tStates != tStates ||
            pair.longerThanFrame != (tStates > palomir::kFrameTStates)) {
            std::fprintf(stderr, "pair %zu: %d bytes, %lld T-states; expected %zu, %lld\n", i, pair.bytes,
                         static_cast<long long>(pair.tStates), routines.code[i].size(),
                         static_cast<long long>(tStates));
            fail("a pair's report differs from its Bin routine");
        }
    }
    if (report.bytesUsed + report.bytesFree != kRamAbove) {
        fail("bytes used and free do not add up to the RAM above display memory");
    }
    if (report.bytesUsed != routines.lowBytes + kFixedBytes) {
        std::fprintf(stderr, "%lld bytes used; tables and routines %lld\n",
                     static_cast<long long>(report.bytesUsed), static_cast<long long>(routines.lowBytes));
        fail("the bytes used are not the table, the routines and the fixed part");
    }
}

// A written snapshot, read back, holds the first screen in display memory and every routine where
// the address table says.
void checkMemory(const std::vector<std::uint8_t>& bytes, palomir::SnapshotFormat format,
                 const ScreenDump& firstScreen, const Routines& routines) {
    static std::vector<std::uint8_t> memory;
    if (!readBack(bytes, format, memory)) {
        fail("libspectrum cannot read the snapshot back as a 48K one");
    }
    if (!std::equal(firstScreen.begin(), firstScreen.end(), memory.begin() + 0x4000)) {
        fail("display memory is not the first screen");
    }
    const std::size_t count = routines.code.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<std::uint8_t>& routine = routines.code[i];
        const std::size_t at = memory[kTableAddress + 2 * i] + 256u * memory[kTableAddress + 2 * i + 1];
        if (at < kTableAddress + 2 * count || at + routine.size() > memory.size() ||
            !std::equal(routine.begin(), routine.end(), memory.begin() + static_cast<std::ptrdiff_t>(at))) {
            std::fprintf(stderr, "pair %zu: the table gives 0x%04zX\n", i, at);
            fail("a routine in the snapshot differs from the pair's Bin routine");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    palomir::RunSettings settings;
    settings.order = input.ConsumeBool() ? palomir::ScanOrder::DisplayLines : palomir::ScanOrder::Linear;
    settings.includeAttributes = input.ConsumeBool();
    const auto format = input.ConsumeBool() ? palomir::SnapshotFormat::Sna : palomir::SnapshotFormat::Z80;
    const int framesPerStep =
        input.ConsumeIntegralInRange<int>(palomir::kMinFramesPerStep, palomir::kMaxFramesPerStep);
    const std::vector<ScreenDump> screens = screensFrom(input);

    std::vector<std::string> paths;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        scratch()[i].write(screens[i]);
        paths.push_back(scratch()[i].path);
    }
    std::vector<std::uint8_t> bytes;
    const palomir::SnapshotResult result =
        palomir::buildSnapshot(paths, settings, framesPerStep, format, bytes, palomir::Machine::K48);
    const Routines routines = routinesOf(screens, settings);
    checkReport(result.report, routines);

    if (result.report.bytesUsed > kRamAbove) {
        if (result.outcome != palomir::SnapshotOutcome::TooLarge ||
            result.bytesNeeded != result.report.bytesUsed || result.bytesAvailable != kRamAbove ||
            !bytes.empty()) {
            fail("a sequence that does not fit is not refused with its counts");
        }
        return 0;
    }
    if (result.outcome != palomir::SnapshotOutcome::Written) {
        fail("a sequence that fits is not written");
    }
    checkMemory(bytes, format, screens[0], routines);
    return 0;
}

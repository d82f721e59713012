// A runnable 48K snapshot: the first screen, the routines of every pair and a small player.
#include "snapshot.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <libspectrum.h>
#include <mutex>
#include <span>
#include <string_view>

#include "platform/file_access.h"

namespace palomir {

namespace {

// The RAM above display memory, which the snapshot fills.
constexpr std::uint32_t kRamStart = 0x5B00;
constexpr std::uint32_t kRamEnd = 0x10000;

// The fixed part at the top of the RAM:
//   0xFDFD  the interrupt handler (EI; RET); 0xFDFF is left unused
//   0xFE00  the interrupt vector table, 257 bytes of 0xFD, so that with I = 0xFE any byte on the
//           bus gives the vector 0xFDFD
//   0xFF01  the player
//   ...     the stack, growing down from kStackTop (at most HL, pushed by the fast player, the
//           CALL's return address and that of an interrupt during a routine; a .sna loader puts the
//           start address just below it)
// The address table and the routines grow up from 0x5B00 to the handler. The top is the place for
// the vector table: with I in 0x40..0x7F a 48K machine's display breaks up. All of the fixed part
// counts as used: its spare bytes are no use to a routine.
constexpr std::uint16_t kHandlerAddress = 0xFDFD;
constexpr std::uint16_t kVectorTableAddress = 0xFE00;
constexpr std::uint8_t kVectorByte = 0xFD;
constexpr std::size_t kVectorTableBytes = 257;
constexpr std::uint16_t kPlayerAddress = 0xFF01;
constexpr std::uint16_t kStackTop = 0xFFFE;
constexpr std::int64_t kFixedBytes = kRamEnd - kHandlerAddress;
constexpr std::int64_t kLowAreaBytes = kHandlerAddress - kRamStart;

// The player of default routines. The words marked "patched" are filled in by layOut.
constexpr std::array<std::uint8_t, 42> kPlayer = {
    0xF3,                    // 0xFF01          DI
    0x31, 0x00, 0x00,        // 0xFF02          LD SP,kStackTop (patched)
    0x3E, 0xFE,              // 0xFF05          LD A,0xFE
    0xED, 0x47,              // 0xFF07          LD I,A
    0xED, 0x5E,              // 0xFF09          IM 2
    0xFB,                    // 0xFF0B          EI
    0x21, 0x00, 0x00,        // 0xFF0C restart: LD HL,table (patched)
    0x06, 0x00,              // 0xFF0F step:    LD B,framesPerStep (patched)
    0x76,                    // 0xFF11 wait:    HALT
    0x10, 0xFD,              // 0xFF12          DJNZ wait
    0x5E,                    // 0xFF14          LD E,(HL)
    0x23,                    // 0xFF15          INC HL
    0x56,                    // 0xFF16          LD D,(HL)
    0x23,                    // 0xFF17          INC HL
    0xED, 0x53, 0x1D, 0xFF,  // 0xFF18          LD (call+1),DE
    0xCD, 0x00, 0x00,        // 0xFF1C call:    CALL routine (set just above; a routine keeps B, DE, HL)
    0x7D,                    // 0xFF1F          LD A,L
    0xFE, 0x00,              // 0xFF20          CP low(tableEnd) (patched)
    0x20, 0xEB,              // 0xFF22          JR NZ,step
    0x7C,                    // 0xFF24          LD A,H
    0xFE, 0x00,              // 0xFF25          CP high(tableEnd) (patched)
    0x20, 0xE6,              // 0xFF27          JR NZ,step
    0x18, 0xE1,              // 0xFF29          JR restart
};

// The player of fast routines, which change B, C, D, E, H, L and IX as well as A and F: of these only
// HL, the table pointer, is needed after the call (B and DE are loaded afresh every step), so it is
// pushed before the call and popped after it, 21 T-states a step. The rest is the player above. A
// routine that writes with PUSH turns interrupts off meanwhile and back on before it returns; a frame
// interrupt that falls in that time is lost and the step waits a frame longer.
constexpr std::array<std::uint8_t, 44> kFastPlayer = {
    0xF3,                    // 0xFF01          DI
    0x31, 0x00, 0x00,        // 0xFF02          LD SP,kStackTop (patched)
    0x3E, 0xFE,              // 0xFF05          LD A,0xFE
    0xED, 0x47,              // 0xFF07          LD I,A
    0xED, 0x5E,              // 0xFF09          IM 2
    0xFB,                    // 0xFF0B          EI
    0x21, 0x00, 0x00,        // 0xFF0C restart: LD HL,table (patched)
    0x06, 0x00,              // 0xFF0F step:    LD B,framesPerStep (patched)
    0x76,                    // 0xFF11 wait:    HALT
    0x10, 0xFD,              // 0xFF12          DJNZ wait
    0x5E,                    // 0xFF14          LD E,(HL)
    0x23,                    // 0xFF15          INC HL
    0x56,                    // 0xFF16          LD D,(HL)
    0x23,                    // 0xFF17          INC HL
    0xED, 0x53, 0x1E, 0xFF,  // 0xFF18          LD (call+1),DE
    0xE5,                    // 0xFF1C          PUSH HL
    0xCD, 0x00, 0x00,        // 0xFF1D call:    CALL routine (set just above)
    0xE1,                    // 0xFF20          POP HL
    0x7D,                    // 0xFF21          LD A,L
    0xFE, 0x00,              // 0xFF22          CP low(tableEnd) (patched)
    0x20, 0xE9,              // 0xFF24          JR NZ,step
    0x7C,                    // 0xFF26          LD A,H
    0xFE, 0x00,              // 0xFF27          CP high(tableEnd) (patched)
    0x20, 0xE4,              // 0xFF29          JR NZ,step
    0x18, 0xDF,              // 0xFF2B          JR restart
};

// Where layOut patches a player.
struct PlayerPatches {
    std::size_t stack;
    std::size_t table;
    std::size_t frames;
    std::size_t endLow;
    std::size_t endHigh;
};
constexpr PlayerPatches kPlayerPatches = {2, 12, 15, 32, 37};
constexpr PlayerPatches kFastPlayerPatches = {2, 12, 15, 34, 39};

constexpr std::array<std::uint8_t, 2> kHandler = {
    0xFB,  // EI
    0xC9,  // RET
};

static_assert(kVectorByte * 0x101 == kHandlerAddress);
static_assert(kPlayer[5] == kVectorTableAddress >> 8);
static_assert(kPlayer[25] + 256 * kPlayer[26] == kPlayerAddress + 28);  // the CALL's operand
static_assert(kPlayerAddress + kPlayer.size() + 8 <= kStackTop);        // room for the stack
static_assert(kFastPlayer[25] + 256 * kFastPlayer[26] == kPlayerAddress + 29);
// HL, the CALL, the routine's own stack and an interrupt.
static_assert(kPlayerAddress + kFastPlayer.size() + 6 + kFastRoutineStack <= kStackTop);

// Everything the snapshot holds, before it is written in a format.
struct Layout {
    SnapshotResult result;
    std::vector<std::uint8_t> memory;  // 64K, valid on Written
};

void putWord(std::vector<std::uint8_t>& memory, std::size_t at, std::uint32_t word) {
    memory[at] = static_cast<std::uint8_t>(word & 0xFF);
    memory[at + 1] = static_cast<std::uint8_t>((word >> 8) & 0xFF);
}

Layout layOut(const std::vector<std::string>& screenPaths, const RunSettings& settings, int framesPerStep) {
    Layout layout;
    SnapshotResult& result = layout.result;
    const std::size_t count = screenPaths.size();
    result.report.screenCount = count;

    // The same loads, scans and emits as runGeneration does, into one pair of buffers.
    ScreenBuffers buffers;
    ScreenDump firstScreen{};
    std::vector<Store> stores;
    FastRoutine fast;
    std::vector<std::vector<std::uint8_t>> routines(count);
    for (std::size_t i = 0; i < count; ++i) {
        loadPair(screenPaths, i, buffers, result.unreadableScreens);
        if (i == 0) {
            firstScreen = buffers.oldScreen;
        }
        scanDifferences(buffers.oldScreen, buffers.newScreen, settings.order, settings.includeAttributes,
                        stores);
        SnapshotPair pair;
        if (settings.form == CodeForm::Fast) {
            fast.plan(stores);
            fast.emitBin(routines[i]);
            pair.tStates = fast.cost().tStates;
        } else {
            emitBin(stores, routines[i]);
            pair.tStates = routineTStates(stores.size());
        }
        pair.bytes = static_cast<std::int32_t>(routines[i].size());
        pair.longerThanFrame = pair.tStates > kFrameTStates;
        result.report.pairs.push_back(pair);
    }
    if (!result.unreadableScreens.empty()) {
        result.outcome = SnapshotOutcome::UnreadableScreens;
        return layout;
    }

    std::int64_t lowBytes = 2 * static_cast<std::int64_t>(count);
    for (const auto& routine : routines) {
        lowBytes += static_cast<std::int64_t>(routine.size());
    }
    const std::int64_t available = kRamEnd - kRamStart;
    const std::int64_t needed = lowBytes + kFixedBytes;
    result.report.bytesUsed = needed;
    result.report.bytesFree = available - needed;
    if (lowBytes > kLowAreaBytes) {
        result.outcome = SnapshotOutcome::TooLarge;
        result.bytesNeeded = needed;
        result.bytesAvailable = available;
        return layout;
    }

    std::vector<std::uint8_t>& memory = layout.memory;
    memory.assign(kRamEnd, 0);
    std::copy(firstScreen.begin(), firstScreen.end(), memory.begin() + kScreenAddress);

    const std::uint32_t table = kRamStart;
    const std::uint32_t tableEnd = table + 2 * static_cast<std::uint32_t>(count);
    std::uint32_t at = tableEnd;
    for (std::size_t i = 0; i < count; ++i) {
        putWord(memory, table + 2 * i, at);
        std::copy(routines[i].begin(), routines[i].end(), memory.begin() + at);
        at += static_cast<std::uint32_t>(routines[i].size());
    }

    std::copy(kHandler.begin(), kHandler.end(), memory.begin() + kHandlerAddress);
    std::fill_n(memory.begin() + kVectorTableAddress, kVectorTableBytes, kVectorByte);
    const bool fastPlayer = settings.form == CodeForm::Fast;
    const auto player =
        fastPlayer ? std::span<const std::uint8_t>(kFastPlayer) : std::span<const std::uint8_t>(kPlayer);
    std::copy(player.begin(), player.end(), memory.begin() + kPlayerAddress);
    const PlayerPatches& patches = fastPlayer ? kFastPlayerPatches : kPlayerPatches;
    putWord(memory, kPlayerAddress + patches.stack, kStackTop);
    putWord(memory, kPlayerAddress + patches.table, table);
    const int frames = std::clamp(framesPerStep, kMinFramesPerStep, kMaxFramesPerStep);
    memory[kPlayerAddress + patches.frames] = static_cast<std::uint8_t>(frames);
    memory[kPlayerAddress + patches.endLow] = static_cast<std::uint8_t>(tableEnd & 0xFF);
    memory[kPlayerAddress + patches.endHigh] = static_cast<std::uint8_t>(tableEnd >> 8);
    return layout;
}

bool initLibspectrum() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = libspectrum_init() == LIBSPECTRUM_ERROR_NONE; });
    return ready;
}

// Writes the 48K machine state of the memory in the format; false when libspectrum fails.
bool encode(const std::vector<std::uint8_t>& memory, SnapshotFormat format,
            std::vector<std::uint8_t>& bytes) {
    if (!initLibspectrum()) {
        return false;
    }
    libspectrum_snap* snap = libspectrum_snap_alloc();
    libspectrum_snap_set_machine(snap, LIBSPECTRUM_MACHINE_48);
    // Pages 5, 2 and 0 are what a 48K machine has at 0x4000, 0x8000 and 0xC000; the snapshot
    // owns them and frees them with itself.
    constexpr std::array<std::pair<int, std::size_t>, 3> kPages = {{{5, 0x4000}, {2, 0x8000}, {0, 0xC000}}};
    for (const auto& [page, address] : kPages) {
        auto* data = libspectrum_new(libspectrum_byte, 0x4000);
        std::memcpy(data, memory.data() + address, 0x4000);
        libspectrum_snap_set_pages(snap, page, data);
    }
    libspectrum_snap_set_pc(snap, kPlayerAddress);
    libspectrum_snap_set_sp(snap, kStackTop);
    libspectrum_snap_set_im(snap, 1);
    libspectrum_snap_set_iff1(snap, 0);
    libspectrum_snap_set_iff2(snap, 0);
    libspectrum_snap_set_i(snap, 0x3F);
    libspectrum_snap_set_out_ula(snap, 0);

    libspectrum_byte* buffer = nullptr;
    std::size_t length = 0;
    int flags = 0;
    const libspectrum_id_t type =
        format == SnapshotFormat::Z80 ? LIBSPECTRUM_ID_SNAPSHOT_Z80 : LIBSPECTRUM_ID_SNAPSHOT_SNA;
    const libspectrum_error error = libspectrum_snap_write(&buffer, &length, &flags, snap, type, nullptr, 0);
    const bool written = error == LIBSPECTRUM_ERROR_NONE && buffer != nullptr;
    if (written) {
        bytes.assign(buffer, buffer + length);
    }
    libspectrum_free(buffer);
    libspectrum_snap_free(snap);
    return written;
}

}  // namespace

std::string groupedDigits(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

std::optional<SnapshotFormat> snapshotFormatOf(const std::string& path) {
    if (path.size() < 4) {
        return std::nullopt;
    }
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (extension == ".z80") {
        return SnapshotFormat::Z80;
    }
    if (extension == ".sna") {
        return SnapshotFormat::Sna;
    }
    return std::nullopt;
}

std::int64_t routineTStates(std::size_t storeCount) {
    // XOR A and 255 INC A at 4 each, 13 per LD (nn),A, 10 for the RET.
    return 4 + 255 * 4 + 13 * static_cast<std::int64_t>(storeCount) + 10;
}

SnapshotResult buildSnapshot(const std::vector<std::string>& screenPaths, const RunSettings& settings,
                             int framesPerStep, SnapshotFormat format, std::vector<std::uint8_t>& bytes) {
    Layout layout = layOut(screenPaths, settings, framesPerStep);
    if (layout.result.outcome == SnapshotOutcome::Written && !encode(layout.memory, format, bytes)) {
        layout.result.outcome = SnapshotOutcome::UnwritableFile;
    }
    return layout.result;
}

SnapshotResult writeSnapshot(const std::vector<std::string>& screenPaths, const RunSettings& settings,
                             int framesPerStep, const std::string& snapshotPath) {
    const std::optional<SnapshotFormat> format = snapshotFormatOf(snapshotPath);
    SnapshotResult result;
    if (!format) {
        result.outcome = SnapshotOutcome::UnknownFormat;
        return result;
    }
    // The screens would be read before the snapshot is written, but the listed screen would be lost.
    if (kit::namesOneOf(snapshotPath, screenPaths)) {
        result.outcome = SnapshotOutcome::NamesAScreen;
        return result;
    }
    std::vector<std::uint8_t> bytes;
    result = buildSnapshot(screenPaths, settings, framesPerStep, *format, bytes);
    if (result.outcome != SnapshotOutcome::Written) {
        return result;
    }
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (kit::replaceFile(snapshotPath, data) != kit::ReplaceOutcome::Replaced) {
        result.outcome = SnapshotOutcome::UnwritableFile;
    }
    return result;
}

std::vector<std::string> reportLines(const SnapshotReport& report) {
    std::vector<std::string> lines;
    lines.reserve(report.pairs.size() + 1);
    lines.push_back(groupedDigits(static_cast<std::int64_t>(report.screenCount)) +
                    (report.screenCount == 1 ? " screen, " : " screens, ") + groupedDigits(report.bytesUsed) +
                    " bytes used, " + groupedDigits(report.bytesFree) + " bytes free");
    for (std::size_t i = 0; i < report.pairs.size(); ++i) {
        const SnapshotPair& pair = report.pairs[i];
        std::string line = "pair " + std::to_string(i) + ": " + groupedDigits(pair.bytes) + " bytes, " +
                           groupedDigits(pair.tStates) + " T-states";
        if (pair.longerThanFrame) {
            line += " \u2014 longer than a frame";
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace palomir

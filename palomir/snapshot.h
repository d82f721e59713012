// A runnable 48K or 128K snapshot of a screen sequence: the first screen in display memory, every
// pair's routine, and a player that calls them in turn, one step every few frames, round and round.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "code_emitters.h"
#include "difference_scan.h"
#include "memory_layout.h"

namespace palomir {

enum class SnapshotFormat {
    Z80,  // ".z80", version 3
    Sna,  // ".sna"
    Tap,  // ".tap": a tape that loads with LOAD "" and plays (the layout starts at kTapeFloor)
};

// The lowest address a tape's layout uses: its BASIC loader and the loader's stack live below.
inline constexpr std::uint16_t kTapeFloor = 0x6000;

// The format a file name asks for by its extension (either case), or nothing for another name.
[[nodiscard]] std::optional<SnapshotFormat> snapshotFormatOf(const std::string& path);

// T-states of one frame of a 48K machine: the player steps on the frame interrupt.
inline constexpr std::int64_t kFrameTStates = kFrameTStates48;

// T-states of a routine with that many stores, from its first instruction to the end of its RET
// (the player's CALL is not counted); memory contention is not modelled.
[[nodiscard]] std::int64_t routineTStates(std::size_t storeCount);

struct SnapshotPair {
    std::int32_t bytes = 0;        // the routine's length: the size of the pair's .bin file
    std::int64_t tStates = 0;      // routineTStates of its stores, or the fast routine's cost
    bool longerThanFrame = false;  // tStates above the T-states of the machine's frame
};

struct SnapshotReport {
    std::size_t screenCount = 0;
    std::int64_t bytesUsed = 0;  // of the RAM above display memory: player, tables, routines, stack
    std::int64_t bytesFree = 0;  // what is left of it
    std::vector<SnapshotPair> pairs;
    Machine machine = Machine::K48;
    std::int64_t contendedBytes = 0;  // of the routines, in memory the display contends for
    std::vector<BankUse> banks;       // 128K: each bank's code and room
};

enum class SnapshotOutcome {
    Written,
    UnreadableScreens,  // unreadableScreens names them; nothing written
    TooLarge,        // the routines do not fit the machine's RAM (the 128K machine's when any machine would
                     // do): bytesNeeded and bytesAvailable say by how much; nothing written
    UnknownFormat,   // the name ends in none of ".z80", ".sna" and ".tap"; nothing written
    NamesAScreen,    // the name is one of the listed screen files (links followed); nothing written
    UnwritableFile,  // the snapshot file could not be written; an older file of that name is left as it was
};

struct SnapshotResult {
    SnapshotOutcome outcome = SnapshotOutcome::Written;
    SnapshotReport report;
    std::vector<std::string> unreadableScreens;
    std::int64_t bytesNeeded = 0;     // TooLarge: bytes the sequence needs above display memory
    std::int64_t bytesAvailable = 0;  // TooLarge: bytes there are
};

// The frames per step the player accepts.
inline constexpr int kMinFramesPerStep = 1;
inline constexpr int kMaxFramesPerStep = 255;

// Loads the screens (paths are bytes) in list order with the run's scan order, attribute setting
// and code form (settings.format, estimateOnly and codeFolder are not read), builds every pair's
// Bin routine exactly as runGeneration would write it, lays them out with the player
// (layOutMemory) for the machine given, or for the 48K machine when they fit it and the 128K one
// otherwise, and writes the snapshot through a temporary file (kit::replaceFile). framesPerStep in
// kMinFramesPerStep..kMaxFramesPerStep. Writes nothing unless the name has a snapshot format's
// extension and is none of the list's files, every screen was read and everything fits.
[[nodiscard]] SnapshotResult writeSnapshot(const ScreenList& screens, const RunSettings& settings,
                                           int framesPerStep, const std::string& snapshotPath,
                                           std::optional<Machine> machine = std::nullopt);

// The snapshot's bytes in a given format, as writeSnapshot writes them: same inputs and
// outcomes (but for the file name's), bytes filled only on Written.
// A tape's headers carry tapeName (cut to 10 characters); writeSnapshot gives the file's name.
[[nodiscard]] SnapshotResult buildSnapshot(const ScreenList& screens, const RunSettings& settings,
                                           int framesPerStep, SnapshotFormat format,
                                           std::vector<std::uint8_t>& bytes,
                                           std::optional<Machine> machine = std::nullopt,
                                           const std::string& tapeName = "animation");

// The digits of value grouped in threes by commas, as in "42,240".
[[nodiscard]] std::string groupedDigits(std::int64_t value);

// The report as lines of text (screens, bytes used and free; the machine and the code in contended
// memory; on 128K each bank that holds code; then one line per pair with its bytes and T-states,
// marked where longer than a frame), as the window's report box and the batch mode show it.
[[nodiscard]] std::vector<std::string> reportLines(const SnapshotReport& report);

}  // namespace palomir

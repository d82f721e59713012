// A runnable 48K snapshot of a screen sequence: the first screen in display memory, every pair's
// routine, and a player that calls them in turn, one step every few frames, round and round.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "code_emitters.h"
#include "difference_scan.h"

namespace palomir {

enum class SnapshotFormat {
    Z80,  // ".z80", version 3, 48K
    Sna,  // ".sna", 48K
};

// The format a file name asks for by its extension (either case), or nothing for another name.
[[nodiscard]] std::optional<SnapshotFormat> snapshotFormatOf(const std::string& path);

// T-states of one frame of a 48K machine: the player steps on the frame interrupt.
inline constexpr std::int64_t kFrameTStates = 69888;

// T-states of a routine with that many stores, from its first instruction to the end of its RET
// (the player's CALL is not counted); memory contention is not modelled.
[[nodiscard]] std::int64_t routineTStates(std::size_t storeCount);

struct SnapshotPair {
    std::int32_t bytes = 0;        // the routine's length: the size of the pair's .bin file
    std::int64_t tStates = 0;      // routineTStates of its stores, or the fast routine's cost
    bool longerThanFrame = false;  // tStates > kFrameTStates
};

struct SnapshotReport {
    std::size_t screenCount = 0;
    std::int64_t bytesUsed = 0;  // of the RAM above display memory: player, tables, routines, stack
    std::int64_t bytesFree = 0;  // what is left of it
    std::vector<SnapshotPair> pairs;
};

enum class SnapshotOutcome {
    Written,
    UnreadableScreens,  // unreadableScreens names them; nothing written
    TooLarge,        // report.bytesUsed would exceed the RAM: bytesNeeded and bytesAvailable say by how much;
                     // nothing written
    UnknownFormat,   // the name ends in neither ".z80" nor ".sna"; nothing written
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
// Bin routine exactly as runGeneration would write it, lays out the player (one that keeps HL
// across the call for the fast form, which changes it), and writes the snapshot
// through a temporary file (kit::replaceFile). framesPerStep in
// kMinFramesPerStep..kMaxFramesPerStep. Writes nothing unless the name has a snapshot format's
// extension and is none of the screens, every screen was read and everything fits.
[[nodiscard]] SnapshotResult writeSnapshot(const std::vector<std::string>& screenPaths,
                                           const RunSettings& settings, int framesPerStep,
                                           const std::string& snapshotPath);

// The snapshot's bytes in a given format, as writeSnapshot writes them: same inputs and
// outcomes (but for the file name's), bytes filled only on Written.
[[nodiscard]] SnapshotResult buildSnapshot(const std::vector<std::string>& screenPaths,
                                           const RunSettings& settings, int framesPerStep,
                                           SnapshotFormat format, std::vector<std::uint8_t>& bytes);

// The digits of value grouped in threes by commas, as in "42,240".
[[nodiscard]] std::string groupedDigits(std::int64_t value);

// The report as lines of text (screens, bytes used and free, then one line per pair with its
// bytes and T-states, marked where longer than a frame), as the window's report box and the
// batch mode show it.
[[nodiscard]] std::vector<std::string> reportLines(const SnapshotReport& report);

}  // namespace palomir

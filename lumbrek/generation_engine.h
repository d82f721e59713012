// The generation engine: slots, counters and item lists stepped like odometer wheels, one line each.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "number_formats.h"

namespace lumbrek {

// Index of the entry chosen in a slot selector: the numbers are the selector
// positions, do not renumber.
enum class SlotKind : int {
    None = 0,
    String = 1,
    Counter1 = 2,
    Counter2 = 3,
    Counter3 = 4,
    List1 = 5,
    List2 = 6,
    List3 = 7,
};

inline constexpr int kSlotKindCount = 8;
inline constexpr int kSlotCount = 7;
inline constexpr int kCounterCount = 3;
inline constexpr int kListCount = 3;

// One generated text may not exceed this many bytes unless the caller sets another
// limit: the output field keeps the text plus a style byte per character, and its
// document positions are 32-bit, so texts near 2 GiB cannot be shown at all.
inline constexpr std::uint64_t kDefaultOutputLimit = std::uint64_t{1} << 30;

struct Slot {
    SlotKind kind = SlotKind::None;
    std::u16string text;  // used by kind String only
    // Used by kind String in place of `text` when given: bytes that go into the lines
    // unchanged, UTF-8 or not (the batch mode's texts are argv bytes).
    std::optional<std::string> bytes{};
};

// A counter as typed: begin, end and step are read with readNumber.
struct CounterFields {
    std::u16string begin;
    std::u16string end;
    std::u16string step;
    CounterFormat format = CounterFormat::Decimal;
    std::u16string option;
};

// Snapshot of the window's gadgets taken when "GO!" is pressed.
struct GenerationInput {
    std::array<Slot, kSlotCount> lineSlots;
    std::array<CounterFields, kCounterCount> counters;
    // List 1, list 2, list 3. Items are bytes that go into the text unchanged: UTF-8,
    // or file names that need not be UTF-8.
    std::array<std::span<const std::string>, kListCount> lists;
    bool addEol = false;
    bool lineFeedOnly = false;  // the line end that addEol writes is LF alone instead of CR LF
    bool clearBefore = false;   // the lines replace the output field's text instead of following it
    std::uint64_t maxOutputBytes = kDefaultOutputLimit;
};

enum class GenerationOutcome {
    Text,  // the lines can be written (a check), or all of them were (a run)
    WrongCounter1,
    WrongCounter2,
    WrongCounter3,
    EmptyList1,
    EmptyList2,
    EmptyList3,
    AllNone,
    TooLarge,         // the new text would be larger than maxOutputBytes
    NotEnoughMemory,  // the buffer for the new text could not be allocated
    Cancelled,        // the progress callback or the chunk sink asked to stop
};

struct GenerationResult {
    GenerationOutcome outcome = GenerationOutcome::Text;
    std::uint64_t lineCount = 0;  // product of the pass counts, saturated at 2^64 - 1
    std::string lineCountText;    // the same product in full, digits grouped by commas
    std::uint64_t textSize = 0;   // exact size of the new text in bytes, saturated
    std::uint64_t limit = 0;      // the maxOutputBytes that was applied
};

// Called every few thousand lines with the lines done and the total; returning
// false stops the generation with outcome Cancelled.
using ProgressCallback = std::function<bool(std::uint64_t linesDone, std::uint64_t linesTotal)>;

inline constexpr std::uint64_t kProgressInterval = 1U << 14;

// Receives the text of streamLines in order; returning false stops the generation
// with outcome Cancelled.
using ChunkSink = std::function<bool(std::string_view chunk)>;

// Every chunk but the last holds exactly this many bytes.
inline constexpr std::size_t kChunkBytes = std::size_t{1} << 16;

// The lines alone, handed to `sink` in chunks as they are made, so that memory stays
// constant however many lines there are and however long they are (a line longer than a
// chunk is written in pieces), and the time grows with the text's length alone:
// clearBefore and maxOutputBytes are not read, and no size limit applies (the window
// checks its limit first with checkGeneration). Outcome NotEnoughMemory when its buffer,
// two chunks at most, cannot be allocated.
[[nodiscard]] GenerationResult streamLines(const GenerationInput& input, const ChunkSink& sink,
                                           const ProgressCallback& progress = {});

// The checks and the size limit alone, for an output field of currentOutputSize
// bytes that the lines follow unless clearBefore: outcome Text means streamLines may
// write them. Lets the window refuse before it copies a large old text.
[[nodiscard]] GenerationResult checkGeneration(const GenerationInput& input, std::size_t currentOutputSize);

// The decimal digits of n grouped in threes by commas, as in "1,234,567".
[[nodiscard]] std::string groupedNumber(std::uint64_t n);

}  // namespace lumbrek

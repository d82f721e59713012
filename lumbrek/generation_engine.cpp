// The generation engine: slots, counters and item lists stepped like odometer wheels, one line each.
#include "generation_engine.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace lumbrek {

namespace {

constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

std::uint64_t mulSat(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > kSaturated / a) {
        return kSaturated;
    }
    return a * b;
}

std::uint64_t addSat(std::uint64_t a, std::uint64_t b) {
    return b > kSaturated - a ? kSaturated : a + b;
}

// The nesting levels, outermost first: the three counters, then list 3, list 2, list 1.
constexpr int kLevelCount = 6;

struct Level {
    std::int32_t begin = 0;
    std::int32_t end = 0;
    std::int32_t step = 0;
    bool used = false;
    std::uint64_t passes = 1;  // an idle level makes exactly one pass
};

int levelOf(SlotKind kind) {
    switch (kind) {
        case SlotKind::Counter1:
            return 0;
        case SlotKind::Counter2:
            return 1;
        case SlotKind::Counter3:
            return 2;
        case SlotKind::List3:
            return 3;
        case SlotKind::List2:
            return 4;
        case SlotKind::List1:
            return 5;
        case SlotKind::None:
        case SlotKind::String:
            break;
    }
    return -1;
}

int listIndexOf(SlotKind kind) {
    return static_cast<int>(kind) - static_cast<int>(SlotKind::List1);
}

int counterIndexOf(SlotKind kind) {
    return static_cast<int>(kind) - static_cast<int>(SlotKind::Counter1);
}

int signOf(std::int64_t v) {
    return (v > 0) - (v < 0);
}

GenerationOutcome wrongCounter(int counter) {
    constexpr std::array kOutcomes{GenerationOutcome::WrongCounter1, GenerationOutcome::WrongCounter2,
                                   GenerationOutcome::WrongCounter3};
    return kOutcomes[static_cast<std::size_t>(counter)];
}

GenerationOutcome emptyList(int list) {
    constexpr std::array kOutcomes{GenerationOutcome::EmptyList1, GenerationOutcome::EmptyList2,
                                   GenerationOutcome::EmptyList3};
    return kOutcomes[static_cast<std::size_t>(list)];
}

// One piece of every line, prepared once so the line loop only copies bytes.
struct Piece {
    enum class Kind { Text, DecimalCounter, Counter, Item };
    Kind kind = Kind::Text;
    std::string text;                               // Text; option text of Counter
    int level = 0;                                  // Counter kinds and Item
    CounterFormat format = CounterFormat::Decimal;  // Counter
    std::int32_t fillWidth = 0;                     // Counter
    std::span<const std::string> items;             // Item
};

std::string groupDigits(std::string_view digits) {
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped;
}

// The product of the pass counts, every digit of it: six levels of up to 2^32
// passes reach 2^192, far past the 64 bits of lineCount. Limbs of nine decimal
// digits, least significant first; a limb times a pass count plus the carry stays
// below 2^64.
std::string exactLineCount(const std::array<Level, kLevelCount>& levels) {
    constexpr std::uint64_t kLimbBase = 1'000'000'000;
    std::vector<std::uint64_t> limbs{1};
    for (const Level& level : levels) {
        std::uint64_t carry = 0;
        for (std::uint64_t& limb : limbs) {
            const std::uint64_t product = limb * level.passes + carry;
            limb = product % kLimbBase;
            carry = product / kLimbBase;
        }
        for (; carry != 0; carry /= kLimbBase) {
            limbs.push_back(carry % kLimbBase);
        }
    }
    std::string digits = std::to_string(limbs.back());
    for (auto limb = limbs.rbegin() + 1; limb != limbs.rend(); ++limb) {
        const std::string part = std::to_string(*limb);
        digits += std::string(9 - part.size(), '0') + part;
    }
    return groupDigits(digits);
}

// What a generation will do, found without producing a line: the outcome of the
// checks, the nesting levels, the pieces of every line, the line count and the
// exact size of the new text.
struct Plan {
    GenerationResult result;  // everything but the text
    std::array<Level, kLevelCount> levels{};
    std::vector<Piece> pieces;
};

// The slots are examined in order and the first failure is the outcome; a counter or
// list that a slot selects fills its level. All nine counter fields are read, used or not.
GenerationOutcome checkSlots(const GenerationInput& input, std::array<Level, kLevelCount>& levels) {
    std::array<std::array<std::int32_t, 3>, kCounterCount> counters{};
    for (std::size_t c = 0; c < kCounterCount; ++c) {
        counters[c] = {readNumber(input.counters[c].begin), readNumber(input.counters[c].end),
                       readNumber(input.counters[c].step)};
    }

    int noneSlots = 0;
    for (const Slot& slot : input.lineSlots) {
        switch (slot.kind) {
            case SlotKind::None:
                ++noneSlots;
                break;
            case SlotKind::String:
                break;
            case SlotKind::Counter1:
            case SlotKind::Counter2:
            case SlotKind::Counter3: {
                const int c = counterIndexOf(slot.kind);
                const auto [begin, end, step] = counters[static_cast<std::size_t>(c)];
                // The difference is taken in 64 bits: INT32_MIN to INT32_MAX is positive.
                const std::int64_t span = std::int64_t{end} - std::int64_t{begin};
                if (signOf(step) != signOf(span)) {
                    return wrongCounter(c);
                }
                Level& level = levels[static_cast<std::size_t>(levelOf(slot.kind))];
                level = {begin, end, step, true,
                         step == 0 ? 1U : static_cast<std::uint64_t>(span / step) + 1U};
                break;
            }
            case SlotKind::List1:
            case SlotKind::List2:
            case SlotKind::List3: {
                const int l = listIndexOf(slot.kind);
                const std::size_t count = input.lists[static_cast<std::size_t>(l)].size();
                if (count == 0) {
                    return emptyList(l);
                }
                // Item indices are level values, which are 32-bit like counter values.
                const auto last = static_cast<std::int32_t>(std::min<std::size_t>(count, 0x7FFFFFFF) - 1);
                levels[static_cast<std::size_t>(levelOf(slot.kind))] = {
                    0, last, 1, true, static_cast<std::uint64_t>(last) + 1U};
                break;
            }
        }
    }
    return noneSlots == kSlotCount ? GenerationOutcome::AllNone : GenerationOutcome::Text;
}

// The pieces of every line in slot order, each prepared once: texts converted, the
// counter options read, the reachable items chosen.
std::vector<Piece> piecesOf(const GenerationInput& input, const std::array<Level, kLevelCount>& levels) {
    std::vector<Piece> pieces;
    for (const Slot& slot : input.lineSlots) {
        Piece piece;
        switch (slot.kind) {
            case SlotKind::None:
                continue;
            case SlotKind::String:
                piece.text = toUtf8(slot.text);
                break;
            case SlotKind::Counter1:
            case SlotKind::Counter2:
            case SlotKind::Counter3: {
                const auto c = static_cast<std::size_t>(counterIndexOf(slot.kind));
                piece.level = levelOf(slot.kind);
                piece.format = input.counters[c].format;
                piece.kind = piece.format == CounterFormat::Decimal ? Piece::Kind::DecimalCounter
                                                                    : Piece::Kind::Counter;
                piece.text = toUtf8(input.counters[c].option);
                piece.fillWidth = readNumber(input.counters[c].option);
                break;
            }
            case SlotKind::List1:
            case SlotKind::List2:
            case SlotKind::List3: {
                const auto l = static_cast<std::size_t>(listIndexOf(slot.kind));
                piece.kind = Piece::Kind::Item;
                piece.level = levelOf(slot.kind);
                // Beyond the largest 32-bit level value items are not reached.
                const std::uint64_t passes = levels[static_cast<std::size_t>(piece.level)].passes;
                piece.items = input.lists[l].first(static_cast<std::size_t>(passes));
                break;
            }
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// The exact size of the new text, saturated, found without writing a line: every
// value of a level appears once per combination of the other levels.
std::uint64_t textSizeOf(const GenerationInput& input, const Plan& plan, std::uint64_t currentSize) {
    const std::uint64_t lines = plan.result.lineCount;
    auto timesOtherLevels = [&plan](int level, std::uint64_t bytes) {
        for (int k = 0; k < kLevelCount; ++k) {
            if (k != level) {
                bytes = mulSat(bytes, plan.levels[static_cast<std::size_t>(k)].passes);
            }
        }
        return bytes;
    };

    std::uint64_t size = input.clearBefore ? 0U : currentSize;
    for (const Piece& piece : plan.pieces) {
        std::uint64_t bytes = 0;
        switch (piece.kind) {
            case Piece::Kind::Text:
                bytes = mulSat(lines, piece.text.size());
                break;
            case Piece::Kind::DecimalCounter:
            case Piece::Kind::Counter: {
                const Level& level = plan.levels[static_cast<std::size_t>(piece.level)];
                bytes = timesOtherLevels(
                    piece.level, formattedLengthSum(level.begin, level.step, level.passes, piece.format,
                                                    piece.text, piece.fillWidth));
                break;
            }
            case Piece::Kind::Item: {
                std::uint64_t itemBytes = 0;
                for (const std::string& item : piece.items) {
                    itemBytes = addSat(itemBytes, item.size());
                }
                bytes = timesOtherLevels(piece.level, itemBytes);
                break;
            }
        }
        size = addSat(size, bytes);
    }
    if (input.addEol) {
        size = addSat(size, mulSat(lines, input.lineFeedOnly ? 1U : 2U));
    }
    return size;
}

// The checks, the line count and the exact size; `currentSize` stands for the size
// of the output field's text. Outcome Text means the plan can be written.
Plan planGeneration(const GenerationInput& input, std::uint64_t currentSize) {
    Plan plan;
    GenerationResult& result = plan.result;
    result.limit = input.maxOutputBytes;
    result.outcome = checkSlots(input, plan.levels);
    if (result.outcome != GenerationOutcome::Text) {
        return plan;
    }

    std::uint64_t lines = 1;
    for (const Level& level : plan.levels) {
        lines = mulSat(lines, level.passes);
    }
    result.lineCount = lines;
    result.lineCountText = exactLineCount(plan.levels);

    plan.pieces = piecesOf(input, plan.levels);
    result.textSize = textSizeOf(input, plan, currentSize);
    if (result.textSize > input.maxOutputBytes ||
        result.textSize >= std::numeric_limits<std::size_t>::max()) {
        result.outcome = GenerationOutcome::TooLarge;
    }
    return plan;
}

// Where the lines of a plan end, or that they were stopped.
struct Written {
    char* end = nullptr;
    bool stopped = false;
};

// The lines of a plan whose outcome is Text, written from `out` on. After every line
// `afterLine(end)` may hand on what is written: it returns where writing goes on, or
// nullptr to stop. A template, so that the window's path, which needs no such step,
// keeps its plain loop.
template <typename AfterLine>
Written writeLines(const GenerationInput& input, const Plan& plan, char* out, AfterLine afterLine,
                   const ProgressCallback& progress) {
    const std::array<Level, kLevelCount>& levels = plan.levels;
    const std::vector<Piece>& pieces = plan.pieces;
    const std::uint64_t lines = plan.result.lineCount;
    const bool crBeforeLf = !input.lineFeedOnly;

    // The odometer runs over the used levels only: an idle level makes one pass and
    // shows no value. Stepping by pass counts means a value is only advanced when
    // another pass remains, so it never leaves the 32-bit range.
    std::array<std::int32_t, kLevelCount> current{};
    std::array<int, kLevelCount> used{};
    std::array<std::uint64_t, kLevelCount> remaining{};
    int usedCount = 0;
    for (int k = 0; k < kLevelCount; ++k) {
        const Level& level = levels[static_cast<std::size_t>(k)];
        current[static_cast<std::size_t>(k)] = level.begin;
        if (level.used && level.passes > 1) {
            remaining[static_cast<std::size_t>(usedCount)] = level.passes;
            used[static_cast<std::size_t>(usedCount++)] = k;
        }
    }

    std::uint64_t done = 0;
    std::uint64_t untilProgress = kProgressInterval;
    for (;;) {
        for (const Piece& piece : pieces) {
            switch (piece.kind) {
                case Piece::Kind::Text:
                    out = std::copy(piece.text.begin(), piece.text.end(), out);
                    break;
                case Piece::Kind::DecimalCounter:
                    out = std::to_chars(out, out + 11, current[static_cast<std::size_t>(piece.level)]).ptr;
                    break;
                case Piece::Kind::Counter:
                    out = writeCounterValue(out, current[static_cast<std::size_t>(piece.level)], piece.format,
                                            piece.text, piece.fillWidth);
                    break;
                case Piece::Kind::Item: {
                    const std::string& item =
                        piece.items[static_cast<std::size_t>(current[static_cast<std::size_t>(piece.level)])];
                    out = std::copy(item.begin(), item.end(), out);
                    break;
                }
            }
        }
        if (input.addEol) {
            if (crBeforeLf) {
                *out++ = '\r';
            }
            *out++ = '\n';
        }
        out = afterLine(out);
        if (out == nullptr) {
            return {nullptr, true};
        }
        ++done;
        if (--untilProgress == 0) {
            untilProgress = kProgressInterval;
            if (progress && !progress(done, lines)) {
                return {out, true};
            }
        }

        int k = usedCount - 1;
        for (; k >= 0; --k) {
            const auto u = static_cast<std::size_t>(k);
            const auto lv = static_cast<std::size_t>(used[u]);
            if (--remaining[u] > 0) {
                current[lv] += levels[lv].step;
                break;
            }
            remaining[u] = levels[lv].passes;
            current[lv] = levels[lv].begin;
        }
        if (k < 0) {
            return {out, false};
        }
    }
}

// The lines of a plan whose outcome is Text, after the output field's text unless
// it is cleared, in one buffer of the planned size.
GenerationResult writeText(const GenerationInput& input, Plan plan, const ProgressCallback& progress) {
    GenerationResult result = std::move(plan.result);

    // The size is exact, so the buffer holds the text and its terminating zero byte.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<std::size_t>(result.textSize) + 1U]);
    if (!buffer) {
        result.outcome = GenerationOutcome::NotEnoughMemory;
        return result;
    }
    char* out = buffer.get();
    if (!input.clearBefore) {
        out = std::copy(input.currentOutput.begin(), input.currentOutput.end(), out);
    }
    const Written written = writeLines(
        input, plan, out, [](char* end) { return end; }, progress);
    if (written.stopped) {
        result.outcome = GenerationOutcome::Cancelled;
        return result;
    }
    *written.end = '\0';
    result.text = OutputText(std::move(buffer), static_cast<std::size_t>(written.end - buffer.get()));
    return result;
}

// The most bytes one line of a plan can take, saturated.
std::uint64_t longestLineOf(const GenerationInput& input, const Plan& plan) {
    std::uint64_t size = input.addEol ? 2U : 0U;
    for (const Piece& piece : plan.pieces) {
        switch (piece.kind) {
            case Piece::Kind::Text:
                size = addSat(size, piece.text.size());
                break;
            case Piece::Kind::DecimalCounter:
            case Piece::Kind::Counter: {
                const Level& level = plan.levels[static_cast<std::size_t>(piece.level)];
                const auto last = static_cast<std::int32_t>(std::int64_t{level.begin} +
                                                            std::int64_t{level.step} *
                                                                static_cast<std::int64_t>(level.passes - 1));
                size =
                    addSat(size, maxFormattedLength(std::min(level.begin, last), std::max(level.begin, last),
                                                    piece.format, piece.text, piece.fillWidth));
                break;
            }
            case Piece::Kind::Item: {
                std::size_t longest = 0;
                for (const std::string& item : piece.items) {
                    longest = std::max(longest, item.size());
                }
                size = addSat(size, longest);
                break;
            }
        }
    }
    return size;
}

}  // namespace

GenerationResult generateLines(const GenerationInput& input, const ProgressCallback& progress) {
    Plan plan = planGeneration(input, input.currentOutput.size());
    if (plan.result.outcome != GenerationOutcome::Text) {
        return std::move(plan.result);
    }
    return writeText(input, std::move(plan), progress);
}

GenerationResult streamLines(const GenerationInput& input, const ChunkSink& sink,
                             const ProgressCallback& progress) {
    GenerationInput lines = input;
    lines.clearBefore = true;
    lines.currentOutput = {};
    lines.maxOutputBytes = std::numeric_limits<std::uint64_t>::max();
    Plan plan = planGeneration(lines, 0);
    GenerationResult result = std::move(plan.result);
    if (result.outcome == GenerationOutcome::TooLarge) {
        result.outcome = GenerationOutcome::Text;  // only the saturated size, which is no limit here
    }
    if (result.outcome != GenerationOutcome::Text) {
        return result;
    }

    // One chunk and one more line fit: a chunk is handed on as soon as it is full.
    const std::uint64_t capacity = addSat(kChunkBytes, longestLineOf(input, plan));
    std::unique_ptr<char[]> buffer;
    if (capacity < std::numeric_limits<std::size_t>::max()) {
        buffer.reset(new (std::nothrow) char[static_cast<std::size_t>(capacity)]);
    }
    if (!buffer) {
        result.outcome = GenerationOutcome::NotEnoughMemory;
        return result;
    }
    char* const begin = buffer.get();
    auto handOn = [begin, &sink](char* end) -> char* {
        while (static_cast<std::size_t>(end - begin) >= kChunkBytes) {
            if (!sink(std::string_view(begin, kChunkBytes))) {
                return nullptr;
            }
            end = std::copy(begin + kChunkBytes, end, begin);
        }
        return end;
    };
    const Written written = writeLines(lines, plan, begin, handOn, progress);
    if (written.stopped || (written.end != begin && !sink(std::string_view(begin, written.end)))) {
        result.outcome = GenerationOutcome::Cancelled;
    }
    return result;
}

GenerationResult checkGeneration(const GenerationInput& input, std::size_t currentOutputSize) {
    return planGeneration(input, currentOutputSize).result;
}

std::string groupedNumber(std::uint64_t n) {
    return groupDigits(std::to_string(n));
}

}  // namespace lumbrek

// The generation engine: slots, counters and item lists stepped like odometer wheels, one line each.
#include "generation_engine.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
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
    bool emptyLines = false;  // every line is empty and no line end is added: the lines make no text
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
                piece.text = slot.bytes ? *slot.bytes : toUtf8(slot.text);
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
    plan.emptyLines = result.textSize == (input.clearBefore ? 0U : currentSize);
    if (result.textSize > input.maxOutputBytes ||
        result.textSize >= std::numeric_limits<std::size_t>::max()) {
        result.outcome = GenerationOutcome::TooLarge;
    }
    return plan;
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

// Where the lines of a plan end, or that they were stopped.
struct Written {
    char* end = nullptr;
    bool stopped = false;
};

// The pieces of one line for the level values `current`, and its line end, written at `out`.
// With `fieldEnds`, where each piece of level `level` ends, as an offset from `out`.
char* writePieces(const std::vector<Piece>& pieces, const std::array<std::int32_t, kLevelCount>& current,
                  const GenerationInput& input, char* out, int level = -1, std::size_t* fieldEnds = nullptr) {
    char* const start = out;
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
        if (fieldEnds != nullptr && piece.level == level && piece.kind != Piece::Kind::Text) {
            *fieldEnds++ = static_cast<std::size_t>(out - start);
        }
    }
    if (input.addEol) {
        if (!input.lineFeedOnly) {
            *out++ = '\r';
        }
        *out++ = '\n';
    }
    return out;
}

// The values around one value of a counter that it writes with the same layout: the same
// length, the sign and every fixed byte in place, and its last `digits` bytes the digits of a
// number that each step of the counter changes by the step. Inside such a run one line becomes
// the next by adding the step to those digits in place, as an odometer turns, carrying only
// where a digit wraps. A zero-filled value cut to its width has no such run.
struct DigitRun {
    std::int64_t lowest = 0;
    std::int64_t highest = 0;
    std::size_t digits = 0;
    bool steppable = false;
};

std::int64_t power(std::int64_t base, std::size_t exponent) {
    std::int64_t p = 1;
    for (std::size_t i = 0; i < exponent; ++i) {
        p *= base;
    }
    return p;
}

std::size_t digitCountOf(std::int64_t magnitude, std::int64_t base) {
    std::size_t n = 1;
    while ((magnitude /= base) != 0) {
        ++n;
    }
    return n;
}

DigitRun digitRunOf(std::int64_t value, CounterFormat format, std::int32_t fillWidth) {
    switch (format) {
        case CounterFormat::Decimal:
        case CounterFormat::FillWithZeros: {
            const bool fill = format == CounterFormat::FillWithZeros;
            if (fill && fillWidth <= 0) {
                return {INT32_MIN, INT32_MAX, 0, true};  // no text at all
            }
            const std::size_t n = digitCountOf(value < 0 ? -value : value, 10);
            const std::int64_t shortest = n == 1 ? 0 : power(10, n - 1);
            const std::int64_t longest = power(10, n) - 1;
            const auto width = static_cast<std::size_t>(fill ? fillWidth : 0);
            if (value >= 0 && fill) {
                // The filling zeros are leading digits of the same number: one run up to the width.
                return {0, power(10, std::min<std::size_t>(width, 10)) - 1, width, n <= width};
            }
            if (value >= 0) {
                return {shortest, longest, n, true};
            }
            // The '-' sits before the digits, after any filling zeros.
            return {-longest, std::min<std::int64_t>(-shortest, -1), n, !fill || n + 1 <= width};
        }
        case CounterFormat::Hexadecimal:
        case CounterFormat::Binary: {
            const std::int64_t base = format == CounterFormat::Hexadecimal ? 16 : 2;
            if (value < 0) {
                // The 64-bit two's complement: every negative value has all 16 or 64 digits.
                return {INT32_MIN, -1, base == 16 ? 16U : 64U, true};
            }
            const std::size_t n = digitCountOf(value, base);
            return {n == 1 ? 0 : power(base, n - 1), power(base, n) - 1, n, true};
        }
        case CounterFormat::Roman:
            break;
    }
    return {};
}

constexpr char kDigitChars[] = "0123456789ABCDEF";

int digitOf(char c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// The step of a run in the digits' base, and whether the digits count up or down.
struct DigitStep {
    int base = 10;
    bool down = false;
    std::array<std::uint8_t, 64> digits{};  // least significant first
    std::size_t length = 0;
    char top = '9';  // the largest digit, after which a digit wraps
};

DigitStep digitStepOf(std::int32_t value, std::int32_t step, CounterFormat format) {
    DigitStep s;
    const bool twosComplement = format == CounterFormat::Hexadecimal || format == CounterFormat::Binary;
    s.base = format == CounterFormat::Hexadecimal ? 16 : format == CounterFormat::Binary ? 2 : 10;
    s.top = kDigitChars[s.base - 1];
    // Decimal digits show the magnitude: stepping up a negative value makes them smaller. Hex and
    // binary show the two's complement, which steps like the value itself.
    s.down = twosComplement ? step < 0 : (step < 0) != (value < 0);
    std::int64_t magnitude = step < 0 ? -std::int64_t{step} : std::int64_t{step};
    for (; magnitude != 0; magnitude /= s.base) {
        s.digits[s.length++] = static_cast<std::uint8_t>(magnitude % s.base);
    }
    return s;
}

// Adds (or takes) the step to the digits that end at `end`. The run guarantees the result
// keeps their count, so no carry or borrow leaves them.
void stepDigits(char* end, const DigitStep& s) {
    char* p = end - 1;
    if (s.length == 1 && s.digits[0] == 1) {
        if (!s.down) {
            for (; *p == s.top; --p) {
                *p = '0';
            }
            *p = *p == '9' ? 'A' : static_cast<char>(*p + 1);
        } else {
            for (; *p == '0'; --p) {
                *p = s.top;
            }
            *p = *p == 'A' ? '9' : static_cast<char>(*p - 1);
        }
        return;
    }
    int carry = 0;
    for (std::size_t i = 0; i < s.length || carry != 0; ++i, --p) {
        int d = digitOf(*p) + (s.down ? -(s.digits[i] + carry) : s.digits[i] + carry);
        carry = 0;
        if (d < 0) {
            d += s.base;
            carry = 1;
        } else if (d >= s.base) {
            d -= s.base;
            carry = 1;
        }
        *p = kDigitChars[d];
        if (i + 1 >= s.length && carry == 0) {
            break;
        }
    }
}

// Lines this short are copied with one fixed-size copy, which may write past the line as long
// as it stays inside the buffer: the next line writes over the excess.
constexpr std::size_t kWideCopy = 32;

// Where the lines go: `mark` is the point after which the lines written so far are handed on,
// `end` the end of the buffer, `handOn(end)` hands them on and returns where writing goes on,
// or nullptr to stop.
template <typename HandOn>
struct LineTarget {
    char* mark;
    char* end;
    HandOn handOn;
};

// `n` copies of `line` whose last digits run from `digit` on by `turn`, written into the copies.
// Each copy takes `Width` bytes at once, or exactly `length` when Width is 0.
template <std::size_t Width>
char* writeTurns(char* out, const char* line, std::size_t length, std::span<const std::size_t> fieldEnds,
                 int digit, int turn, std::uint64_t n) {
    const std::size_t copied = Width == 0 ? length : Width;
    if (fieldEnds.size() == 1) {
        const std::size_t last = fieldEnds[0] - 1;
        for (std::uint64_t i = 0; i < n; ++i, digit += turn) {
            std::memcpy(out, line, copied);
            out[last] = kDigitChars[digit];
            out += length;
        }
        return out;
    }
    for (std::uint64_t i = 0; i < n; ++i, digit += turn) {
        std::memcpy(out, line, copied);
        for (const std::size_t fieldEnd : fieldEnds) {
            out[fieldEnd - 1] = kDigitChars[digit];
        }
        out += length;
    }
    return out;
}

// The last four digits of a binary counter of each value 0..15, as four bytes to copy.
const std::array<std::uint32_t, 16> kBinaryTails = [] {
    std::array<std::uint32_t, 16> tails{};
    for (std::size_t x = 0; x < tails.size(); ++x) {
        const std::array<char, 4> bits{
            static_cast<char>('0' + (x >> 3U & 1U)), static_cast<char>('0' + (x >> 2U & 1U)),
            static_cast<char>('0' + (x >> 1U & 1U)), static_cast<char>('0' + (x & 1U))};
        std::memcpy(&tails[x], bits.data(), 4);
    }
    return tails;
}();

// Binary digits turn too quickly for one line each: `n` copies of `line` whose last four
// digits, the four bytes before `fieldEnd`, run from `low` on by `turn` through `tails`.
template <std::size_t Width>
char* writeBinaryTurns(char* out, const char* line, std::size_t length, std::size_t fieldEnd,
                       const std::array<std::uint32_t, 16>& tails, int low, int turn, std::uint64_t n) {
    const std::size_t copied = Width == 0 ? length : Width;
    for (std::uint64_t i = 0; i < n; ++i, low += turn) {
        std::memcpy(out, line, copied);
        std::memcpy(out + fieldEnd - 4, &tails[static_cast<std::size_t>(low)], 4);
        out += length;
    }
    return out;
}

// Up to `count` lines from `line`, the first of them, `length` bytes long, whose digits end at
// `fieldEnds` and are stepped by `step` from one line to the next. Stops after the line that
// reaches target.mark. Returns the lines written; `out` moves past them. `fieldDigits` is how
// many digits each field has.
template <typename Target>
std::uint64_t writeRun(char*& out, const Target& target, char* line, std::size_t length,
                       std::span<const std::size_t> fieldEnds, std::size_t fieldDigits, const DigitStep& step,
                       std::uint64_t count) {
    const auto copyLine = [&target, line, length](char* to) {
        if (length <= kWideCopy && target.end - to >= static_cast<std::ptrdiff_t>(kWideCopy)) {
            std::memcpy(to, line, kWideCopy);
        } else {
            std::memcpy(to, line, length);
        }
    };
    const bool byOne = step.length == 1 && step.digits[0] == 1 && !fieldEnds.empty();
    const int turn = step.down ? -1 : 1;
    const bool binaryTails = byOne && step.base == 2 && fieldEnds.size() == 1 && fieldDigits >= 4;
    std::uint64_t k = 0;
    for (;;) {
        if (binaryTails) {
            char* const tail = line + fieldEnds[0] - 4;
            int low = 0;
            for (int i = 0; i < 4; ++i) {
                low = low * 2 + (tail[i] - '0');
            }
            const auto turns = static_cast<std::uint64_t>(step.down ? low + 1 : 16 - low);
            const std::uint64_t n = std::min(turns, count - k);
            if (n > 1 && static_cast<std::uint64_t>(target.mark - out) > n * length) {
                const bool room = target.end - out >= static_cast<std::ptrdiff_t>(n * length + kWideCopy);
                if (room && length <= kWideCopy) {
                    out = writeBinaryTurns<kWideCopy>(out, line, length, fieldEnds[0], kBinaryTails, low,
                                                      turn, n);
                } else {
                    out = writeBinaryTurns<0>(out, line, length, fieldEnds[0], kBinaryTails, low, turn, n);
                }
                k += n;
                if (k == count) {
                    return k;
                }
                const int last = low + turn * static_cast<int>(n - 1);
                std::memcpy(tail, &kBinaryTails[static_cast<std::size_t>(last)], 4);
                stepDigits(line + fieldEnds[0], step);
                continue;
            }
        } else if (byOne) {
            // While only the last digit turns, it is written into each copy and `line` is left
            // alone: a byte stored into `line` just before it is read whole again stalls the read.
            const int first = digitOf(line[fieldEnds[0] - 1]);
            const auto turns = static_cast<std::uint64_t>(step.down ? first + 1 : step.base - first);
            const std::uint64_t n = std::min(turns, count - k);
            if (n > 1 && static_cast<std::uint64_t>(target.mark - out) > n * length) {
                const int digit = first + turn * static_cast<int>(n);  // after the last one written
                const bool room = target.end - out >= static_cast<std::ptrdiff_t>(n * length + kWideCopy);
                if (room && length <= kWideCopy / 2) {
                    out = writeTurns<kWideCopy / 2>(out, line, length, fieldEnds, first, turn, n);
                } else if (room && length <= kWideCopy) {
                    out = writeTurns<kWideCopy>(out, line, length, fieldEnds, first, turn, n);
                } else {
                    out = writeTurns<0>(out, line, length, fieldEnds, first, turn, n);
                }
                k += n;
                if (k == count) {
                    return k;
                }
                for (const std::size_t fieldEnd : fieldEnds) {
                    line[fieldEnd - 1] = kDigitChars[digit - turn];
                    stepDigits(line + fieldEnd, step);
                }
                continue;
            }
        }
        copyLine(out);
        out += length;
        if (++k == count || out >= target.mark) {
            return k;
        }
        for (const std::size_t fieldEnd : fieldEnds) {
            stepDigits(line + fieldEnd, step);
        }
    }
}

// The innermost level when it is a counter whose lines can be stepped in place; -1 otherwise.
int steppableLevel(const Plan& plan, const std::array<int, kLevelCount>& used, int usedCount) {
    if (usedCount == 0) {
        return -1;
    }
    const int inner = used[static_cast<std::size_t>(usedCount - 1)];
    for (const Piece& piece : plan.pieces) {
        // Lists are levels 3 to 5 and never stepped (below): of the counters, a roman one is not.
        if (piece.kind != Piece::Kind::Text && piece.kind != Piece::Kind::Item && piece.level == inner &&
            piece.format == CounterFormat::Roman) {
            return -1;
        }
    }
    return inner < kCounterCount ? inner : -1;
}

// The odometer over the used levels only: an idle level makes one pass and shows no value.
// Stepping by pass counts means a value is only advanced when another pass remains, so it never
// leaves the 32-bit range.
struct Odometer {
    std::array<std::int32_t, kLevelCount> current{};     // the value of every level
    std::array<int, kLevelCount> used{};                 // the levels that turn, outermost first
    std::array<std::uint64_t, kLevelCount> remaining{};  // passes left, by place in `used`
    int usedCount = 0;
};

// Every level at its begin value.
Odometer startOdometer(const std::array<Level, kLevelCount>& levels) {
    Odometer odometer;
    for (int k = 0; k < kLevelCount; ++k) {
        const Level& level = levels[static_cast<std::size_t>(k)];
        odometer.current[static_cast<std::size_t>(k)] = level.begin;
        if (level.used && level.passes > 1) {
            odometer.remaining[static_cast<std::size_t>(odometer.usedCount)] = level.passes;
            odometer.used[static_cast<std::size_t>(odometer.usedCount++)] = k;
        }
    }
    return odometer;
}

// Moves on to the next combination of values, the innermost level first; false after the last.
bool turnOdometer(Odometer& odometer, const std::array<Level, kLevelCount>& levels) {
    for (int k = odometer.usedCount - 1; k >= 0; --k) {
        const auto u = static_cast<std::size_t>(k);
        const auto lv = static_cast<std::size_t>(odometer.used[u]);
        if (--odometer.remaining[u] > 0) {
            odometer.current[lv] += levels[lv].step;
            return true;
        }
        odometer.remaining[u] = levels[lv].passes;
        odometer.current[lv] = levels[lv].begin;
    }
    return false;
}

// When the innermost level is a stepped counter, a run of its values is written from one copy of
// the line whose digits are stepped in place between copies.
struct SteppedLine {
    int level = -1;          // the innermost level; -1: every line is written value by value
    std::vector<char> line;  // the copy; empty when no line is stepped
    std::array<std::size_t, kSlotCount> fieldEnds{};  // where the level's fields end in the copy
    std::size_t fieldCount = 0;
    CounterFormat format = CounterFormat::Decimal;
    std::int32_t fillWidth = 0;
};

SteppedLine steppedLineOf(const GenerationInput& input, const Plan& plan, const Odometer& odometer) {
    SteppedLine stepped;
    stepped.level = steppableLevel(plan, odometer.used, odometer.usedCount);
    if (stepped.level < 0) {
        return stepped;
    }
    // Lines written whole are at most a chunk long (streamLines writes longer ones in pieces).
    stepped.line.resize(static_cast<std::size_t>(longestLineOf(input, plan)) + kWideCopy);
    for (const Piece& piece : plan.pieces) {
        if (piece.kind != Piece::Kind::Text && piece.level == stepped.level) {
            stepped.format = piece.format;
            stepped.fillWidth = piece.fillWidth;
            ++stepped.fieldCount;
        }
    }
    return stepped;
}

// The lines from the odometer's place on that one stepped copy can give, at most `most`, written
// at `out`; the odometer is left at the last of them. 0 when the next line is written value by
// value.
template <typename Target>
std::uint64_t writeSteppedLines(char*& out, const Target& target, SteppedLine& stepped, Odometer& odometer,
                                const GenerationInput& input, const Plan& plan, std::uint64_t most) {
    if (stepped.line.empty()) {
        return 0;
    }
    const auto level = static_cast<std::size_t>(stepped.level);
    const auto place = static_cast<std::size_t>(odometer.usedCount - 1);
    const std::int64_t value = odometer.current[level];
    const DigitRun run = digitRunOf(value, stepped.format, stepped.fillWidth);
    if (!run.steppable) {
        return 0;
    }
    const std::int64_t step = plan.levels[level].step;
    const std::int64_t inRun = step > 0 ? (run.highest - value) / step + 1 : (value - run.lowest) / -step + 1;
    std::uint64_t count = std::min({static_cast<std::uint64_t>(inRun), odometer.remaining[place], most});
    if (count <= 1) {
        return 0;
    }
    const char* const lineEnd = writePieces(plan.pieces, odometer.current, input, stepped.line.data(),
                                            stepped.level, stepped.fieldEnds.data());
    const auto length = static_cast<std::size_t>(lineEnd - stepped.line.data());
    const DigitStep digitStep = digitStepOf(odometer.current[level], plan.levels[level].step, stepped.format);
    const std::size_t steppedFields =
        run.digits == 0 ? 0 : stepped.fieldCount;  // a fill of width 0 shows nothing
    count = writeRun(out, target, stepped.line.data(), length,
                     std::span<const std::size_t>(stepped.fieldEnds.data(), steppedFields), run.digits,
                     digitStep, count);
    odometer.current[level] = static_cast<std::int32_t>(value + step * static_cast<std::int64_t>(count - 1));
    odometer.remaining[place] -= count - 1;
    return count;
}

// The lines of a plan whose outcome is Text, which are not all empty and at most a chunk long,
// written whole from `out` on and handed on through `target`. A template over the hand-on step,
// so that the compiler sees it in the loop.
template <typename HandOn>
Written writeLines(const GenerationInput& input, const Plan& plan, char* out, LineTarget<HandOn>& target,
                   const ProgressCallback& progress) {
    Odometer odometer = startOdometer(plan.levels);
    SteppedLine stepped = steppedLineOf(input, plan, odometer);
    std::uint64_t done = 0;
    std::uint64_t untilProgress = kProgressInterval;
    for (;;) {
        std::uint64_t count = writeSteppedLines(out, target, stepped, odometer, input, plan, untilProgress);
        if (count == 0) {
            out = writePieces(plan.pieces, odometer.current, input, out);
            count = 1;
        }
        if (out >= target.mark) {
            out = target.handOn(out);
            if (out == nullptr) {
                return {nullptr, true};
            }
        }
        done += count;
        untilProgress -= count;
        if (untilProgress == 0) {
            untilProgress = kProgressInterval;
            if (progress && !progress(done, plan.result.lineCount)) {
                return {out, true};
            }
        }
        if (!turnOdometer(odometer, plan.levels)) {
            return {out, false};
        }
    }
}

// The bytes of lines longer than a chunk, copied into one chunk's buffer and handed on each time
// it fills: a piece is split where a chunk ends, so memory stays one chunk however long a line is
// and every byte is copied once.
class ChunkWriter {
public:
    ChunkWriter(char* buffer, const ChunkSink& chunkSink) : begin(buffer), out(buffer), sink(chunkSink) {}

    // False when the sink asked to stop.
    [[nodiscard]] bool put(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t n = std::min(bytes.size(), room());
            out = std::copy_n(bytes.data(), n, out);
            bytes.remove_prefix(n);
            if (room() == 0 && !handOn()) {
                return false;
            }
        }
        return true;
    }

    // `count` copies of `byte`.
    [[nodiscard]] bool fill(char byte, std::uint64_t count) {
        while (count > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, room()));
            out = std::fill_n(out, n, byte);
            count -= n;
            if (room() == 0 && !handOn()) {
                return false;
            }
        }
        return true;
    }

    // Hands on the last chunk, which is never empty; false when the sink asked to stop.
    [[nodiscard]] bool finish() { return out == begin || sink(std::string_view(begin, out)); }

private:
    std::size_t room() const { return kChunkBytes - static_cast<std::size_t>(out - begin); }

    bool handOn() {
        out = begin;
        return sink(std::string_view(begin, kChunkBytes));
    }

    char* begin;
    char* out;
    const ChunkSink& sink;
};

// A fill with 00 this wide holds every decimal value whole ("-2147483648"): the zeros in front
// of a wider one are a run.
constexpr std::int32_t kWholeFillWidth = 11;

// One piece of a line through `writer`, as writePieces writes it: the long runs of a counter (the
// zeros of a wide fill with 00, the M's of a roman numeral, up to two billion bytes) as runs, the
// rest of a value through a small buffer. False when the sink asked to stop.
bool writePiece(ChunkWriter& writer, const Piece& piece,
                const std::array<std::int32_t, kLevelCount>& current) {
    std::int32_t value = current[static_cast<std::size_t>(piece.level)];
    switch (piece.kind) {
        case Piece::Kind::Text:
            return writer.put(piece.text);
        case Piece::Kind::Item:
            return writer.put(piece.items[static_cast<std::size_t>(value)]);
        case Piece::Kind::DecimalCounter:
        case Piece::Kind::Counter:
            break;
    }
    std::int32_t fillWidth = piece.fillWidth;
    std::uint64_t run = 0;
    char runByte = '0';
    switch (piece.format) {
        case CounterFormat::Decimal:
            break;
        case CounterFormat::Hexadecimal:
        case CounterFormat::Binary:
            // The option text is the prefix, of any length; the digits follow it.
            if (!writer.put(piece.text)) {
                return false;
            }
            break;
        case CounterFormat::FillWithZeros:
            if (fillWidth > kWholeFillWidth) {
                run = static_cast<std::uint64_t>(fillWidth - kWholeFillWidth);
                fillWidth = kWholeFillWidth;
            }
            break;
        case CounterFormat::Roman:
            // One M for each thousand, then the numeral of the rest (none for a round thousand).
            if (value >= 1000) {
                run = static_cast<std::uint64_t>(value / 1000);
                runByte = 'M';
                value %= 1000;
            }
            break;
    }
    std::array<char, 64> rest{};  // 64 binary digits at most
    const char* const restEnd = writeCounterValue(rest.data(), value, piece.format, {}, fillWidth);
    return writer.fill(runByte, run) &&
           writer.put(std::string_view(rest.data(), static_cast<std::size_t>(restEnd - rest.data())));
}

// The lines of a plan whose outcome is Text and whose longest line is longer than a chunk,
// handed on through `writer` piece by piece; progress as writeLines reports it. False when the
// sink or the progress callback asked to stop.
bool writeLongLines(const GenerationInput& input, const Plan& plan, ChunkWriter& writer,
                    const ProgressCallback& progress) {
    const std::string_view lineEnd = !input.addEol ? "" : input.lineFeedOnly ? "\n" : "\r\n";
    Odometer odometer = startOdometer(plan.levels);
    std::uint64_t done = 0;
    do {
        for (const Piece& piece : plan.pieces) {
            if (!writePiece(writer, piece, odometer.current)) {
                return false;
            }
        }
        if (!writer.put(lineEnd)) {
            return false;
        }
        if (++done % kProgressInterval == 0 && progress && !progress(done, plan.result.lineCount)) {
            return false;
        }
    } while (turnOdometer(odometer, plan.levels));
    return writer.finish();
}

}  // namespace

GenerationResult streamLines(const GenerationInput& input, const ChunkSink& sink,
                             const ProgressCallback& progress) {
    GenerationInput lines = input;
    lines.clearBefore = true;
    lines.maxOutputBytes = std::numeric_limits<std::uint64_t>::max();
    Plan plan = planGeneration(lines, 0);
    GenerationResult result = std::move(plan.result);
    if (result.outcome == GenerationOutcome::TooLarge) {
        result.outcome = GenerationOutcome::Text;  // only the saturated size, which is no limit here
    }
    if (result.outcome != GenerationOutcome::Text) {
        return result;
    }

    // Empty lines make no text however many there are (2^62 of them would take years to step
    // through).
    if (plan.emptyLines) {
        return result;
    }
    // Lines of up to a chunk are written whole, each after the last, into room for one chunk and
    // one more line: a chunk is handed on as soon as it is full. Longer lines are written in
    // pieces into one chunk's room (writeLongLines).
    const std::uint64_t longest = longestLineOf(input, plan);
    const bool wholeLines = longest <= kChunkBytes;
    const std::size_t capacity =
        wholeLines ? kChunkBytes + kWideCopy + static_cast<std::size_t>(longest) : kChunkBytes;
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[capacity]);
    if (!buffer) {
        result.outcome = GenerationOutcome::NotEnoughMemory;
        return result;
    }
    char* const begin = buffer.get();
    if (!wholeLines) {
        ChunkWriter writer(begin, sink);
        if (!writeLongLines(lines, plan, writer, progress)) {
            result.outcome = GenerationOutcome::Cancelled;
        }
        return result;
    }
    // The full chunks are handed on where they lie; only what is left of the last one moves to
    // the front, so every byte moves at most once.
    auto handOn = [begin, &sink](char* end) -> char* {
        char* from = begin;
        for (; static_cast<std::size_t>(end - from) >= kChunkBytes; from += kChunkBytes) {
            if (!sink(std::string_view(from, kChunkBytes))) {
                return nullptr;
            }
        }
        return std::copy(from, end, begin);
    };
    LineTarget<decltype(handOn)> target{begin + kChunkBytes, begin + capacity, handOn};
    const Written written = writeLines(lines, plan, begin, target, progress);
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

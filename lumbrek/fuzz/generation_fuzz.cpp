// Fuzzes the generation engine: seven slots, three counters typed as text in any notation, three
// small item lists, the line end, the old output text and the size limit, decoded from the input.
// A plain nested-loop model gives the refusal (first failing slot), the exact line count, the
// size and, for generations of at most kMostLines lines and kMostBytes bytes, the text itself;
// checkGeneration, "GO!"'s path (the check, then the lines streamed after the old text, with
// progress that may cancel) and streamLines alone as the batch mode runs it (all chunks but the
// last full, a sink that stops cancels) must agree with it. Lines that are all empty must end at
// once however many there are.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "generation_engine.h"
#include "plain_models.h"

namespace {

using namespace lumbrek;
using namespace lumbrek::fuzz;

__extension__ typedef unsigned __int128 Wide;

// Generations written and compared in full stay below these.
constexpr std::uint64_t kMostLines = 20'000;
constexpr std::uint64_t kMostBytes = std::uint64_t{1} << 18;
constexpr std::uint64_t kSaturated = ~std::uint64_t{0};

// The values a level takes, outermost level first: counters 1, 2, 3, then lists 3, 2, 1.
struct ModelLevel {
    bool used = false;
    std::int64_t begin = 0;
    std::int64_t step = 0;
    std::uint64_t passes = 1;
    std::vector<std::int32_t> values{0};  // written out only for at most kMostLines passes
};

struct Model {
    GenerationOutcome outcome = GenerationOutcome::Text;
    std::array<ModelLevel, 6> levels;
    bool sizeKnown = false;  // every level makes at most kMostLines passes
    Wide size = 0;           // old text included
    bool emptyLines = false;
};

int levelOfSlot(SlotKind kind) {
    constexpr int kLevels[] = {-1, -1, 0, 1, 2, 5, 4, 3};  // None, String, counters 1-3, lists 1-3
    return kLevels[static_cast<int>(kind)];
}

// The slots in order; the first counter whose step leads away from its end (or stands still
// short of it) and the first empty list refuse the generation.
Model describe(const GenerationInput& input, const std::array<std::vector<std::string>, 3>& lists) {
    Model model;
    int none = 0;
    for (const Slot& slot : input.lineSlots) {
        const int kind = static_cast<int>(slot.kind);
        if (slot.kind == SlotKind::None) {
            ++none;
        } else if (slot.kind >= SlotKind::Counter1 && slot.kind <= SlotKind::Counter3) {
            const int c = kind - static_cast<int>(SlotKind::Counter1);
            const CounterFields& fields = input.counters[static_cast<std::size_t>(c)];
            const std::int64_t begin = readNumberModel(fields.begin);
            const std::int64_t end = readNumberModel(fields.end);
            const std::int64_t step = readNumberModel(fields.step);
            const bool valid = step == 0 ? begin == end : step > 0 ? end > begin : end < begin;
            if (!valid) {
                constexpr GenerationOutcome kWrong[] = {GenerationOutcome::WrongCounter1,
                                                        GenerationOutcome::WrongCounter2,
                                                        GenerationOutcome::WrongCounter3};
                model.outcome = kWrong[c];
                return model;
            }
            ModelLevel& level = model.levels[static_cast<std::size_t>(c)];
            level.used = true;
            level.begin = begin;
            level.step = step;
            level.passes = step == 0 ? 1U : static_cast<std::uint64_t>((end - begin) / step) + 1U;
            if (level.passes <= kMostLines) {
                level.values.clear();
                for (std::int64_t v = begin; step > 0 ? v <= end : v >= end; v += step) {
                    level.values.push_back(static_cast<std::int32_t>(v));
                    if (step == 0) {
                        break;
                    }
                }
            }
        } else if (slot.kind >= SlotKind::List1) {
            const int l = kind - static_cast<int>(SlotKind::List1);
            if (lists[static_cast<std::size_t>(l)].empty()) {
                constexpr GenerationOutcome kEmpty[] = {GenerationOutcome::EmptyList1,
                                                        GenerationOutcome::EmptyList2,
                                                        GenerationOutcome::EmptyList3};
                model.outcome = kEmpty[l];
                return model;
            }
            ModelLevel& level = model.levels[static_cast<std::size_t>(levelOfSlot(slot.kind))];
            level.used = true;
            level.passes = lists[static_cast<std::size_t>(l)].size();
            level.values.clear();
            for (std::size_t i = 0; i < level.passes; ++i) {
                level.values.push_back(static_cast<std::int32_t>(i));
            }
        }
    }
    if (none == kSlotCount) {
        model.outcome = GenerationOutcome::AllNone;
    }
    return model;
}

// The decimal digits of the product of the pass counts, grouped by commas.
std::string lineCountModel(const Model& model) {
    std::vector<std::uint64_t> digits{1};  // least significant first
    for (const ModelLevel& level : model.levels) {
        std::uint64_t carry = 0;
        for (std::uint64_t& digit : digits) {
            const std::uint64_t product = digit * level.passes + carry;
            digit = product % 10;
            carry = product / 10;
        }
        for (; carry != 0; carry /= 10) {
            digits.push_back(carry % 10);
        }
    }
    std::string text;
    for (std::size_t i = digits.size(); i-- > 0;) {
        text += static_cast<char>('0' + digits[i]);
        if (i > 0 && i % 3 == 0) {
            text += ',';
        }
    }
    return text;
}

Wide linesOf(const Model& model) {
    Wide lines = 1;
    for (const ModelLevel& level : model.levels) {
        lines *= level.passes;
    }
    return lines;
}

std::uint64_t saturated(Wide v) {
    return v > kSaturated ? kSaturated : static_cast<std::uint64_t>(v);
}

// The text of a slot for value index `k` of its level; a string slot has one text.
std::string pieceText(const GenerationInput& input, const Slot& slot, const ModelLevel& level, std::size_t k,
                      const std::array<std::vector<std::string>, 3>& lists) {
    const int kind = static_cast<int>(slot.kind);
    if (slot.kind == SlotKind::String) {
        return utf8Model(slot.text);
    }
    if (slot.kind >= SlotKind::Counter1 && slot.kind <= SlotKind::Counter3) {
        const CounterFields& fields = input.counters[static_cast<std::size_t>(kind - 2)];
        return utf8Model(
            counterTextModel(level.values[k], static_cast<ModelFormat>(fields.format), fields.option));
    }
    return lists[static_cast<std::size_t>(kind - static_cast<int>(SlotKind::List1))][k];
}

// Size and emptiness: each slot's texts over its level's values, once for every combination of
// the other levels' values.
void measure(const GenerationInput& input, const std::array<std::vector<std::string>, 3>& lists,
             std::size_t oldSize, Model& model) {
    const Wide lines = linesOf(model);
    model.sizeKnown = true;
    model.emptyLines = !input.addEol;
    model.size =
        (input.clearBefore ? 0U : oldSize) + (input.addEol ? lines * (input.lineFeedOnly ? 1U : 2U) : 0U);
    for (const Slot& slot : input.lineSlots) {
        if (slot.kind == SlotKind::None) {
            continue;
        }
        const int l = levelOfSlot(slot.kind);
        if (l < 0) {
            const std::size_t length = utf8Model(slot.text).size();
            model.size += lines * length;
            model.emptyLines = model.emptyLines && length == 0;
            continue;
        }
        const ModelLevel& level = model.levels[static_cast<std::size_t>(l)];
        if (slot.kind >= SlotKind::Counter1 && slot.kind <= SlotKind::Counter3) {
            const CounterFields& fields = input.counters[static_cast<std::size_t>(l)];
            const auto format = static_cast<ModelFormat>(fields.format);
            // A counter writes something for every value but zero fills of no width and roman
            // numerals of values that are all 0 or below.
            const std::int64_t highest =
                level.step > 0 ? level.begin + level.step * static_cast<std::int64_t>(level.passes - 1)
                               : level.begin;
            const bool writesNothing =
                (format == ModelFormat::FillWithZeros && readNumberModel(fields.option) <= 0) ||
                (format == ModelFormat::Roman && highest <= 0);
            model.emptyLines = model.emptyLines && writesNothing;
            if (level.passes > kMostLines) {
                model.sizeKnown = false;
                continue;
            }
            Wide sum = 0;
            for (const std::int32_t v : level.values) {
                sum += counterLengthModel(v, format, fields.option);
            }
            model.size += sum * (lines / level.passes);
        } else {
            Wide sum = 0;
            for (const std::int32_t k : level.values) {
                sum += lists[static_cast<std::size_t>(static_cast<int>(slot.kind) - 5)]
                            [static_cast<std::size_t>(k)]
                                .size();
            }
            model.emptyLines = model.emptyLines && sum == 0;
            model.size += sum * (lines / level.passes);
        }
    }
}

// Every line, counter 1 outermost and list 1 innermost, each slot's text looked up by the
// index of its level's value.
std::string linesModel(const GenerationInput& input, const std::array<std::vector<std::string>, 3>& lists,
                       const Model& model) {
    std::vector<std::vector<std::string>> texts;  // per slot, per value of its level
    std::vector<int> slotLevels;
    for (const Slot& slot : input.lineSlots) {
        if (slot.kind == SlotKind::None) {
            continue;
        }
        const int l = levelOfSlot(slot.kind);
        std::vector<std::string> values;
        if (l < 0) {
            values.push_back(utf8Model(slot.text));
        } else {
            const ModelLevel& level = model.levels[static_cast<std::size_t>(l)];
            for (std::size_t k = 0; k < level.values.size(); ++k) {
                values.push_back(pieceText(input, slot, level, k, lists));
            }
        }
        texts.push_back(std::move(values));
        slotLevels.push_back(l);
    }
    const std::string lineEnd = !input.addEol ? "" : input.lineFeedOnly ? "\n" : "\r\n";
    std::string text;
    std::array<std::size_t, 6> at{};
    const auto count = [&model](int l) {
        return model.levels[static_cast<std::size_t>(l)].values.size();
    };
    for (at[0] = 0; at[0] < count(0); ++at[0]) {
        for (at[1] = 0; at[1] < count(1); ++at[1]) {
            for (at[2] = 0; at[2] < count(2); ++at[2]) {
                for (at[3] = 0; at[3] < count(3); ++at[3]) {
                    for (at[4] = 0; at[4] < count(4); ++at[4]) {
                        for (at[5] = 0; at[5] < count(5); ++at[5]) {
                            for (std::size_t s = 0; s < texts.size(); ++s) {
                                text +=
                                    texts[s][slotLevels[s] < 0 ? 0
                                                               : at[static_cast<std::size_t>(slotLevels[s])]];
                            }
                            text += lineEnd;
                        }
                    }
                }
            }
        }
    }
    return text;
}

const char* outcomeName(GenerationOutcome outcome) {
    constexpr const char* kNames[] = {"Text",       "WrongCounter1",   "WrongCounter2", "WrongCounter3",
                                      "EmptyList1", "EmptyList2",      "EmptyList3",    "AllNone",
                                      "TooLarge",   "NotEnoughMemory", "Cancelled"};
    return kNames[static_cast<int>(outcome)];
}

void expectOutcome(const char* what, GenerationOutcome got, GenerationOutcome expected) {
    kit_fuzz::expectEqual(what, outcomeName(got), outcomeName(expected));
}

struct Streamed {
    GenerationResult result;
    std::string text;
    std::vector<std::size_t> chunks;
};

Streamed stream(const GenerationInput& input, std::size_t stopAt = SIZE_MAX) {
    Streamed s;
    s.result = streamLines(input, [&s, stopAt](std::string_view chunk) {
        s.text += chunk;
        s.chunks.push_back(chunk.size());
        return s.chunks.size() < stopAt;
    });
    return s;
}

// A counter as typed: mostly a valid run of a few values in some notation, sometimes any end
// (often a refusal), sometimes any text at all.
CounterFields consumeCounter(FuzzedDataProvider& in) {
    CounterFields fields;
    fields.format = static_cast<CounterFormat>(in.ConsumeIntegralInRange(0, kCounterFormatCount - 1));
    fields.option =
        in.ConsumeBool() ? typedNumber(in, in.ConsumeIntegralInRange(-2, 12)) : consumeText(in, 4);
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
            fields.begin = consumeText(in, 12);
            fields.end = consumeText(in, 12);
            fields.step = consumeText(in, 12);
            return fields;
        case 1: {
            const std::int32_t begin = consumeValue(in);
            fields.begin = typedNumber(in, begin);
            fields.end = typedNumber(in, consumeValue(in));
            fields.step = typedNumber(in, in.ConsumeIntegralInRange(-3, 3));
            return fields;
        }
        default: {
            const std::int32_t begin = consumeValue(in);
            const std::int32_t step =
                in.ConsumeBool() ? in.ConsumeIntegralInRange(-1100, 1100) : consumeValue(in);
            const std::int64_t passes =
                in.ConsumeBool() ? in.ConsumeIntegralInRange(1, 12) : in.ConsumeIntegralInRange(1, 3000);
            const std::int64_t shortBy =
                step == 0 ? 0 : in.ConsumeIntegralInRange<std::int64_t>(0, 2) * (step > 0 ? 1 : -1);
            const std::int64_t end =
                std::clamp<std::int64_t>(begin + step * (passes - 1) + shortBy, INT32_MIN, INT32_MAX);
            fields.begin = typedNumber(in, begin);
            fields.end = typedNumber(in, static_cast<std::int32_t>(end));
            fields.step = typedNumber(in, step);
            return fields;
        }
    }
}

// A fuzzed case: the snapshot with the lists it points into, the old text and how the run is
// driven.
struct Case {
    GenerationInput input;
    std::array<std::vector<std::string>, 3> lists;
    std::string old;  // the output field's text before the run
    int limitMode = 0;
    int limitOffset = 0;
    std::uint64_t anyLimit = 0;
    std::size_t stopAt = 1;  // the chunk after which a sink stops a run
    bool cancelOnProgress = false;
};

void consumeCase(FuzzedDataProvider& in, Case& c) {
    GenerationInput& input = c.input;
    for (Slot& slot : input.lineSlots) {
        slot.kind = static_cast<SlotKind>(in.ConsumeIntegralInRange(0, kSlotKindCount - 1));
        if (slot.kind == SlotKind::String) {
            slot.text = consumeText(in, 6);
        }
    }
    for (CounterFields& fields : input.counters) {
        fields = consumeCounter(in);
    }
    for (std::size_t l = 0; l < c.lists.size(); ++l) {
        c.lists[l].resize(in.ConsumeIntegralInRange<std::size_t>(0, 6));
        for (std::string& item : c.lists[l]) {
            // Now and then an item longer than a chunk.
            item = in.ConsumeIntegralInRange(0, 31) == 0
                       ? std::string(in.ConsumeIntegralInRange<std::size_t>(0, 70'000), 'i')
                       : consumeBytes(in, 8);
        }
        input.lists[l] = c.lists[l];
    }
    input.addEol = in.ConsumeBool();
    input.lineFeedOnly = in.ConsumeBool();
    input.clearBefore = in.ConsumeBool();
    c.old = consumeBytes(in, 16);
    c.limitMode = in.ConsumeIntegralInRange(0, 2);
    c.limitOffset = in.ConsumeIntegralInRange(-2, 2);
    c.anyLimit = in.ConsumeIntegral<std::uint64_t>() % (kMostBytes * 2);
    c.stopAt = in.ConsumeIntegralInRange<std::size_t>(1, 40);
    c.cancelOnProgress = in.ConsumeBool();
}

// A limit at the exact size (give or take two bytes) or any limit, so that both sides of it are
// reached.
void chooseLimit(Case& c, const Model& model) {
    if (c.limitMode == 1 && model.sizeKnown) {
        const std::uint64_t exact = saturated(model.size);
        if (exact < kSaturated - 2 && exact > 2) {
            c.input.maxOutputBytes = exact + static_cast<std::uint64_t>(c.limitOffset + 2) - 2U;
        }
    }
    if (c.limitMode == 2) {
        c.input.maxOutputBytes = c.anyLimit;
    }
}

// The check alone: line count, size and the limit against the model.
GenerationResult checkPlan(const Case& c, const Model& model) {
    const GenerationResult plan = checkGeneration(c.input, c.old.size());
    expectUnsigned("lineCount", plan.lineCount, saturated(linesOf(model)));
    kit_fuzz::expectEqual("lineCountText", plan.lineCountText, lineCountModel(model));
    expectUnsigned("limit", plan.limit, c.input.maxOutputBytes);
    const std::uint64_t base = c.input.clearBefore ? 0U : c.old.size();
    kit_fuzz::expectEqual("lines that make no text", plan.textSize == base ? "only the old text" : "more",
                          model.emptyLines ? "only the old text" : "more");
    if (model.sizeKnown) {
        expectUnsigned("textSize", plan.textSize, saturated(model.size));
    }
    if (model.sizeKnown || model.emptyLines) {
        const bool tooLarge = plan.textSize > c.input.maxOutputBytes;
        expectOutcome("checkGeneration", plan.outcome,
                      tooLarge ? GenerationOutcome::TooLarge : GenerationOutcome::Text);
    }
    return plan;
}

// What "GO!" leaves: the check's figures with the run's outcome, the output field's text when
// the run finished, and the progress reports.
struct Go {
    GenerationResult result;
    std::string text;
    std::vector<std::uint64_t> reports;
};

// What "GO!" does: the check for the old text, then the lines streamed after it (in its place
// when cleared), with progress reports that may cancel.
Go go(const Case& c, std::uint64_t lines) {
    Go run{checkGeneration(c.input, c.old.size()), {}, {}};
    if (run.result.outcome != GenerationOutcome::Text) {
        return run;
    }
    std::string added;
    const auto append = [&added](std::string_view chunk) {
        added += chunk;
        return true;
    };
    const auto progress = [&run, &c, lines](std::uint64_t done, std::uint64_t total) {
        expectUnsigned("progress total", total, lines);
        run.reports.push_back(done);
        return !c.cancelOnProgress;
    };
    run.result.outcome = streamLines(c.input, append, progress).outcome;
    if (run.result.outcome == GenerationOutcome::Text) {
        run.text = (c.input.clearBefore ? std::string() : c.old) + added;
    }
    return run;
}

// "GO!" against the model: the whole new text, or the refusal, or Cancel at the first report.
void checkGo(const Case& c, const GenerationResult& plan, const std::string& expectedLines, Wide lines) {
    const Go run = go(c, saturated(lines));
    const bool cancelled = c.cancelOnProgress && lines >= kProgressInterval;
    if (plan.outcome == GenerationOutcome::TooLarge) {
        expectOutcome("GO! over the limit", run.result.outcome, GenerationOutcome::TooLarge);
        expectNumber("refused text", static_cast<long long>(run.text.size()), 0);
    } else if (cancelled) {
        expectOutcome("GO! cancelled by progress", run.result.outcome, GenerationOutcome::Cancelled);
        expectNumber("reports before cancelling", static_cast<long long>(run.reports.size()), 1);
        expectUnsigned("lines done at the first report", run.reports[0], kProgressInterval);
    } else {
        expectOutcome("GO!", run.result.outcome, GenerationOutcome::Text);
        kit_fuzz::expectEqual("GO!", run.text, (c.input.clearBefore ? std::string() : c.old) + expectedLines);
        expectUnsigned("size of the text", run.text.size(), plan.textSize);
        expectUnsigned("progress reports", run.reports.size(), saturated(lines / kProgressInterval));
        for (std::size_t r = 0; r < run.reports.size(); ++r) {
            expectUnsigned("progress report", run.reports[r], (r + 1) * kProgressInterval);
        }
    }
}

// Streamed as the batch mode does: the lines alone in full chunks, whatever the old text, its
// clearing and the limit; a sink that stops ends the run.
void checkStreamed(const Case& c, const std::string& expectedLines) {
    const Streamed streamed = stream(c.input);
    expectOutcome("streamLines", streamed.result.outcome, GenerationOutcome::Text);
    kit_fuzz::expectEqual("streamLines", streamed.text, expectedLines);
    expectUnsigned("streamed textSize", streamed.result.textSize, expectedLines.size());
    // Every chunk is full but the last, which holds 1 to kChunkBytes bytes (a wrong one is shown
    // against the nearest size it may have).
    for (std::size_t k = 0; k + 1 < streamed.chunks.size(); ++k) {
        expectUnsigned("chunk size", streamed.chunks[k], kChunkBytes);
    }
    if (!streamed.chunks.empty()) {
        const std::size_t last = streamed.chunks.back();
        expectUnsigned("last chunk size", last, std::clamp(last, std::size_t{1}, kChunkBytes));
        const std::size_t stop = std::min(c.stopAt, streamed.chunks.size());
        const Streamed stopped = stream(c.input, stop);
        expectOutcome("streamLines stopped by its sink", stopped.result.outcome,
                      GenerationOutcome::Cancelled);
        expectUnsigned("chunks before the stop", stopped.chunks.size(), stop);
        kit_fuzz::expectEqual("text before the stop", stopped.text,
                              std::string_view(expectedLines).substr(0, stopped.text.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Case c;
    consumeCase(in, c);

    Model model = describe(c.input, c.lists);
    if (model.outcome != GenerationOutcome::Text) {
        expectOutcome("checkGeneration refusal", checkGeneration(c.input, c.old.size()).outcome,
                      model.outcome);
        const Streamed streamed = stream(c.input);
        expectOutcome("streamLines refusal", streamed.result.outcome, model.outcome);
        expectNumber("refused chunks", static_cast<long long>(streamed.chunks.size()), 0);
        return 0;
    }
    measure(c.input, c.lists, c.old.size(), model);
    chooseLimit(c, model);
    const GenerationResult plan = checkPlan(c, model);

    // However many empty lines there are, they end at once.
    if (model.emptyLines) {
        const Go run = go(c, plan.lineCount);
        expectOutcome("GO! of empty lines", run.result.outcome, plan.outcome);
        if (run.result.outcome == GenerationOutcome::Text) {
            kit_fuzz::expectEqual("GO! of empty lines", run.text, c.input.clearBefore ? "" : c.old);
        }
        const Streamed streamed = stream(c.input);
        expectOutcome("streamLines of empty lines", streamed.result.outcome, GenerationOutcome::Text);
        expectNumber("chunks of empty lines", static_cast<long long>(streamed.chunks.size()), 0);
        return 0;
    }
    const Wide lines = linesOf(model);
    const std::uint64_t base = c.input.clearBefore ? 0U : c.old.size();
    if (!model.sizeKnown || lines > kMostLines || model.size - base > kMostBytes) {
        return 0;
    }
    const std::string expectedLines = linesModel(c.input, c.lists, model);
    checkGo(c, plan, expectedLines, lines);
    checkStreamed(c, expectedLines);
    return 0;
}

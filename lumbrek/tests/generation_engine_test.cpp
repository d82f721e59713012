// The generation engine: nesting order, checks, counter stepping, line ends, the size limit, progress.
#include "generation_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace lumbrek {
namespace {

using Items = std::vector<std::string>;

// What a "GO!" leaves: the check's figures with the run's outcome, and the output field's text
// after it (empty when the run did not finish: the window then keeps its field as it was).
struct Generated : GenerationResult {
    std::string text;
};

// A snapshot with every slot None and owned list storage the spans point into.
struct Request {
    GenerationInput input;
    std::array<Items, kListCount> lists;
    std::string oldText;  // the output field's text, which the lines follow unless cleared

    Request& slot(int number, SlotKind kind, std::u16string text = {}) {
        input.lineSlots[static_cast<std::size_t>(number - 1)] = {kind, std::move(text)};
        return *this;
    }
    Request& counter(int number, std::u16string begin, std::u16string end, std::u16string step,
                     CounterFormat format = CounterFormat::Decimal, std::u16string option = {}) {
        input.counters[static_cast<std::size_t>(number - 1)] = {std::move(begin), std::move(end),
                                                                std::move(step), format, std::move(option)};
        return *this;
    }
    Request& list(int number, Items items) {
        lists[static_cast<std::size_t>(number - 1)] = std::move(items);
        return *this;
    }
    Request& eol() {
        input.addEol = true;
        return *this;
    }
    // What "GO!" does: the checks and the size limit for the field's text, then the lines
    // streamed after that text, or in its place when it is cleared.
    Generated run(const ProgressCallback& progress = {}) {
        for (std::size_t l = 0; l < kListCount; ++l) {
            input.lists[l] = lists[l];
        }
        Generated run{checkGeneration(input, oldText.size()), {}};
        if (run.outcome != GenerationOutcome::Text) {
            return run;
        }
        std::string lines;
        const auto append = [&lines](std::string_view chunk) {
            lines += chunk;
            return true;
        };
        run.outcome = streamLines(input, append, progress).outcome;
        if (run.outcome == GenerationOutcome::Text) {
            run.text = (input.clearBefore ? std::string() : oldText) + lines;
        }
        return run;
    }
    std::string text() {
        Generated result = run();
        EXPECT_EQ(result.outcome, GenerationOutcome::Text);
        return result.text;
    }
    GenerationOutcome outcome() { return run().outcome; }
    // The lines through streamLines, and the size of every chunk the sink received.
    GenerationResult stream(std::string& text, std::vector<std::size_t>& chunks,
                            std::size_t stopAfter = SIZE_MAX) {
        for (std::size_t l = 0; l < kListCount; ++l) {
            input.lists[l] = lists[l];
        }
        return streamLines(input, [&](std::string_view chunk) {
            text += chunk;
            chunks.push_back(chunk.size());
            return chunks.size() < stopAfter;
        });
    }
};

using K = SlotKind;
using O = GenerationOutcome;

TEST(Engine, WorkedExample) {
    Request r;
    r.counter(1, u"1", u"2", u"1").list(1, {"a", "b"}).eol();
    r.slot(1, SlotKind::Counter1).slot(2, SlotKind::String, u"-").slot(3, SlotKind::List1);
    EXPECT_EQ(r.text(), "1-a\r\n1-b\r\n2-a\r\n2-b\r\n");
}

TEST(Engine, LevelOrderNotSlotOrderDecidesNesting) {
    Request r;
    r.list(1, {"x", "y", "z"}).counter(1, u"1", u"2", u"1").eol();
    r.slot(1, SlotKind::List1).slot(2, SlotKind::Counter1);
    EXPECT_EQ(r.text(), "x1\r\ny1\r\nz1\r\nx2\r\ny2\r\nz2\r\n");
}

TEST(Engine, AllSixLevelsNestCounterOneSlowestListOneFastest) {
    Request r;
    r.counter(1, u"1", u"2", u"1").counter(2, u"3", u"4", u"1").counter(3, u"5", u"6", u"1");
    r.list(1, {"a", "b"}).list(2, {"c", "d"}).list(3, {"e", "f"}).eol();
    // Slots in the reverse of the nesting order.
    r.slot(1, SlotKind::List1).slot(2, SlotKind::List2).slot(3, SlotKind::List3);
    r.slot(4, SlotKind::Counter3).slot(5, SlotKind::Counter2).slot(6, SlotKind::Counter1);
    const std::string text = r.text();
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 64U);
    EXPECT_EQ(lines[0], "ace531");
    EXPECT_EQ(lines[1], "bce531");   // list 1 moves first
    EXPECT_EQ(lines[2], "ade531");   // then list 2
    EXPECT_EQ(lines[4], "acf531");   // then list 3
    EXPECT_EQ(lines[8], "ace631");   // then counter 3
    EXPECT_EQ(lines[16], "ace541");  // then counter 2
    EXPECT_EQ(lines[32], "ace532");  // counter 1 last
    EXPECT_EQ(lines[63], "bdf642");
}

struct CounterCase {
    const char* name;
    std::u16string begin, end, step;
    std::string expected;  // lines joined by ","; empty for a refusal
    GenerationOutcome outcome = GenerationOutcome::Text;
};

class CounterSteps : public testing::TestWithParam<CounterCase> {};

TEST_P(CounterSteps, YieldValuesOrRefusal) {
    const CounterCase& c = GetParam();
    Request r;
    r.counter(2, c.begin, c.end, c.step).slot(1, SlotKind::Counter2).slot(2, SlotKind::String, u",");
    const Generated result = r.run();
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CounterSteps,
    testing::Values(
        CounterCase{"Empty", u"", u"", u"", "0,"}, CounterCase{"UpToEnd", u"1", u"10", u"3", "1,4,7,10,"},
        CounterCase{"UpShortOfEnd", u"1", u"9", u"3", "1,4,7,"},
        CounterCase{"Down", u"10", u"1", u"-3", "10,7,4,1,"},
        CounterCase{"EqualStepZero", u"5", u"5", u"0", "5,"},
        CounterCase{"EqualStepOne", u"5", u"5", u"1", "", O::WrongCounter2},
        CounterCase{"UpStepZero", u"1", u"10", u"0", "", O::WrongCounter2},
        CounterCase{"UpStepNegative", u"1", u"10", u"-1", "", O::WrongCounter2},
        CounterCase{"DownStepPositive", u"10", u"1", u"1", "", O::WrongCounter2},
        CounterCase{"HexAndBinaryFields", u"$10", u"%10101", u"%101", "16,21,"},
        CounterCase{"EndsAtLargest", u"2147483645", u"2147483647", u"1", "2147483645,2147483646,2147483647,"},
        // Values that gain a digit, carry through nines or cross zero.
        CounterCase{"GainsDigits", u"8", u"11", u"1", "8,9,10,11,"},
        CounterCase{"CarriesThroughNines", u"998", u"1001", u"1", "998,999,1000,1001,"},
        CounterCase{"CrossesZeroUpwards", u"-2", u"1", u"1", "-2,-1,0,1,"},
        CounterCase{"LosesDigitsDownwards", u"101", u"99", u"-1", "101,100,99,"},
        CounterCase{"NineToTenByTwos", u"7", u"13", u"2", "7,9,11,13,"},
        CounterCase{"StepPastLargest", u"2147483640", u"2147483647", u"5", "2147483640,2147483645,"},
        CounterCase{"EndsAtSmallest", u"-2147483646", u"-2147483648", u"-1",
                    "-2147483646,-2147483647,-2147483648,"},
        CounterCase{"HugeStepFromSmallest", u"-2147483648", u"2147483647", u"2147483647",
                    "-2147483648,-1,2147483646,"},
        CounterCase{"SmallestStep", u"2147483647", u"-2147483648", u"-2147483648", "2147483647,-1,"},
        // 4294967295 reads as -1: a downward end with an upward step.
        CounterCase{"WrappedEnd", u"0", u"4294967295", u"1", "", O::WrongCounter2}),
    [](const testing::TestParamInfo<CounterCase>& row) { return row.param.name; });

TEST(Engine, FullRangeCounterIsValidAndCountsAllValues) {
    // Begin at the smallest, end at the largest value: a positive difference.
    Request r;
    r.counter(1, u"-2147483648", u"2147483647", u"1").slot(1, SlotKind::Counter1);
    r.input.maxOutputBytes = 0;
    const Generated result = r.run();
    EXPECT_EQ(result.outcome, GenerationOutcome::TooLarge);
    EXPECT_EQ(result.lineCount, 4294967296U);
}

struct CheckCase {
    const char* name;
    std::vector<SlotKind> slots;
    GenerationOutcome expected;
};

class Checks : public testing::TestWithParam<CheckCase> {};

TEST_P(Checks, FirstFailingSlotWins) {
    Request r;
    // Counters 1 and 3 are wrong, counter 2 is fine, list 2 is empty.
    r.counter(1, u"1", u"5", u"-1").counter(2, u"1", u"2", u"1").counter(3, u"5", u"5", u"1");
    r.list(1, {"a"}).list(3, {"c"});
    r.input.clearBefore = true;
    r.oldText = "kept";
    for (std::size_t s = 0; s < GetParam().slots.size(); ++s) {
        r.slot(static_cast<int>(s) + 1, GetParam().slots[s]);
    }
    const Generated result = r.run();
    EXPECT_EQ(result.outcome, GetParam().expected);
    EXPECT_EQ(result.text.size(), 0U);  // the window keeps its output field
}

INSTANTIATE_TEST_SUITE_P(
    Table, Checks,
    testing::Values(CheckCase{"AllNone", {}, O::AllNone},
                    CheckCase{"Counter1", {K::None, K::Counter1}, O::WrongCounter1},
                    CheckCase{"Counter3", {K::Counter2, K::Counter3}, O::WrongCounter3},
                    CheckCase{"List2", {K::List1, K::List2, K::Counter1}, O::EmptyList2},
                    CheckCase{"CounterBeforeList", {K::String, K::Counter1, K::List2}, O::WrongCounter1},
                    CheckCase{"List3IsFine",
                              {K::List3, K::None, K::None, K::None, K::None, K::None, K::Counter3},
                              O::WrongCounter3}),
    [](const testing::TestParamInfo<CheckCase>& row) { return row.param.name; });

TEST(Engine, EmptyListOutcomesNameTheirList) {
    for (const auto& [kind, expected] :
         {std::pair{K::List1, O::EmptyList1}, std::pair{K::List2, O::EmptyList2},
          std::pair{K::List3, O::EmptyList3}}) {
        Request r;
        r.slot(1, K::String, u"x").slot(7, kind);
        EXPECT_EQ(r.outcome(), expected);
    }
}

TEST(Engine, EmptyListBeforeWrongCounterWhenExaminedFirst) {
    Request r;
    r.counter(1, u"3", u"1", u"1").slot(1, K::List1).slot(2, K::Counter1);
    EXPECT_EQ(r.outcome(), O::EmptyList1);
}

TEST(Engine, UnselectedCounterIsNotChecked) {
    Request r;
    r.counter(1, u"9", u"1", u"1").slot(1, K::String, u"only");
    EXPECT_EQ(r.text(), "only");
}

TEST(Engine, OnlyStringsGiveOneLine) {
    Request r;
    r.slot(2, K::String, u"ab").slot(3, K::String, u"").slot(5, K::String, u"\u0416\u00E9").eol();
    EXPECT_EQ(r.text(), "ab\xD0\x96\xC3\xA9\r\n");
}

// An inner counter starts again from its begin value, and keeps its digits right, every time
// the outer one moves on.
TEST(Engine, InnerCounterRestartsWithItsOwnDigits) {
    Request r;
    r.counter(1, u"9", u"10", u"1").counter(2, u"98", u"100", u"1");
    r.slot(1, K::Counter1).slot(2, K::String, u"-").slot(3, K::Counter2).slot(4, K::String, u",");
    EXPECT_EQ(r.text(), "9-98,9-99,9-100,10-98,10-99,10-100,");
}

TEST(Engine, SameKindInTwoSlotsShowsTheSameValue) {
    Request r;
    r.counter(2, u"1", u"3", u"1").slot(1, K::Counter2).slot(2, K::String, u"=").slot(3, K::Counter2).eol();
    EXPECT_EQ(r.text(), "1=1\r\n2=2\r\n3=3\r\n");
}

TEST(Engine, CountersUseTheirFormatAndOption) {
    Request r;
    r.counter(1, u"8", u"10", u"2", CounterFormat::Hexadecimal, u"$");
    r.counter(2, u"-1", u"-1", u"0", CounterFormat::Binary, u"%");
    r.counter(3, u"9", u"9", u"0", CounterFormat::Roman);
    r.slot(1, K::Counter1).slot(2, K::String, u" ").slot(3, K::Counter3).slot(4, K::String, u" ");
    r.slot(5, K::Counter2).eol();
    const std::string ones(64, '1');
    EXPECT_EQ(r.text(), "$8 IX %" + ones + "\r\n$A IX %" + ones + "\r\n");
}

TEST(Engine, FillWithZerosAndItemsWithLineFeeds) {
    Request r;
    r.counter(1, u"9", u"11", u"1", CounterFormat::FillWithZeros, u"3");
    r.list(2, {"\nx"}).slot(1, K::Counter1).slot(2, K::List2).eol();
    EXPECT_EQ(r.text(), "009\nx\r\n010\nx\r\n011\nx\r\n");
}

TEST(Engine, NewLinesFollowExistingTextDirectlyUnlessCleared) {
    for (const bool eol : {false, true}) {
        Request r;
        r.counter(1, u"1", u"2", u"1").slot(1, K::Counter1);
        r.input.addEol = eol;
        r.oldText = "old";
        EXPECT_EQ(r.text(), eol ? "old1\r\n2\r\n" : "old12");
        r.input.clearBefore = true;
        EXPECT_EQ(r.text(), eol ? "1\r\n2\r\n" : "12");
    }
}

TEST(Engine, GenerationsAreIndependent) {
    Request first;
    first.counter(1, u"1", u"3", u"1").list(1, {"a", "b"}).slot(1, K::List1).slot(2, K::Counter1);
    const std::string before = first.text();
    Request other;
    other.list(1, {"q"}).counter(1, u"7", u"9", u"1").slot(1, K::Counter1);
    other.text();
    EXPECT_EQ(first.text(), before);
}

TEST(Engine, RefusesTooMuchTextBeforeProducingAnything) {
    // Three counters of 100,000 values: 10^15 lines.
    Request r;
    for (int c = 1; c <= 3; ++c) {
        r.counter(c, u"1", u"100000", u"1").slot(c, static_cast<SlotKind>(c + 1));
    }
    r.eol();
    r.oldText = "kept";
    const Generated result = r.run();
    EXPECT_EQ(result.outcome, GenerationOutcome::TooLarge);
    EXPECT_EQ(result.lineCount, 1000000000000000U);
    EXPECT_EQ(result.text.size(), 0U);
    // What the refusal names: the lines, the bytes with "kept", and the limit.
    EXPECT_EQ(result.lineCountText, "1,000,000,000,000,000");
    EXPECT_EQ(result.textSize, 16'666'850'000'000'004U);
    EXPECT_EQ(result.limit, 1'073'741'824U);
}

TEST(Engine, LimitCountsExistingTextAndIsInclusive) {
    // "old" + ten lines of "1".."10" with CR LF: 3 + 11 + 20 = 34 bytes.
    Request r;
    r.counter(1, u"1", u"10", u"1").slot(1, K::Counter1).eol();
    r.oldText = "old";
    r.input.maxOutputBytes = 34;
    EXPECT_EQ(r.run().outcome, GenerationOutcome::Text);
    r.input.maxOutputBytes = 33;
    EXPECT_EQ(r.run().outcome, GenerationOutcome::TooLarge);
    r.input.clearBefore = true;
    EXPECT_EQ(r.run().outcome, GenerationOutcome::Text);
}

TEST(Engine, CheckAloneUsesTheGivenOutputSize) {
    Request r;
    r.counter(1, u"1", u"10", u"1").slot(1, K::Counter1).eol();
    r.input.maxOutputBytes = 1000;
    const GenerationResult fits = checkGeneration(r.input, 969);
    EXPECT_EQ(fits.outcome, GenerationOutcome::Text);
    EXPECT_EQ(fits.textSize, 1000U);
    EXPECT_EQ(checkGeneration(r.input, 970).outcome, GenerationOutcome::TooLarge);
    r.slot(2, K::List2);
    EXPECT_EQ(checkGeneration(r.input, 0).outcome, GenerationOutcome::EmptyList2);
}

struct SizeCase {
    const char* name;
    CounterFormat format;
    const char16_t* end;
    bool eol;
    std::string lines;
    std::uint64_t size;
};

class ExactSize : public testing::TestWithParam<SizeCase> {};

// Counter 1 from 1 to `end`: the size is found without generating, and only a text
// larger than the limit is refused, with its size and line count.
TEST_P(ExactSize, OfLargeCountersDecidesTheLimit) {
    const SizeCase& c = GetParam();
    Request r;
    r.counter(1, u"1", c.end, u"1", c.format).slot(1, K::Counter1);
    r.input.addEol = c.eol;
    r.input.maxOutputBytes = c.size;
    const GenerationResult fits = checkGeneration(r.input, 0);
    EXPECT_EQ(fits.outcome, GenerationOutcome::Text);
    EXPECT_EQ(fits.textSize, c.size);
    EXPECT_EQ(fits.lineCountText, c.lines);
    r.input.maxOutputBytes = c.size - 1;
    const GenerationResult refused = checkGeneration(r.input, 0);
    EXPECT_EQ(refused.outcome, GenerationOutcome::TooLarge);
    EXPECT_EQ(refused.textSize, c.size);
    EXPECT_EQ(refused.lineCountText, c.lines);
    EXPECT_EQ(refused.limit, c.size - 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ExactSize,
                         testing::Values(SizeCase{"DecimalWithLineEnds", CounterFormat::Decimal, u"100000000",
                                                  true, "100,000,000", 988'888'898},
                                         SizeCase{"Roman", CounterFormat::Roman, u"1400000", false,
                                                  "1,400,000", 987'701'400}),
                         [](const testing::TestParamInfo<SizeCase>& row) { return row.param.name; });

// Every kind of piece at once, counters with steps and signs: the text generated has
// exactly the size found beforehand, and item bytes go into it unchanged.
TEST(Engine, SizeIsTheSizeOfTheGeneratedText) {
    Request r;
    r.counter(1, u"-15", u"1200", u"71", CounterFormat::Roman);
    r.counter(2, u"20", u"-130", u"-30", CounterFormat::Hexadecimal, u"0x");
    r.counter(3, u"-9", u"12", u"1", CounterFormat::FillWithZeros, u"3");
    r.list(1, {"\xCF\xF0\xE8.txt", ""}).list(2, {"a\\b", "\xD0\x96"});
    r.slot(1, K::Counter1).slot(2, K::String, u"\u0416").slot(3, K::Counter2).slot(4, K::Counter3);
    r.slot(5, K::List1).slot(6, K::List2).eol();
    r.oldText = "old";
    const Generated result = r.run();
    ASSERT_EQ(result.outcome, GenerationOutcome::Text);
    EXPECT_EQ(result.textSize, result.text.size());
    // Roman -15 is empty; then the string, 0x14, -9 filled to three places, the items.
    EXPECT_TRUE(
        result.text.starts_with("old\xD0\x96"
                                "0x140-9\xCF\xF0\xE8.txta\\b\r\n"))
        << result.text.substr(0, 40);
}

TEST(Engine, ListSizeIsExactSumOfItems) {
    Request r;
    r.list(1, {std::string(1000, 'x'), "y", "z"}).counter(1, u"1", u"2", u"1");
    r.slot(1, K::List1).slot(2, K::Counter1);
    const Generated result = r.run();
    EXPECT_EQ(result.textSize, 2U * 1002U + 6U);
    EXPECT_EQ(result.text.size(), 2U * 1002U + 6U);
}

TEST(Engine, EmptyLinesEndAtOnce) {
    // Lines that are all empty, with no line end added, make no text whatever their count; the
    // engine gives it at once instead of stepping through 2^31, 2^62 or 2^96 lines.
    struct Case {
        const char* name;
        int counters;    // full 32-bit counters nested, each written as empty text
        bool emptyText;  // and a text slot holding nothing
        const char* lineCount;
    };
    const Case cases[] = {
        {"one full counter", 1, false, "4,294,967,296"},
        {"two nested counters", 2, false, "18,446,744,073,709,551,616"},
        {"three nested counters and an empty text", 3, true, "79,228,162,514,264,337,593,543,950,336"},
    };
    for (const Case& c : cases) {
        for (const bool clear : {true, false}) {
            Request r;
            for (int k = 1; k <= c.counters; ++k) {
                r.counter(k, u"-2147483648", u"2147483647", u"1", CounterFormat::FillWithZeros, u"0");
                r.slot(k, static_cast<SlotKind>(k + 1));
            }
            if (c.emptyText) {
                r.slot(7, K::String, u"");
            }
            r.input.clearBefore = clear;
            r.oldText = "kept";
            int reports = 0;
            const Generated result = r.run([&](std::uint64_t, std::uint64_t) { return ++reports < 3; });
            EXPECT_EQ(result.outcome, O::Text) << c.name;
            EXPECT_EQ(result.text, clear ? "" : "kept") << c.name;
            EXPECT_EQ(result.lineCountText, c.lineCount) << c.name;
            EXPECT_EQ(reports, 0) << c.name;

            std::string streamed;
            std::vector<std::size_t> chunks;
            EXPECT_EQ(r.stream(streamed, chunks).outcome, O::Text) << c.name;
            EXPECT_TRUE(chunks.empty()) << c.name;
        }
    }
}

TEST(Engine, ProgressReportsAndCompletes) {
    Request r;
    r.counter(1, u"1", u"40000", u"1").slot(1, K::Counter1).eol();
    std::vector<std::uint64_t> reports;
    const Generated result = r.run([&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, 40000U);
        reports.push_back(done);
        return true;
    });
    ASSERT_EQ(result.outcome, GenerationOutcome::Text);
    EXPECT_EQ(reports, (std::vector<std::uint64_t>{16384, 32768}));
    EXPECT_TRUE(result.text.ends_with("39999\r\n40000\r\n"));
}

}  // namespace
}  // namespace lumbrek

namespace lumbrek {
namespace {

struct StreamCase {
    const char* name;
    std::function<void(Request&)> describe;
    std::vector<std::size_t> chunks;  // sizes handed to the sink
};

class Streaming : public testing::TestWithParam<StreamCase> {};

// The lines alone, in chunks of kChunkBytes, byte for byte what "GO!" puts into a cleared output
// field; the clearing and the size limit, which the window's check reads, are not read.
TEST_P(Streaming, WritesTheWindowsLinesInFixedChunks) {
    Request request;
    GetParam().describe(request);
    request.input.clearBefore = true;
    const std::string window = request.text();
    request.input.clearBefore = false;
    request.input.maxOutputBytes = 1;
    std::string text;
    std::vector<std::size_t> chunks;
    const GenerationResult result = request.stream(text, chunks);
    EXPECT_EQ(result.outcome, O::Text);
    EXPECT_EQ(text, window);
    EXPECT_EQ(chunks, GetParam().chunks);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Streaming,
    testing::Values(
        StreamCase{"OneShortChunk",
                   [](Request& r) { r.slot(1, K::Counter1).counter(1, u"1", u"3", u"1").eol(); },
                   {9}},
        // 1 to 9 take 3 bytes a line, 10 to 99 4, 100 to 999 5, 1000 to 9999 6: 58,887 bytes.
        StreamCase{"UnderOneChunk",
                   [](Request& r) { r.slot(1, K::Counter1).counter(1, u"1", u"9999", u"1").eol(); },
                   {58'887}},
        // 10000 to 19999 add 70,000 bytes: 128,887 = 65,536 + 63,351.
        StreamCase{"TwoChunks",
                   [](Request& r) { r.slot(1, K::Counter1).counter(1, u"1", u"19999", u"1").eol(); },
                   {65'536, 63'351}},
        // Lines longer than a chunk: 100,000 bytes each, three of them.
        StreamCase{"LinesLongerThanAChunk",
                   [](Request& r) {
                       r.slot(1, K::List1)
                           .list(1, {std::string(100'000, 'a'), std::string(100'000, 'b'),
                                     std::string(100'000, 'c')});
                   },
                   {65'536, 65'536, 65'536, 65'536, 37'856}},
        StreamCase{"LineFeedOnly",
                   [](Request& r) {
                       r.slot(1, K::Counter1).counter(1, u"1", u"3", u"1").eol();
                       r.input.lineFeedOnly = true;
                   },
                   {6}}),
    [](const testing::TestParamInfo<StreamCase>& row) { return std::string(row.param.name); });

TEST(Streaming, LineFeedOnlyEndsEveryLineWithLfInTheWindowToo) {
    Request r;
    r.slot(1, K::Counter1).counter(1, u"1", u"3", u"1").eol();
    r.input.lineFeedOnly = true;
    r.input.clearBefore = true;
    EXPECT_EQ(r.text(), "1\n2\n3\n");
}

TEST(Streaming, SinkThatFailsStopsTheRun) {
    Request r;
    r.slot(1, K::Counter1).counter(1, u"1", u"1000000", u"1").eol();
    std::string text;
    std::vector<std::size_t> chunks;
    EXPECT_EQ(r.stream(text, chunks, 2).outcome, O::Cancelled);
    EXPECT_EQ(chunks, (std::vector<std::size_t>{65'536, 65'536}));
}

TEST(Streaming, RefusalsAreTheWindows) {
    Request r;
    r.slot(1, K::Counter1).counter(1, u"5", u"1", u"1");
    std::string text;
    std::vector<std::size_t> chunks;
    EXPECT_EQ(r.stream(text, chunks).outcome, O::WrongCounter1);
    EXPECT_TRUE(chunks.empty());
}

}  // namespace
}  // namespace lumbrek

namespace lumbrek {
namespace {

// A counter's value written anew, with its option converted as the engine converts it.
std::string counterText(std::int32_t value, const CounterFields& fields) {
    const std::string option = toUtf8(fields.option);
    const std::int32_t fillWidth = readNumber(fields.option);
    std::string text(maxFormattedLength(value, value, fields.format, option, fillWidth), '\0');
    text.resize(static_cast<std::size_t>(
        writeCounterValue(text.data(), value, fields.format, option, fillWidth) - text.data()));
    return text;
}

// Every line written value by value, counter 1 outermost, the one item of a list as fixed text:
// what the engine must write however it steps its digits.
std::string linesValueByValue(const Request& r) {
    std::array<std::vector<std::int32_t>, kCounterCount> values;
    for (std::size_t c = 0; c < kCounterCount; ++c) {
        const CounterFields& fields = r.input.counters[c];
        const std::int64_t begin = readNumber(fields.begin);
        const std::int64_t end = readNumber(fields.end);
        const std::int64_t step = readNumber(fields.step);
        values[c] = {static_cast<std::int32_t>(begin)};
        for (std::int64_t v = begin + step; step != 0 && (step > 0 ? v <= end : v >= end); v += step) {
            values[c].push_back(static_cast<std::int32_t>(v));
        }
        const bool shown =
            std::any_of(r.input.lineSlots.begin(), r.input.lineSlots.end(), [c](const Slot& s) {
                return s.kind ==
                       static_cast<SlotKind>(static_cast<int>(SlotKind::Counter1) + static_cast<int>(c));
            });
        if (!shown) {
            values[c] = {static_cast<std::int32_t>(begin)};
        }
    }
    std::string text;
    for (const std::int32_t v1 : values[0]) {
        for (const std::int32_t v2 : values[1]) {
            for (const std::int32_t v3 : values[2]) {
                const std::array<std::int32_t, kCounterCount> current{v1, v2, v3};
                for (const Slot& slot : r.input.lineSlots) {
                    const int kind = static_cast<int>(slot.kind);
                    if (slot.kind == SlotKind::String) {
                        text += toUtf8(slot.text);
                    } else if (slot.kind >= SlotKind::Counter1 && slot.kind <= SlotKind::Counter3) {
                        const auto c = static_cast<std::size_t>(kind - static_cast<int>(SlotKind::Counter1));
                        text += counterText(current[c], r.input.counters[c]);
                    } else if (slot.kind >= SlotKind::List1) {
                        text +=
                            r.lists[static_cast<std::size_t>(kind - static_cast<int>(SlotKind::List1))][0];
                    }
                }
                if (r.input.addEol) {
                    text += r.input.lineFeedOnly ? "\n" : "\r\n";
                }
            }
        }
    }
    return text;
}

struct SteppedCase {
    const char* name;
    std::function<void(Request&)> describe;
};

void PrintTo(const SteppedCase& c, std::ostream* os) {
    *os << c.name;
}

class SteppedDigits : public testing::TestWithParam<SteppedCase> {};

// The innermost counter's digits are stepped in place within a line copied from the one before:
// lengths that change, signs, steps, formats, options and neighbours must give the bytes that
// writing every value anew gives, in the window and streamed, with either line end.
TEST_P(SteppedDigits, GiveTheBytesOfValueByValue) {
    for (const bool lineFeedOnly : {false, true}) {
        Request r;
        r.eol();
        r.input.lineFeedOnly = lineFeedOnly;
        r.input.clearBefore = true;
        GetParam().describe(r);
        const std::string expected = linesValueByValue(r);
        EXPECT_EQ(r.text(), expected) << "LF only: " << lineFeedOnly;
        std::string streamed;
        std::vector<std::size_t> chunks;
        EXPECT_EQ(r.stream(streamed, chunks).outcome, O::Text);
        EXPECT_EQ(streamed, expected) << "LF only: " << lineFeedOnly;
    }
}

using F = CounterFormat;

// One counter alone in slot 1.
std::function<void(Request&)> alone(std::u16string begin, std::u16string end, std::u16string step,
                                    F format = F::Decimal, std::u16string option = {}) {
    return [=](Request& r) {
        r.counter(1, begin, end, step, format, option).slot(1, K::Counter1);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Table, SteppedDigits,
    testing::Values(
        // Decimal: digit counts gained and lost both ways, zero crossed, the 32-bit ends.
        SteppedCase{"DecimalUpPastChunksAndProgress", alone(u"1", u"70000", u"1")},
        SteppedCase{"DecimalDown", alone(u"1005", u"0", u"-1")},
        SteppedCase{"DecimalUpThroughZero", alone(u"-1100", u"1100", u"1")},
        SteppedCase{"DecimalDownThroughZero", alone(u"150", u"-1050", u"-1")},
        SteppedCase{"DecimalOddSteps", alone(u"-100000", u"100000", u"13")},
        SteppedCase{"DecimalOddStepsDown", alone(u"100003", u"-100000", u"-9")},
        SteppedCase{"DecimalCarriesAcrossManyDigits", alone(u"-99999999", u"99999999", u"999999")},
        SteppedCase{"DecimalLargest", alone(u"2147482000", u"2147483647", u"1")},
        SteppedCase{"DecimalSmallest", alone(u"-2147482000", u"-2147483648", u"-1")},
        SteppedCase{"DecimalWholeRange", alone(u"-2147483648", u"2147483647", u"65537")},
        // Zero-filled: the zeros carry like digits; cut and negative values; no width.
        SteppedCase{"FillWidthFour", alone(u"-1100", u"12000", u"1", F::FillWithZeros, u"4")},
        SteppedCase{"FillWidthFourDown", alone(u"12000", u"-1100", u"-7", F::FillWithZeros, u"4")},
        SteppedCase{"FillWidthOne", alone(u"-20", u"20", u"1", F::FillWithZeros, u"1")},
        SteppedCase{"FillWidthZero", alone(u"1", u"100", u"1", F::FillWithZeros, u"0")},
        SteppedCase{"FillWiderThanAnyValue",
                    alone(u"-2147483648", u"2147483647", u"999999937", F::FillWithZeros, u"12")},
        // Hexadecimal and binary: negatives as all 16 or 64 digits of the two's complement.
        SteppedCase{"HexUp", alone(u"-300", u"70000", u"1", F::Hexadecimal, u"0x")},
        SteppedCase{"HexDownByThrees", alone(u"70000", u"-300", u"-3", F::Hexadecimal, u"\u2192")},
        SteppedCase{"HexWholeRange", alone(u"-2147483648", u"2147483647", u"65521", F::Hexadecimal)},
        SteppedCase{"BinaryUp", alone(u"-70", u"600", u"1", F::Binary, u"%")},
        SteppedCase{"BinaryDown", alone(u"600", u"-70", u"-1", F::Binary, u"%")},
        SteppedCase{"HexDown", alone(u"700", u"-20", u"-1", F::Hexadecimal)},
        SteppedCase{"BinaryDownByFives", alone(u"600", u"-70", u"-5", F::Binary)},
        SteppedCase{"BinaryLargest", alone(u"2147483000", u"2147483647", u"3", F::Binary, u"b")},
        // Neighbours: text, a one-item list, outer counters, the same counter twice; a roman or
        // list innermost level is written value by value.
        SteppedCase{
            "NestedWithTextAndItem",
            [](Request& r) {
                r.counter(1, u"8", u"11", u"1").counter(2, u"95", u"105", u"1", F::FillWithZeros, u"3");
                r.counter(3, u"250", u"260", u"3", F::Hexadecimal, u"$").list(2, {"\xC3\xA9t\xC3\xA9"});
                r.slot(1, K::Counter2).slot(2, K::String, u" <").slot(3, K::Counter3);
                r.slot(4, K::List2).slot(5, K::Counter1).slot(6, K::String, u">").slot(7, K::Counter3);
            }},
        SteppedCase{"SameCounterTwice",
                    [](Request& r) {
                        r.counter(1, u"1", u"3", u"1").counter(2, u"-12", u"130", u"1", F::Binary);
                        r.counter(3, u"-15", u"120", u"1");
                        r.slot(1, K::Counter3).slot(2, K::String, u"=").slot(3, K::Counter3);
                        r.slot(4, K::Counter1).slot(5, K::Counter2).slot(6, K::Counter2);
                    }},
        SteppedCase{
            "LinesLongerThanOneCopy",
            [](Request& r) {
                r.counter(1, u"1", u"300", u"1");
                r.slot(1, K::String, u"a fixed text longer than thirty-two bytes: ").slot(2, K::Counter1);
            }},
        SteppedCase{"InnerRunsOfOneValue",
                    [](Request& r) {
                        r.counter(1, u"-3", u"3", u"1").counter(2, u"9", u"10", u"1");
                        r.slot(1, K::Counter2).slot(2, K::Counter1);
                    }},
        SteppedCase{"RomanInnermost",
                    [](Request& r) {
                        r.counter(1, u"1", u"3", u"1").counter(2, u"1", u"50", u"1", F::Roman);
                        r.slot(1, K::Counter1).slot(2, K::String, u".").slot(3, K::Counter2);
                    }}),
    [](const testing::TestParamInfo<SteppedCase>& row) { return std::string(row.param.name); });

// Where two texts first differ, npos when they are equal: long texts are not printed whole.
std::size_t firstDifference(std::string_view a, std::string_view b) {
    const auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return left == a.end() && right == b.end() ? std::string_view::npos
                                               : static_cast<std::size_t>(left - a.begin());
}

class LongLines : public testing::TestWithParam<SteppedCase> {};

// A line longer than a chunk is written in pieces, each split where a chunk fills: the bytes are
// those of every value written anew, in full chunks but the last, with either line end.
TEST_P(LongLines, GiveTheBytesOfValueByValueInFullChunks) {
    for (const bool lineFeedOnly : {false, true}) {
        Request r;
        r.eol();
        r.input.lineFeedOnly = lineFeedOnly;
        GetParam().describe(r);
        const std::string expected = linesValueByValue(r);
        std::string streamed;
        std::vector<std::size_t> chunks;
        EXPECT_EQ(r.stream(streamed, chunks).outcome, O::Text);
        EXPECT_EQ(firstDifference(streamed, expected), std::string_view::npos) << "LF only: " << lineFeedOnly;
        std::vector<std::size_t> fullChunks(expected.size() / kChunkBytes, kChunkBytes);
        if (expected.size() % kChunkBytes != 0) {
            fullChunks.push_back(expected.size() % kChunkBytes);
        }
        EXPECT_EQ(chunks, fullChunks) << "LF only: " << lineFeedOnly;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LongLines,
    testing::Values(
        // 70,000 bytes a line: the zeros are a run, the sign and digits follow it.
        SteppedCase{"FillWiderThanAChunk", alone(u"-11", u"12", u"1", F::FillWithZeros, u"70000")},
        // 99,999 to 100,001 M's, a rest or none (a round thousand) after them.
        SteppedCase{"RomanLongerThanAChunk", alone(u"99999000", u"100001002", u"1001", F::Roman)},
        // A two-byte character split between chunks, a long prefix, an item and digits after it.
        SteppedCase{"TextPrefixAndItem",
                    [](Request& r) {
                        r.counter(1, u"-2", u"2", u"1", F::Hexadecimal, std::u16string(40'000, u'x'));
                        r.counter(2, u"5", u"6", u"1", F::Binary, u"%").list(1, {std::string(30'001, 'i')});
                        r.slot(1, K::String, std::u16string(30'000, u'\u00e9')).slot(2, K::Counter1);
                        r.slot(3, K::List1).slot(4, K::Counter2).slot(5, K::String, u";");
                    }},
        // 131,072 bytes a line with CR LF: the last chunk ends where a chunk ends.
        SteppedCase{"EndsWhereAChunkEnds",
                    [](Request& r) {
                        r.counter(1, u"1", u"2", u"1").slot(1, K::String, std::u16string(131'069, u'a'));
                        r.slot(2, K::Counter1);
                    }}),
    [](const testing::TestParamInfo<SteppedCase>& row) { return std::string(row.param.name); });

// The longest line a counter makes, 2^31 - 1 zero-filled bytes, streams in the time its bytes
// take, in full chunks: handing a line on by moving the rest of it down after every chunk takes
// half an hour.
TEST(LongLines, TheLongestFillStreamsInLinearTime) {
    Request r;
    r.counter(1, u"1", u"1", u"0", F::FillWithZeros, u"2147483647").slot(1, K::Counter1);
    const auto started = std::chrono::steady_clock::now();
    std::uint64_t bytes = 0;
    std::size_t wrongChunks = 0;
    std::string tail;
    const GenerationResult result = streamLines(r.input, [&](std::string_view chunk) {
        bytes += chunk.size();
        wrongChunks += chunk.size() != kChunkBytes && bytes != 2'147'483'647U ? 1U : 0U;
        tail = chunk.substr(chunk.size() - std::min<std::size_t>(chunk.size(), 3));
        // A minute is thousands of times what the bytes take: stop a run that is quadratic.
        return std::chrono::steady_clock::now() - started < std::chrono::minutes(1);
    });
    EXPECT_EQ(result.outcome, O::Text);
    EXPECT_EQ(bytes, 2'147'483'647U);
    EXPECT_EQ(wrongChunks, 0U);
    EXPECT_EQ(tail, "001");
}

}  // namespace
}  // namespace lumbrek

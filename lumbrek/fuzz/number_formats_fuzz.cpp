// Fuzzes number reading and the counter formats: readNumber and toUtf8 on any text, and one value
// in one format with any option through writeCounterValue (into a buffer of exactly
// maxFormattedLength bytes) and formattedLengthSum, each against the plain models of
// plain_models.h; the length sum over long runs must also split and reverse without changing.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "number_formats.h"
#include "plain_models.h"

namespace {

using namespace lumbrek;
using namespace lumbrek::fuzz;

// A zero fill wider than this is cut down: the width alone decides its length.
constexpr std::int32_t kWidestFill = 300;
// Roman values above this are cut down: a million is already a thousand M's.
constexpr std::int32_t kLargestRoman = 1'000'000;
// The runs summed value by value.
constexpr std::uint64_t kLongestWrittenRun = 600;

// How many values begin, begin + step, ... stay within the 32-bit range (2^32 at most).
std::uint64_t valuesInRange(std::int32_t begin, std::int32_t step) {
    if (step == 0) {
        return std::uint64_t{1} << 32;
    }
    const std::int64_t room = step > 0 ? std::int64_t{INT32_MAX} - begin : std::int64_t{begin} - INT32_MIN;
    const std::int64_t distance = step > 0 ? std::int64_t{step} : -std::int64_t{step};
    return static_cast<std::uint64_t>(room / distance) + 1U;
}

void checkLengthSums(FuzzedDataProvider& in, std::int32_t begin, CounterFormat format, ModelFormat model,
                     std::u16string_view option) {
    const std::string optionUtf8 = utf8Model(option);
    const std::int32_t fillWidth = readNumberModel(option);
    const std::int32_t step = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int32_t>(-1100, 1100)
                                               : in.ConsumeIntegral<std::int32_t>();
    const std::uint64_t room = valuesInRange(begin, step);
    auto sum = [&](std::int32_t from, std::int32_t by, std::uint64_t count) {
        return formattedLengthSum(from, by, count, format, optionUtf8, fillWidth);
    };

    // Value by value; a step of 0 gives one value whatever the count.
    const std::uint64_t count =
        std::min(in.ConsumeIntegralInRange<std::uint64_t>(1, kLongestWrittenRun), room);
    std::uint64_t expected = 0;
    for (std::uint64_t k = 0; k < (step == 0 ? 1U : count); ++k) {
        const auto value = static_cast<std::int32_t>(begin + static_cast<std::int64_t>(k) * step);
        expected += counterLengthModel(value, model, option);
    }
    expectUnsigned("formattedLengthSum of a short run", sum(begin, step, count), expected);

    // Long runs, up to all 2^32 values: a run is its first values followed by the rest, and the
    // same values walked backwards.
    if (step == 0) {
        return;
    }
    const std::uint64_t total =
        std::min(in.ConsumeIntegralInRange<std::uint64_t>(2, std::uint64_t{1} << 32), room);
    if (total < 2) {
        return;
    }
    const std::uint64_t first = in.ConsumeIntegralInRange<std::uint64_t>(1, total - 1);
    const auto restBegin = static_cast<std::int32_t>(begin + static_cast<std::int64_t>(first) * step);
    const std::uint64_t whole = sum(begin, step, total);
    expectUnsigned("formattedLengthSum split in two",
                   sum(begin, step, first) + sum(restBegin, step, total - first), whole);
    if (step != INT32_MIN) {
        const auto last = static_cast<std::int32_t>(begin + static_cast<std::int64_t>(total - 1) * step);
        expectUnsigned("formattedLengthSum walked backwards", sum(last, -step, total), whole);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);

    const std::u16string typed = consumeText(in, 48);
    expectNumber("readNumber", readNumber(typed), readNumberModel(typed));
    kit_fuzz::expectEqual("toUtf8", toUtf8(typed), utf8Model(typed));

    const int formatIndex = in.ConsumeIntegralInRange(0, kCounterFormatCount - 1);
    const auto format = static_cast<CounterFormat>(formatIndex);
    const auto model = static_cast<ModelFormat>(formatIndex);
    std::u16string option = consumeText(in, 10);
    if (model == ModelFormat::FillWithZeros && readNumberModel(option) > kWidestFill) {
        option = widenAscii(std::to_string(readNumberModel(option) % (kWidestFill + 1)));
    }
    std::int32_t value = consumeValue(in);
    if (model == ModelFormat::Roman && value > kLargestRoman) {
        value %= kLargestRoman + 1;
    }

    // Into a buffer of exactly the bound for a range around the value, as the engine writes a
    // line: an overrun is AddressSanitizer's to report.
    const std::u16string expected = counterTextModel(value, model, option);
    const std::string optionUtf8 = utf8Model(option);
    const std::int32_t fillWidth = readNumberModel(option);
    const auto lo = static_cast<std::int32_t>(
        std::max<std::int64_t>(INT32_MIN, std::int64_t{value} - in.ConsumeIntegral<std::uint16_t>()));
    const auto hi = static_cast<std::int32_t>(
        std::min<std::int64_t>(model == ModelFormat::Roman ? kLargestRoman : INT32_MAX,
                               std::int64_t{value} + in.ConsumeIntegral<std::uint16_t>()));
    const std::uint64_t bound = maxFormattedLength(lo, std::max(hi, value), format, optionUtf8, fillWidth);
    const auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(bound));
    const char* end = writeCounterValue(buffer.get(), value, format, optionUtf8, fillWidth);
    kit_fuzz::expectEqual("writeCounterValue",
                          std::string_view(buffer.get(), static_cast<std::size_t>(end - buffer.get())),
                          utf8Model(expected));

    checkLengthSums(in, value, format, model, option);
    return 0;
}

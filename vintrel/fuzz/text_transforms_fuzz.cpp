// Feeds any bytes as a typed answer or an input text: checks readNumber and lineLengthFromAnswer
// against the typed-number rule, and both capitalisations against per-character models: after a
// dot, a character is a capital when the last character before it that is not a space is "." or
// "!" (or there is none); after a space, when it is first or follows a space, the spaces dropped.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "fuzz_models.h"
#include "text_transforms.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace vintrel;

namespace {

std::string modelAfterDot(std::string_view text) {
    std::string result;
    char lastShown = '.';  // the start counts as after a dot
    for (const char c : text) {
        const bool capital = c != ' ' && (lastShown == '.' || lastShown == '!');
        result += capital ? model::toUpper(model::toLower(c)) : model::toLower(c);
        if (c != ' ') {
            lastShown = c;
        }
    }
    return result;
}

std::string modelAfterSpace(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') {
            continue;
        }
        const bool capital = i == 0 || text[i - 1] == ' ';
        result += capital ? model::toUpper(model::toLower(text[i])) : model::toLower(text[i]);
    }
    return result;
}

void expectNumber(const char* what, std::int32_t got, std::int32_t expected) {
    if (got != expected) {
        std::fprintf(stderr, "%s: got %d, expected %d\n", what, got, expected);
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const std::string text = provider.ConsumeRemainingBytesAsString();

    // The whole text and its first three characters, as a table-file line's index is read.
    expectNumber("readNumber", readNumber(text), model::readNumber(text));
    const std::string_view head = std::string_view(text).substr(0, 3);
    expectNumber("readNumber of the first three", readNumber(head), model::readNumber(head));

    const std::optional<std::int32_t> length = lineLengthFromAnswer(text);
    const std::int32_t value = model::readNumber(text);
    const bool accepted = !text.empty() && value >= 1;
    model::expectTrue("lineLengthFromAnswer accepts exactly a value of 1 or more",
                      length.has_value() == accepted);
    if (accepted) {
        expectNumber("lineLengthFromAnswer", *length, value);
    }

    kit_fuzz::expectEqual("capitalizeAfterDot", capitalizeAfterDot(text), modelAfterDot(text));
    kit_fuzz::expectEqual("capitalizeAfterSpace", capitalizeAfterSpace(text), modelAfterSpace(text));
    return 0;
}

// Feeds a table built from the input (one-byte entries changed at will, then up to 16 entries of other
// lengths, up to past the 8-byte copy), a text (a piece of the input repeated), a line width and an
// edit of the text. Checks decodeText and decodeTextInto (into a buffer holding an older text) against
// entry-by-entry decoding, cutIntoLines against piece-by-piece cutting for piece lengths up to the
// largest size_t, and the sizes and ranges that patch the decoded text and its UTF-8 form after the
// edit: the patched texts must equal the texts decoded whole.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "code_page.h"
#include "fuzz_checks.h"
#include "fuzz_models.h"
#include "incremental_decode.h"
#include "substitution_table.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace vintrel;

namespace {

constexpr std::size_t kMaxText = 8192;

SubstitutionTable tableFrom(FuzzedDataProvider& provider) {
    SubstitutionTable table;
    if (provider.ConsumeBool()) {
        applyPreset(table, PresetKind::SimpleSet);  // the start-up table: "{0}" for the zero byte
    } else {
        for (std::size_t b = 0; b < table.entries.size(); ++b) {
            table.entries[b] = std::string(1, static_cast<char>(b));
        }
    }
    // One-byte changes: how many 16-byte rows differ from the identity picks the lookup.
    const int oneByteChanges = provider.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < oneByteChanges; ++i) {
        const auto index = provider.ConsumeIntegral<std::uint8_t>();
        table.entries[index] = std::string(1, static_cast<char>(provider.ConsumeIntegral<std::uint8_t>()));
    }
    const int otherLengths = provider.ConsumeIntegralInRange(0, 16);
    for (int i = 0; i < otherLengths; ++i) {
        const auto index = provider.ConsumeIntegral<std::uint8_t>();
        const auto length = provider.ConsumeIntegralInRange<std::size_t>(0, 20);
        table.entries[index] =
            std::string(length, static_cast<char>(provider.ConsumeIntegral<std::uint8_t>()));
        if (length > 1) {
            // Not one byte repeated: a copy from the wrong place or of the wrong length shows.
            table.entries[index][length / 2] = static_cast<char>(index);
        }
    }
    return table;
}

// A piece length chosen before the text is known: small, at the top of size_t, around 2^63, or
// near the size of the text it will cut.
struct PieceChoice {
    int kind;
    std::size_t near;
};

PieceChoice pieceChoiceFrom(FuzzedDataProvider& provider) {
    const auto near = provider.ConsumeIntegralInRange<std::size_t>(0, 64);
    return {provider.ConsumeIntegralInRange(0, 3), near};
}

std::size_t pieceLengthOf(PieceChoice choice, std::size_t textSize) {
    constexpr std::size_t kTop = std::numeric_limits<std::size_t>::max();
    switch (choice.kind) {
        case 0:
            return 1 + choice.near;
        case 1:
            return kTop - choice.near;
        case 2:
            return (std::size_t{1} << 63) - 32 + choice.near;
        default:
            return textSize + choice.near > 32 ? textSize + choice.near - 32 : 1;
    }
}

// The window's patch of its UTF-8 output: the bytes of `before` in [start, start + removed) become
// `inserted`, and the UTF-8 text is patched at the positions those bytes have in it.
void checkUtf8Patch(std::string_view before, std::string_view after) {
    const ChangedRange range = changedRange(before, after);
    std::string utf8 = utf8From1251(before);
    const std::size_t from = utf8LengthOf1251(before.substr(0, range.start));
    const std::size_t to = from + utf8LengthOf1251(before.substr(range.start, range.removed));
    utf8.replace(from, to - from, utf8From1251(after.substr(range.start, range.inserted)));
    kit_fuzz::expectEqual("UTF-8 text patched at the changed range", utf8, utf8From1251(after));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const SubstitutionTable table = tableFrom(provider);
    const int width = provider.ConsumeBool() ? provider.ConsumeIntegralInRange(-2, 100)
                                             : provider.ConsumeIntegralInRange(1, 1 << 30);
    const auto repeat = provider.ConsumeIntegralInRange<std::size_t>(1, 16);
    const auto keptSize = provider.ConsumeIntegralInRange<std::size_t>(0, 300);
    const auto editAt = provider.ConsumeIntegral<std::uint16_t>();
    const auto editRemoved = provider.ConsumeIntegral<std::uint16_t>();
    const std::string inserted = provider.ConsumeRandomLengthString(64);
    const PieceChoice firstCut = pieceChoiceFrom(provider);
    const PieceChoice secondCut = pieceChoiceFrom(provider);
    const std::string body = provider.ConsumeRemainingBytesAsString();
    std::string text;
    for (std::size_t r = 0; r < repeat && text.size() + body.size() <= kMaxText; ++r) {
        text += body;
    }

    // Decoding, whole and into a buffer that still holds an older, longer or shorter text.
    const std::string decoded = model::decode(table, text);
    const std::string expected = width > 0 ? model::cut(decoded, static_cast<std::size_t>(width)) : decoded;
    kit_fuzz::expectEqual("decodeText", decodeText(table, text, width), expected);
    std::string kept(keptSize, 'k');
    decodeTextInto(table, std::string_view(text).substr(0, text.size() / 2), 3, kept);
    decodeTextInto(table, text, width, kept);
    kit_fuzz::expectEqual("decodeTextInto", kept, expected);
    model::expectSize("decodedLength", decodedLength(table, text), decoded.size());

    // Cutting at piece lengths near the text's size and the top of size_t.
    const std::size_t pieceLength = pieceLengthOf(firstCut, text.size());
    kit_fuzz::expectEqual("cutIntoLines", cutIntoLines(decoded, pieceLength),
                          model::cut(decoded, pieceLength));
    const std::size_t nearSize = pieceLengthOf(secondCut, decoded.size());
    kit_fuzz::expectEqual("cutIntoLines near the size", cutIntoLines(decoded, nearSize),
                          model::cut(decoded, nearSize));

    // An edit of the input: its decoded range found from the sizes alone, then patched in.
    const std::size_t at = editAt % (text.size() + 1);
    const std::size_t removed = editRemoved % (text.size() - at + 1);
    std::string after = text;
    after.replace(at, removed, inserted);
    const std::string decodedAfter = model::decode(table, after);
    std::string patched = decoded;
    patched.replace(decodedLength(table, std::string_view(text).substr(0, at)),
                    decodedLength(table, std::string_view(text).substr(at, removed)),
                    decodeText(table, inserted, 0));
    kit_fuzz::expectEqual("decoded text patched at the edit", patched, decodedAfter);

    // The range in which the decoded texts differ: the longest common start, then the longest
    // common end that does not reach back over it in either text.
    const ChangedRange range = changedRange(decoded, decodedAfter);
    std::size_t start = 0;
    while (start < decoded.size() && start < decodedAfter.size() && decoded[start] == decodedAfter[start]) {
        ++start;
    }
    std::size_t tail = 0;
    while (tail < decoded.size() - start && tail < decodedAfter.size() - start &&
           decoded[decoded.size() - 1 - tail] == decodedAfter[decodedAfter.size() - 1 - tail]) {
        ++tail;
    }
    model::expectSize("changedRange start", range.start, start);
    model::expectSize("changedRange removed", range.removed, decoded.size() - start - tail);
    model::expectSize("changedRange inserted", range.inserted, decodedAfter.size() - start - tail);
    checkUtf8Patch(decoded, decodedAfter);

    // UTF-8 sizes: a 1251 text's converted size, and one character for each byte that does not
    // continue a sequence.
    model::expectSize("utf8LengthOf1251", utf8LengthOf1251(text), utf8From1251(text).size());
    model::expectSize("utf8CharacterCount of converted text", utf8CharacterCount(utf8From1251(text)),
                      text.size());
    std::size_t starts = 0;
    for (const char c : text) {
        starts += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    model::expectSize("utf8CharacterCount", utf8CharacterCount(text), starts);
    return 0;
}

// Checks for fuzz targets: on a mismatch, say what differed and stop, so that libFuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace kit_fuzz {

// Prints `text` from byte `from` (up to 48 bytes), printable ASCII as it is and other bytes in hex.
inline void printBytes(const char* label, std::string_view text, std::size_t from) {
    std::fprintf(stderr, "  %s (%zu bytes):", label, text.size());
    for (std::size_t i = from; i < text.size() && i < from + 48; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            std::fprintf(stderr, " %c", byte);
        } else {
            std::fprintf(stderr, " %02X", static_cast<unsigned>(byte));
        }
    }
    std::fprintf(stderr, "\n");
}

// Two byte strings that should be equal; where they are not, both are shown from a little before
// their first difference.
inline void expectEqual(const char* what, std::string_view got, std::string_view expected) {
    if (got == expected) {
        return;
    }
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) {
        ++at;
    }
    const std::size_t from = at > 16 ? at - 16 : 0;
    std::fprintf(stderr, "%s: first difference at byte %zu, shown from byte %zu\n", what, at, from);
    printBytes("got     ", got, from);
    printBytes("expected", expected, from);
    __builtin_trap();
}

}  // namespace kit_fuzz

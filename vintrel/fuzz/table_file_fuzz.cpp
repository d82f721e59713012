// Feeds any bytes to the table-file reader as a file's text, applied to one of three starting
// tables, and checks the entries it sets against a line-by-line model; then edits the table with
// entries that may hold CR, LF or zero bytes, checks which entries the save refuses, and checks that
// a table the save accepts (the refused entries cleaned) reads back from its file as it was, a lone
// CR or LF away from its own index coming back as the literal "[13]" or "[10]".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_checks.h"
#include "fuzz_models.h"
#include "outcome.h"
#include "substitution_table.h"
#include "table_files.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

using namespace vintrel;

namespace {

// Never created: a save that refuses the table must not touch the disk.
constexpr const char* kRefusedPath = "/dev/shm/vintrel_fuzz_refused.charset";

SubstitutionTable startingTable(int kind) {
    SubstitutionTable table;
    switch (kind) {
        case 0:
            applyPreset(table, PresetKind::SimpleSet);
            break;
        case 1:
            table.entries.fill("#");
            break;
        default:
            break;  // every entry empty
    }
    return table;
}

// The lines of a file: each ends at CR LF, a lone CR, a lone LF or a zero byte; what follows the
// last line end is a line only when it is not empty.
std::vector<std::string> modelLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string current;
    bool afterCr = false;
    for (const char c : bytes) {
        if (c == '\n' && afterCr) {
            afterCr = false;  // the LF of a CR LF: the line has ended already
            continue;
        }
        afterCr = c == '\r';
        if (c == '\r' || c == '\n' || c == '\0') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        lines.push_back(current);
    }
    return lines;
}

// The index is read from the first three characters, the value from the fifth on; the bracket
// forms stand for a line break only at their own index.
WrittenFields modelApply(SubstitutionTable& table, std::string_view bytes) {
    WrittenFields written;
    for (const std::string& line : modelLines(bytes)) {
        const std::int32_t index = model::readNumber(std::string_view(line).substr(0, 3));
        if (index < 0 || index > 255) {
            continue;
        }
        std::string value = line.size() > 4 ? line.substr(4) : std::string();
        if (index == 10 && value == "[10]") {
            value = "\n";
        }
        if (index == 13 && value == "[13]") {
            value = "\r";
        }
        table.entries[static_cast<std::size_t>(index)] = value;
        written.set(static_cast<std::size_t>(index));
    }
    return written;
}

bool modelUnsavable(int k, const std::string& entry) {
    const bool hasBreak = entry.find('\r') != std::string::npos || entry.find('\n') != std::string::npos;
    return entry.find('\0') != std::string::npos || (hasBreak && entry.size() > 1) ||
           (k == 10 && entry == "[10]") || (k == 13 && entry == "[13]");
}

// What a saved table reads back as.
SubstitutionTable modelReadBack(const SubstitutionTable& table) {
    SubstitutionTable back = table;
    for (std::size_t k = 0; k < back.entries.size(); ++k) {
        if (back.entries[k] == "\n" && k != 10) {
            back.entries[k] = "[10]";
        }
        if (back.entries[k] == "\r" && k != 13) {
            back.entries[k] = "[13]";
        }
    }
    return back;
}

void expectSameTable(const char* what, const SubstitutionTable& got, const SubstitutionTable& expected) {
    for (std::size_t k = 0; k < got.entries.size(); ++k) {
        if (got.entries[k] != expected.entries[k]) {
            std::fprintf(stderr, "entry %zu\n", k);
            kit_fuzz::expectEqual(what, got.entries[k], expected.entries[k]);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const int startKind = provider.ConsumeIntegralInRange(0, 2);
    const int editCount = provider.ConsumeIntegralInRange(0, 4);
    struct Edit {
        std::uint8_t index;
        std::string value;
    };
    std::vector<Edit> edits;
    for (int e = 0; e < editCount; ++e) {
        const auto index = provider.ConsumeIntegral<std::uint8_t>();
        edits.push_back({index, provider.ConsumeRandomLengthString(12)});
    }
    const std::string file = provider.ConsumeRemainingBytesAsString();

    // Reading: the same entries set, to the same values, as the model reads.
    SubstitutionTable table = startingTable(startKind);
    SubstitutionTable expected = table;
    const WrittenFields written = applyTableFile(table, file);
    const WrittenFields expectedWritten = modelApply(expected, file);
    model::expectTrue("applyTableFile reports the entries its lines name", written == expectedWritten);
    expectSameTable("applyTableFile", table, expected);

    // Refusal: exactly the entries that would not come back, and nothing written for them.
    for (const Edit& edit : edits) {
        table.entries[edit.index] = edit.value;
    }
    std::vector<int> expectedRefused;
    for (int k = 0; k < kEntryCount; ++k) {
        if (modelUnsavable(k, table.entries[static_cast<std::size_t>(k)])) {
            expectedRefused.push_back(k);
        }
    }
    model::expectTrue("unsavableEntries names exactly the entries that cannot be saved",
                      unsavableEntries(table) == expectedRefused);
    if (!expectedRefused.empty()) {
        model::expectTrue("a refused table is not saved",
                          writeTableFile(kRefusedPath, table) == Outcome::TableNotSavable);
        struct stat status;
        model::expectTrue("a refused save writes no file", ::stat(kRefusedPath, &status) != 0);
        // Cleaned as a user would: the line breaks and zero bytes taken out, a bracket form that
        // would read as a break at its own index spelt otherwise.
        for (const int k : expectedRefused) {
            std::string& entry = table.entries[static_cast<std::size_t>(k)];
            std::string clean;
            for (const char c : entry) {
                if (c != '\r' && c != '\n' && c != '\0') {
                    clean += c;
                }
            }
            if ((k == 10 && clean == "[10]") || (k == 13 && clean == "[13]")) {
                clean = "[]";
            }
            entry = clean;
        }
        model::expectTrue("a cleaned table is savable", unsavableEntries(table).empty());
    }

    // Round trip: every entry written, each reading back as the format says.
    const std::string saved = formatTableFile(table);
    std::size_t expectedSize = 0;
    for (std::size_t k = 0; k < table.entries.size(); ++k) {
        const std::string& entry = table.entries[k];
        expectedSize += 4 + (entry == "\n" || entry == "\r" ? 4 : entry.size()) + 2;
    }
    model::expectSize("formatTableFile size", saved.size(), expectedSize);
    SubstitutionTable back;
    back.entries.fill("~");
    model::expectTrue("a saved file names every entry", applyTableFile(back, saved).all());
    expectSameTable("round trip", back, modelReadBack(table));
    return 0;
}

// Table files (".charset": one "NNN=value" line per entry) and the text a loaded file gives.
#include "table_files.h"

#include <cstdio>

#include "code_page.h"
#include "platform/file_access.h"
#include "text_transforms.h"

namespace vintrel {

namespace {

constexpr std::string_view kExtension = ".charset";
constexpr std::string_view kLfForm = "[10]";
constexpr std::string_view kCrForm = "[13]";

// One usable line of a table file: the entry it names and the value it gives.
struct TableLine {
    int index;
    std::string value;
};

TableLine readLine(std::string_view line) {
    // The index is read from the first three characters; the fourth is not looked at.
    const int index = readNumber(line.substr(0, 3));
    std::string value = line.size() > 4 ? std::string(line.substr(4)) : std::string();
    // "[10]" and "[13]" mean LF and CR only at their own index; elsewhere they are literal text.
    if (index == 10 && value == kLfForm) {
        value = "\n";
    } else if (index == 13 && value == kCrForm) {
        value = "\r";
    }
    return {index, std::move(value)};
}

}  // namespace

std::string formatTableFile(const SubstitutionTable& table) {
    std::string file;
    for (int k = 0; k < kEntryCount; ++k) {
        char index[8];
        std::snprintf(index, sizeof index, "%03d=", k);
        file += index;
        const std::string& entry = table.entries[static_cast<std::size_t>(k)];
        if (entry == "\n") {
            file += kLfForm;
        } else if (entry == "\r") {
            file += kCrForm;
        } else {
            file += entry;
        }
        file += "\r\n";
    }
    return file;
}

std::vector<int> unsavableEntries(const SubstitutionTable& table) {
    std::vector<int> found;
    for (int k = 0; k < kEntryCount; ++k) {
        const std::string& entry = table.entries[static_cast<std::size_t>(k)];
        const bool mixedBreak = entry.size() > 1 && entry.find_first_of("\r\n") != std::string::npos;
        const bool readsAsBreak = (k == 10 && entry == kLfForm) || (k == 13 && entry == kCrForm);
        if (mixedBreak || readsAsBreak || entry.find('\0') != std::string::npos) {
            found.push_back(k);
        }
    }
    return found;
}

namespace {

// Calls take(line) for every usable line in file order, without keeping the lines: a large
// file of short lines costs no more than the file itself.
template <typename Take>
void forEachTableLine(std::string_view bytes, Take take) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != '\0') {
            ++end;
        }
        TableLine line = readLine(bytes.substr(start, end - start));
        if (line.index >= 0 && line.index < kEntryCount) {
            take(std::move(line));
        }
        start = end;
        if (start < bytes.size()) {
            // CR LF is one line end; a lone CR, a lone LF or a zero byte is one too.
            if (bytes[start] == '\r' && start + 1 < bytes.size() && bytes[start + 1] == '\n') {
                start += 2;
            } else {
                start += 1;
            }
        }
    }
}

}  // namespace

WrittenFields applyTableFile(SubstitutionTable& table, std::string_view bytes) {
    WrittenFields written;
    forEachTableLine(bytes, [&table, &written](TableLine line) {
        table.entries[static_cast<std::size_t>(line.index)] = std::move(line.value);
        written.set(static_cast<std::size_t>(line.index));
    });
    return written;
}

std::string withCharsetExtension(std::string name) {
    if (name.size() >= kExtension.size()) {
        const std::string tail = toLower1251(std::string_view(name).substr(name.size() - kExtension.size()));
        if (tail == kExtension) {
            return name;
        }
    }
    return name + std::string(kExtension);
}

std::string substituteLoadedBytes(std::string_view bytes,
                                  const std::array<std::string, kEntryCount>& codeFields) {
    std::size_t total = 0;
    for (char c : bytes) {
        total += c == '\r' || c == '\n' ? 1 : codeFields[static_cast<unsigned char>(c)].size();
    }
    std::string text;
    text.reserve(total);
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            text.push_back(c);
        } else {
            text += codeFields[static_cast<unsigned char>(c)];
        }
    }
    return text;
}

Outcome writeTableFile(const std::filesystem::path& path, const SubstitutionTable& table) {
    if (!unsavableEntries(table).empty()) {
        return Outcome::TableNotSavable;
    }
    // Written beside the old file and renamed over it when complete: a failed save (a full
    // disk) leaves the old table as it was. Folders and named pipes are refused there too.
    switch (kit::replaceFile(path.string(), formatTableFile(table))) {
        case kit::ReplaceOutcome::Replaced:
            return Outcome::Done;
        case kit::ReplaceOutcome::CannotCreate:
        case kit::ReplaceOutcome::WriteFailed:
            break;
    }
    return Outcome::CannotCreateTable;
}

}  // namespace vintrel

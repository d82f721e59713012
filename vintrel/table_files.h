// Table files (".charset": one "NNN=value" line per entry) and loading a text file as bytes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "substitution_table.h"

namespace vintrel {

// One usable line of a table file: the entry it names and the value it gives.
struct TableLine {
    int index;
    std::string value;
};

// The bytes of a table file: lines '000=' .. '255=' with the entries, each ending in CR LF.
// An entry of exactly one LF is written "[10]", of exactly one CR "[13]".
std::string formatTableFile(const SubstitutionTable& table);

// Entries that hold CR or LF together with other characters. Written raw they would break
// their line and come back as other entries, so such a table is not saved.
std::vector<int> entriesWithLineBreaks(const SubstitutionTable& table);

// The usable lines of a table file in file order. A line ends at CR LF, lone CR, lone LF,
// a zero byte or the end; lines whose index is outside 0..255 are left out.
std::vector<TableLine> parseTableFile(std::string_view bytes);

// Sets the entries that the lines name (the last of several wins); returns those entries.
WrittenFields applyTableLines(SubstitutionTable& table, const std::vector<TableLine>& lines);

// parseTableFile and applyTableLines in one pass, keeping no list of lines.
WrittenFields applyTableFile(SubstitutionTable& table, std::string_view bytes);

// The name with ".charset" appended unless its last 8 characters already read so (any case).
std::string withCharsetExtension(std::string name);

// The text that a loaded file puts into the input editor: CR and LF bytes as they are,
// every other byte b replaced by the text of code field b.
std::string substituteLoadedBytes(std::string_view bytes,
                                  const std::array<std::string, kEntryCount>& codeFields);

enum class FileOutcome {
    Done,
    CannotCreate,   // the table file could not be created or written
    CannotRead,     // the file could not be opened or read
    HasLineBreaks,  // the table holds entries that the file format cannot keep
};

FileOutcome writeTableFile(const std::filesystem::path& path, const SubstitutionTable& table);

// All bytes of a file whose size the file system reports; nothing if it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace vintrel

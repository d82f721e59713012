// Table files (".charset": one "NNN=value" line per entry) and the text a loaded file gives.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"
#include "substitution_table.h"

namespace vintrel {

// The bytes of a table file: lines '000=' .. '255=' with the entries, each ending in CR LF.
// An entry of exactly one LF is written "[10]", of exactly one CR "[13]".
[[nodiscard]] std::string formatTableFile(const SubstitutionTable& table);

// Entries that would come back from a table file as other entries or a line break, so that a table
// holding one is not saved: CR or LF together with other characters (written raw they break their
// line), the text "[10]" in entry 10 or "[13]" in entry 13 (read back as the line break itself),
// and a zero byte anywhere (reading ends a line there). A lone CR or LF elsewhere is saved in its
// "[13]" or "[10]" form, which at another index reads back as that text: the format says so.
[[nodiscard]] std::vector<int> unsavableEntries(const SubstitutionTable& table);

// Reads the bytes of a table file line by line and sets the entries that the lines name (the last
// of several wins); returns those entries. A line ends at CR LF, lone CR, lone LF, a zero byte or
// the end; a line whose index is outside 0..255 is skipped.
WrittenFields applyTableFile(SubstitutionTable& table, std::string_view bytes);

// The name with ".charset" appended unless its last 8 characters already read so (any case).
[[nodiscard]] std::string withCharsetExtension(std::string name);

// The text that a loaded file puts into the input editor: CR and LF bytes as they are,
// every other byte b replaced by the text of code field b.
[[nodiscard]] std::string substituteLoadedBytes(std::string_view bytes,
                                                const std::array<std::string, kEntryCount>& codeFields);

// Writes the table file, replacing the file only when it is complete: Done, TableNotSavable or
// CannotCreateTable.
[[nodiscard]] Outcome writeTableFile(const std::filesystem::path& path, const SubstitutionTable& table);

}  // namespace vintrel

// Loading and saving raw font files.
#include "font_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace morvane {

LoadResult loadFontFile(FontBuffer& font, const std::filesystem::path& path) {
    // Only a plain file is read. A pipe or a terminal would hold the window until some other
    // program writes to it; a folder has no bytes to read.
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::status(path, ignored);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return LoadResult::CannotRead;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        return LoadResult::CannotOpen;
    }
    const std::size_t start = static_cast<std::size_t>(font.cursor) * kGlyphRows;
    const std::size_t room = kFontBytes - start;

    // Read into a scratch copy, one byte more than fits: a file that turns out too large, or whose
    // reading fails half way, leaves the font untouched.
    std::array<char, kFontBytes + 1> scratch{};
    in.read(scratch.data(), static_cast<std::streamsize>(room + 1));
    if (in.bad()) {
        return LoadResult::CannotRead;
    }
    const auto count = static_cast<std::size_t>(in.gcount());
    if (count > room) {
        return LoadResult::TooLarge;
    }
    std::copy_n(scratch.begin(), count, font.bytes.begin() + static_cast<std::ptrdiff_t>(start));
    return LoadResult::Loaded;
}

SaveRange saveRange(const FontBuffer& font, std::size_t size, SaveOrigin origin) {
    SaveRange range;
    range.start = origin == SaveOrigin::FromCursor ? static_cast<std::size_t>(font.cursor) * kGlyphRows : 0;
    range.size = std::min(size, kFontBytes - range.start);
    return range;
}

std::string withFontExtension(const std::string& name) {
    std::string extension;
    for (std::size_t i = name.size(); i-- > 0;) {
        const char c = name[i];
        if (c == ' ' || c == '/' || c == '\\') {
            break;
        }
        if (c == '.') {
            const bool startsName = i == 0 || name[i - 1] == '/' || name[i - 1] == '\\';
            if (!startsName) {
                extension = name.substr(i + 1);
            }
            break;
        }
    }
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension == "fnt" ? name : name + ".fnt";
}

SaveResult saveFontFile(const FontBuffer& font, const std::filesystem::path& path, std::size_t size,
                        SaveOrigin origin) {
    // Opening a pipe for writing waits for a reader that may never come.
    std::error_code ignored;
    if (std::filesystem::is_fifo(std::filesystem::status(path, ignored))) {
        return SaveResult::CannotCreate;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        return SaveResult::CannotCreate;
    }
    const SaveRange range = saveRange(font, size, origin);
    out.write(reinterpret_cast<const char*>(font.bytes.data() + range.start),
              static_cast<std::streamsize>(range.size));
    out.close();  // flushes: a full disk shows up here, not only in write()
    return out.fail() ? SaveResult::WriteFailed : SaveResult::Saved;
}

}  // namespace morvane

// Loading and saving raw font files.
#include "font_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/file_access.h"

namespace morvane {

LoadResult loadFontFile(FontBuffer& font, const std::filesystem::path& path, kit::ReadFrom from) {
    // A folder has no bytes to read. The window reads only plain files: a pipe or a terminal would
    // hold it until some other program writes to it. The command line reads pipes as well.
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::status(path, ignored);
    const bool refused = from == kit::ReadFrom::OrdinaryFiles ? !std::filesystem::is_regular_file(status)
                                                              : std::filesystem::is_directory(status);
    if (std::filesystem::exists(status) && refused) {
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
    // The bytes go to a temporary file that replaces the old one only once complete: a full disk
    // or any other failure leaves the old font as it was. Pipes and folders are refused there.
    const SaveRange range = saveRange(font, size, origin);
    const std::string_view bytes(reinterpret_cast<const char*>(font.bytes.data() + range.start), range.size);
    switch (kit::replaceFile(path.string(), bytes)) {
        case kit::ReplaceOutcome::Replaced:
            return SaveResult::Saved;
        case kit::ReplaceOutcome::CannotCreate:
            return SaveResult::CannotCreate;
        case kit::ReplaceOutcome::WriteFailed:
            return SaveResult::WriteFailed;
    }
    return SaveResult::WriteFailed;
}

}  // namespace morvane

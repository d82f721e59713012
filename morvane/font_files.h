// Raw font files, glyph rows with no header: loading at the cursor glyph, saving 768/1024/2048 bytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "glyph_buffer.h"
#include "platform/file_access.h"

namespace morvane {

// Sizes of the three save commands: a ZX Spectrum set (codes 32-127), an Atari set, a full font.
inline constexpr std::size_t kSaveZxBytes = 768;
inline constexpr std::size_t kSaveAtariBytes = 1024;
inline constexpr std::size_t kSaveIbmBytes = 2048;

enum class SaveOrigin { FromBegin, FromCursor };

enum class LoadResult {
    Loaded,
    TooLarge,    // does not fit between the cursor glyph and the end: silently not loaded
    CannotOpen,  // missing or unreadable file
    CannotRead,  // a folder, a pipe when only ordinary files are taken, or reading failed; the
                 // buffer is unchanged
};

enum class SaveResult {
    Saved,
    CannotCreate,  // no such folder, no permission, a read-only file, a folder, a pipe or a device
    WriteFailed,   // the bytes did not all reach the disk; an old file of that name is as it was
};

// Reads the whole file into the buffer from the first row of the cursor glyph, if it fits.
// The buffer changes only on Loaded. At most one byte more than fits is read, from a pipe too.
[[nodiscard]] LoadResult loadFontFile(FontBuffer& font, const std::filesystem::path& path,
                                      kit::ReadFrom from = kit::ReadFrom::OrdinaryFiles);

// The bytes a save writes: `size` bytes from glyph 0 or from the cursor glyph, cut at the end of the buffer.
struct SaveRange {
    std::size_t start = 0;
    std::size_t size = 0;
};
[[nodiscard]] SaveRange saveRange(const FontBuffer& font, std::size_t size, SaveOrigin origin);

// The name a save writes to: the name unchanged when its extension is "fnt" in any letter case,
// else the name with ".fnt" appended. The extension search stops at a blank, '/' or '\\', and a dot
// that begins the name or follows a separator does not start one.
[[nodiscard]] std::string withFontExtension(const std::string& name);

// Creates or replaces the file `path` (already completed by withFontExtension) with the saveRange bytes.
// A failed save leaves an old file of that name byte for byte as it was; a symbolic link is followed.
[[nodiscard]] SaveResult saveFontFile(const FontBuffer& font, const std::filesystem::path& path,
                                      std::size_t size, SaveOrigin origin);

}  // namespace morvane

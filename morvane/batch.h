// Batch mode: converts a font from a file, a built-in set or a PNG sheet to a file or standard
// output, with no window and no display.
#pragma once

#include <optional>
#include <string>

#include "charsets.h"
#include "font_export.h"
#include "messages.h"
#include "platform/file_access.h"
#include "platform/startup.h"
#include "zx_formats.h"

namespace morvane {

enum class BatchFormat {
    Raw768,
    Raw1024,
    Raw2048,
    AsmBin,
    AsmHex,
    C,
    Png,
    Udg,
    BasicUdg,
    BasicCharset,
    Fzx,
    Tap
};

struct BatchRequest {
    std::optional<Charset> charset;       // loaded first, from glyph 0
    std::optional<std::string> input;     // a raw font file loaded at glyph `at`
    std::optional<std::string> pngSheet;  // a sheet of glyphs imported at glyph `at`
    int at = 0;
    std::optional<std::string> output;  // standard output when missing
    BatchFormat format = BatchFormat::Raw2048;
    std::optional<int> from;  // raw formats: save from this glyph ("save from cursor")
    int count = kGlyphCount;  // asm and C: glyphs from `from` (or 0)
    std::string name = "font";
    int scale = 1;
    std::optional<std::string> udgFile;   // a .udg file put at glyphs 144-164 after the rest is loaded
    int spaceWidth = kDefaultSpaceWidth;  // fzx: the width of an empty glyph
};

// The bytes the request's format gives for the font.
[[nodiscard]] std::string exportedBytes(const FontBuffer& font, const BatchRequest& request);

// Reads a PNG sheet of 8 x 8 cells, 16 per row, each pixel `scale` x `scale` image pixels (the
// scale is the width / 128) into glyph `at` onwards: a pixel whose luminance (over white, for a
// transparent one) is below half is set. The font changes only when the sheet is read in full.
// The PNG signature and the size its header declares are checked before anything else is read,
// so a file that is no PNG, or a sheet of another shape, is refused at once whatever its length.
// `from` says whether a pipe is read (the command line) or refused (the window).
[[nodiscard]] std::optional<BatchFault> importPngSheet(FontBuffer& font, const std::string& path, int at,
                                                       kit::ReadFrom from);

// Reads a .udg file (exactly 168 bytes) into glyphs 144-164; the font changes only when it is read
// in full. `from` says whether a pipe is read (the command line) or refused (the window).
[[nodiscard]] std::optional<BatchFault> importUdgFile(FontBuffer& font, const std::string& path,
                                                      kit::ReadFrom from);

// The batch mode: its options, and the run a command line asks for. File names, the set, the
// format and the array's name are read from argv's bytes, so that a name that is not UTF-8
// survives; the numbers are read as the option parser gives them. The run loads the font and
// writes it; errors go to standard error, one line each, and its exit code is 0 or 1.
extern const kit::BatchMode kBatchMode;

}  // namespace morvane

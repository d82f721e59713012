// Batch mode: converts a font from a file, a built-in set or a PNG sheet to a file or standard
// output, with no window and no display.
#pragma once

#include <optional>
#include <string>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include "charsets.h"
#include "font_export.h"
#include "messages.h"
#include "platform/startup.h"

namespace morvane {

enum class BatchFormat { Raw768, Raw1024, Raw2048, AsmBin, AsmHex, C, Png };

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
};

// The bytes the request's format gives for the font.
[[nodiscard]] std::string exportedBytes(const FontBuffer& font, const BatchRequest& request);

// Reads a PNG sheet of 8 x 8 cells, 16 per row, each pixel `scale` x `scale` image pixels (the
// scale is the width / 128) into glyph `at` onwards: a pixel whose luminance (over white, for a
// transparent one) is below half is set. The font changes only when the sheet is read in full.
[[nodiscard]] std::optional<BatchFault> importPngSheet(FontBuffer& font, const std::string& path, int at);

// The batch mode's options, the request a command line makes, and its run. File names, the set,
// the format and the array's name are read from argv's bytes, so that a name that is not UTF-8
// survives; the numbers are read as the option parser gives them.
class Batch final : public kit::BatchMode {
public:
    Batch();

    [[nodiscard]] QString summary() const override;
    void addOptions(kit::CommandLine& commandLine) override;
    [[nodiscard]] QString read(const QCommandLineParser& parser,
                               const kit::ArgumentBytes& arguments) override;
    // Errors go to standard error, one line each. The exit code is 0 or 1.
    [[nodiscard]] int run() override;

private:
    [[nodiscard]] QString readSources(const kit::ArgumentBytes& arguments);
    [[nodiscard]] QString readFormat(const kit::ArgumentBytes& arguments);
    [[nodiscard]] QString readNumbers(const QCommandLineParser& parser);
    [[nodiscard]] QString readArrayName(const kit::ArgumentBytes& arguments);
    // Loads what the request names into `font`; false when a file could not be loaded.
    [[nodiscard]] bool loadFont(FontBuffer& font) const;
    [[nodiscard]] bool write(const std::string& bytes) const;

    QCommandLineOption input;
    QCommandLineOption at;
    QCommandLineOption charset;
    QCommandLineOption importPng;
    QCommandLineOption output;
    QCommandLineOption format;
    QCommandLineOption from;
    QCommandLineOption count;
    QCommandLineOption scale;
    // "-name" is Qt's for a window; in batch mode, where Qt takes no options, it names the C array.
    QCommandLineOption name;
    BatchRequest request;
};

}  // namespace morvane

// Batch mode: converts a font from a file, a built-in set or a PNG sheet to a file or standard
// output, with no window and no display.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QCommandLineParser>
#include <QString>

#include "charsets.h"
#include "font_export.h"
#include "messages.h"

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

// The batch options, added to the parser after the window's own.
struct BatchOptions {
    BatchOptions();
    QCommandLineOption batch;
    QCommandLineOption input;
    QCommandLineOption at;
    QCommandLineOption charset;
    QCommandLineOption importPng;
    QCommandLineOption output;
    QCommandLineOption format;
    QCommandLineOption from;
    QCommandLineOption count;
    QCommandLineOption scale;
    void addTo(QCommandLineParser& parser) const;
};

// The request a parsed command line makes, or the one-line reason it is wrong. `name` is the
// option that names the C array; `arguments` are argv's bytes, from which the paths are taken
// so that a name that is not UTF-8 survives.
struct BatchReading {
    std::optional<BatchRequest> request;
    QString error;
};
[[nodiscard]] BatchReading readBatchRequest(const QCommandLineParser& parser, const BatchOptions& options,
                                            const QCommandLineOption& name,
                                            const std::vector<std::string>& arguments);

// The bytes the request's format gives for the font.
[[nodiscard]] std::string exportedBytes(const FontBuffer& font, const BatchRequest& request);

// Reads a PNG sheet of 8 x 8 cells, 16 per row, each pixel `scale` x `scale` image pixels (the
// scale is the width / 128) into glyph `at` onwards: a pixel whose luminance (over white, for a
// transparent one) is below half is set. The font changes only when the sheet is read in full.
[[nodiscard]] std::optional<BatchFault> importPngSheet(FontBuffer& font, const std::string& path, int at);

// Runs the request; errors go to standard error, one line each. Returns the exit code, 0 or 1.
[[nodiscard]] int runBatch(const BatchRequest& request);

}  // namespace morvane

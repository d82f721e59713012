// Batch mode: reads the batch options, loads the font as the window does and writes it in one format.
#include "batch.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include "file_access.h"
#include "font_files.h"
#include "messages.h"

#include <sys/stat.h>

namespace morvane {

namespace {

struct FormatRow {
    const char* name;
    BatchFormat format;
};
constexpr FormatRow kFormats[] = {
    {"raw768", BatchFormat::Raw768},    // 96 glyphs, as "ZX 96 chars(768bytes)"
    {"raw1024", BatchFormat::Raw1024},  // 128 glyphs, as "Atari 128 chars(1024bytes)"
    {"raw2048", BatchFormat::Raw2048},  // 256 glyphs, as "IBM 256 chars(2048bytes)"
    {"asm-bin", BatchFormat::AsmBin},   // DEFB %01010101,...
    {"asm-hex", BatchFormat::AsmHex},   // DEFB $55,...
    {"c", BatchFormat::C},              // const unsigned char font[] = {...};
    {"png", BatchFormat::Png},          // a 16 x 16 sheet, 1 bit per pixel
};

struct CharsetRow {
    const char* name;
    Charset charset;
};
constexpr CharsetRow kCharsets[] = {
    {"zx", Charset::ZxSpectrum},   // "ZX Spectrum"
    {"atari", Charset::Atari},     // "Atari"
    {"cp437", Charset::Vga},       // "MS-DOS VGA"
    {"cp866", Charset::VgaCp866},  // "MS-DOS VGA cp866(rus)"
};

constexpr int kSheetCells = kGridColumns * kGlyphRows;  // pixels across a sheet at scale 1
constexpr int kMaxScale = 64;

// The last value of a path option, as argv's bytes: "--name VALUE", "-name VALUE" or "--name=VALUE".
std::optional<std::string> rawValue(const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& names) {
    std::optional<std::string> value;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            break;
        }
        for (const std::string& name : names) {
            for (const std::string& dashes : {std::string("-"), std::string("--")}) {
                const std::string option = dashes + name;
                if (argument == option && i + 1 < arguments.size()) {
                    value = arguments[i + 1];
                } else if (argument.rfind(option + "=", 0) == 0) {
                    value = argument.substr(option.size() + 1);
                }
            }
        }
    }
    return value;
}

// A whole number in [low, high], or nothing.
std::optional<int> numberIn(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

bool isIdentifier(const QString& name) {
    if (name.isEmpty() || name.at(0).isDigit()) {
        return false;
    }
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_') {
            return false;
        }
    }
    return true;
}

void report(const std::string& path, const QString& reason) {
    std::fprintf(stderr, "morvane: %s: %s\n", path.c_str(), qPrintable(reason));
}

std::optional<BatchFault> faultOf(LoadResult result) {
    switch (result) {
        case LoadResult::Loaded:
            return std::nullopt;
        case LoadResult::TooLarge:
            return BatchFault::TooLarge;
        case LoadResult::CannotOpen:
            return BatchFault::CannotOpen;
        case LoadResult::CannotRead:
            return BatchFault::CannotRead;
    }
    return BatchFault::CannotRead;
}

// The whole file, with the checks of loadFontFile: only a plain file is read.
std::optional<BatchFault> readWholeFile(const std::string& path, QByteArray& bytes) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return BatchFault::CannotRead;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        return BatchFault::CannotOpen;
    }
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return BatchFault::CannotRead;
    }
    bytes = QByteArray(content.data(), static_cast<qsizetype>(content.size()));
    return std::nullopt;
}

// The 16 x 16 sheet of all glyphs as a PNG file: 1 bit per pixel, set pixels black on white.
std::string pngSheet(const FontBuffer& font, int scale) {
    const int side = kSheetCells * scale;
    QImage image(side, side, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int index = y / (kGlyphRows * scale) * kGridColumns + x / (kGlyphRows * scale);
            if (pixel(font, index, x / scale % kGlyphRows, y / scale % kGlyphRows)) {
                image.setPixel(x, y, 1);
            }
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Whether two names reach the same file (device and inode, through links).
bool sameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

}  // namespace

// A sheet of 8 x 8 cells, 16 per row, each pixel `scale` x `scale` image pixels: a pixel whose
// luminance (over white, for a transparent one) is below half is set. Rows go to glyph `at` onwards.
std::optional<BatchFault> importPngSheet(FontBuffer& font, const std::string& path, int at) {
    QByteArray bytes;
    if (const std::optional<BatchFault> fault = readWholeFile(path, bytes)) {
        return fault;
    }
    const QImage image = QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) {
        return BatchFault::NotAnImage;
    }
    const int scale = image.width() / kSheetCells;
    if (scale < 1 || image.width() % kSheetCells != 0 || image.height() % (kGlyphRows * scale) != 0 ||
        image.height() == 0) {
        return BatchFault::SheetSize;
    }
    const int glyphs = image.height() / (kGlyphRows * scale) * kGridColumns;
    if (glyphs > kGlyphCount - at) {
        return BatchFault::TooLarge;
    }
    for (int index = 0; index < glyphs; ++index) {
        const int left = index % kGridColumns * kGlyphRows * scale;
        const int top = index / kGridColumns * kGlyphRows * scale;
        for (int row = 0; row < kGlyphRows; ++row) {
            std::uint8_t bits = 0;
            for (int column = 0; column < kGlyphRows; ++column) {
                const QRgb rgb = image.pixel(left + column * scale, top + row * scale);
                const int alpha = qAlpha(rgb);
                const int luminance = (qGray(rgb) * alpha + 255 * (255 - alpha)) / 255;
                if (luminance < 128) {
                    bits = static_cast<std::uint8_t>(bits | (0x80 >> column));
                }
            }
            font.bytes[static_cast<std::size_t>((at + index) * kGlyphRows + row)] = bits;
        }
    }
    return std::nullopt;
}

std::string exportedBytes(const FontBuffer& font, const BatchRequest& request) {
    const GlyphRange range{request.from.value_or(0), request.count};
    switch (request.format) {
        case BatchFormat::Raw768:
        case BatchFormat::Raw1024:
        case BatchFormat::Raw2048: {
            const std::size_t size = request.format == BatchFormat::Raw768    ? kSaveZxBytes
                                     : request.format == BatchFormat::Raw1024 ? kSaveAtariBytes
                                                                              : kSaveIbmBytes;
            FontBuffer atCursor = font;
            atCursor.cursor = request.from.value_or(0);
            const SaveRange bytes = saveRange(
                atCursor, size, request.from.has_value() ? SaveOrigin::FromCursor : SaveOrigin::FromBegin);
            return {reinterpret_cast<const char*>(font.bytes.data() + bytes.start), bytes.size};
        }
        case BatchFormat::AsmBin:
            return asmSource(font, range, AsmRadix::Binary);
        case BatchFormat::AsmHex:
            return asmSource(font, range, AsmRadix::Hex);
        case BatchFormat::C:
            return cSource(font, range, request.name);
        case BatchFormat::Png:
            return pngSheet(font, request.scale);
    }
    return {};
}

BatchOptions::BatchOptions()
    : batch({"b", "batch"}, QStringLiteral("Batch mode: convert a font with no window, then exit.")),
      input(QStringLiteral("input"), QStringLiteral("Batch: a raw font file to load at the --at glyph."),
            QStringLiteral("FILE")),
      at(QStringLiteral("at"),
         QStringLiteral("Batch: the glyph where --input and --import-png load (default 0)."),
         QStringLiteral("GLYPH")),
      charset(QStringLiteral("charset"),
              QStringLiteral("Batch: start from a built-in set: zx, atari, cp437 or cp866."),
              QStringLiteral("SET")),
      importPng(
          QStringLiteral("import-png"),
          QStringLiteral("Batch: a PNG sheet of 8x8 cells, 16 per row (any whole scale), to load at the --at "
                         "glyph; a pixel darker than half is set."),
          QStringLiteral("FILE")),
      output({"o", "output"}, QStringLiteral("Batch: the file to write (default: standard output)."),
             QStringLiteral("FILE")),
      format(QStringLiteral("format"),
             QStringLiteral("Batch: raw768, raw1024, raw2048 (default), asm-bin, asm-hex, c or png."),
             QStringLiteral("FORMAT")),
      from(QStringLiteral("from"),
           QStringLiteral("Batch: the first glyph written (raw: as \"save from cursor\"; default 0)."),
           QStringLiteral("GLYPH")),
      count(QStringLiteral("count"),
            QStringLiteral("Batch: the number of glyphs asm and c write (default 256)."),
            QStringLiteral("N")),
      scale(QStringLiteral("scale"), QStringLiteral("Batch: the pixel size of a png sheet (default 1)."),
            QStringLiteral("N")) {}

void BatchOptions::addTo(QCommandLineParser& parser) const {
    for (const QCommandLineOption* option :
         {&batch, &input, &at, &charset, &importPng, &output, &format, &from, &count, &scale}) {
        parser.addOption(*option);
    }
}

BatchReading readBatchRequest(const QCommandLineParser& parser, const BatchOptions& options,
                              const QCommandLineOption& name, const std::vector<std::string>& arguments) {
    BatchReading reading;
    const auto wrong = [&reading](const QString& text) {
        reading.error = text;
        return reading;
    };
    BatchRequest request;
    if (!parser.positionalArguments().isEmpty()) {
        return wrong(QStringLiteral("batch mode takes no FONT argument: use --input"));
    }
    if (parser.isSet(options.charset)) {
        const QString value = parser.value(options.charset);
        for (const CharsetRow& row : kCharsets) {
            if (value == QLatin1String(row.name)) {
                request.charset = row.charset;
            }
        }
        if (!request.charset) {
            return wrong(QStringLiteral("unknown charset: ") + value);
        }
    }
    if (parser.isSet(options.input)) {
        request.input = rawValue(arguments, {"input"});
    }
    if (parser.isSet(options.importPng)) {
        request.pngSheet = rawValue(arguments, {"import-png"});
    }
    if (!request.charset && !request.input && !request.pngSheet) {
        return wrong(QStringLiteral("batch mode needs --input, --charset or --import-png"));
    }
    if (parser.isSet(options.output)) {
        request.output = rawValue(arguments, {"o", "output"});
    }
    if (parser.isSet(options.format)) {
        const QString value = parser.value(options.format);
        bool known = false;
        for (const FormatRow& row : kFormats) {
            if (value == QLatin1String(row.name)) {
                request.format = row.format;
                known = true;
            }
        }
        if (!known) {
            return wrong(QStringLiteral("unknown format: ") + value);
        }
    }
    struct NumberRow {
        const QCommandLineOption* option;
        int low;
        int high;
        int* target;
    };
    int from = 0;
    const NumberRow numbers[] = {
        {&options.at, 0, kGlyphCount - 1, &request.at},
        {&options.from, 0, kGlyphCount - 1, &from},
        {&options.count, 1, kGlyphCount, &request.count},
        {&options.scale, 1, kMaxScale, &request.scale},
    };
    for (const NumberRow& row : numbers) {
        if (parser.isSet(*row.option)) {
            const std::optional<int> value = numberIn(parser.value(*row.option), row.low, row.high);
            if (!value) {
                return wrong(QStringLiteral("--%1 must be a number from %2 to %3")
                                 .arg(row.option->names().constLast())
                                 .arg(row.low)
                                 .arg(row.high));
            }
            *row.target = *value;
        }
    }
    if (parser.isSet(options.from)) {
        request.from = from;
    }
    if (parser.isSet(name)) {
        const QString value = parser.value(name);
        if (!isIdentifier(value)) {
            return wrong(QStringLiteral("--name must be a C identifier: ") + value);
        }
        request.name = value.toStdString();
    }
    reading.request = request;
    return reading;
}

int runBatch(const BatchRequest& request) {
    int exitCode = 0;
    const auto fail = [&exitCode](const std::string& path, BatchFault fault) {
        report(path, batchReason(fault));
        exitCode = 1;
    };
    FontBuffer font;
    if (request.charset) {
        loadCharset(font, *request.charset);
    }
    // As the window's Open: the cursor on the load glyph, and a failed load leaves the font as it was.
    selectGlyph(font, request.at);
    if (request.input) {
        if (const std::optional<BatchFault> fault = faultOf(loadFontFile(font, *request.input))) {
            fail(*request.input, *fault);
        }
    }
    if (request.pngSheet) {
        if (const std::optional<BatchFault> fault = importPngSheet(font, *request.pngSheet, request.at)) {
            fail(*request.pngSheet, *fault);
        }
    }

    // A font that could not be read in as asked is not written: a mistyped input name must not
    // leave a blank font where an older output was.
    if (exitCode != 0) {
        return exitCode;
    }

    const std::string bytes = exportedBytes(font, request);
    if (!request.output) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
            fail("-", BatchFault::WriteFailed);
        }
        return exitCode;
    }
    const std::string& output = *request.output;
    for (const std::optional<std::string>& input : {request.input, request.pngSheet}) {
        if (input && sameFile(*input, output)) {
            fail(output, BatchFault::SameAsInput);
            return exitCode;
        }
    }
    switch (replaceFile(output, bytes)) {
        case ReplaceOutcome::Replaced:
            break;
        case ReplaceOutcome::CannotCreate:
            fail(output, BatchFault::CannotCreate);
            break;
        case ReplaceOutcome::WriteFailed:
            fail(output, BatchFault::WriteFailed);
            break;
    }
    return exitCode;
}

}  // namespace morvane

// Batch mode: reads the batch options, loads the font as the window does and writes it in one format.
#include "batch.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include "font_files.h"
#include "messages.h"
#include "platform/error_line.h"
#include "platform/file_access.h"

#include <sys/stat.h>

namespace morvane {

namespace {

struct FormatRow {
    const char* name;
    BatchFormat format;
};
constexpr FormatRow kFormats[] = {
    {"raw768", BatchFormat::Raw768},             // 96 glyphs, as "ZX 96 chars(768bytes)"
    {"raw1024", BatchFormat::Raw1024},           // 128 glyphs, as "Atari 128 chars(1024bytes)"
    {"raw2048", BatchFormat::Raw2048},           // 256 glyphs, as "IBM 256 chars(2048bytes)"
    {"asm-bin", BatchFormat::AsmBin},            // DEFB %01010101,...
    {"asm-hex", BatchFormat::AsmHex},            // DEFB $55,...
    {"c", BatchFormat::C},                       // const unsigned char font[] = {...};
    {"png", BatchFormat::Png},                   // a 16 x 16 sheet, 1 bit per pixel
    {"udg", BatchFormat::Udg},                   // glyphs 144-164, 168 bytes
    {"basic-udg", BatchFormat::BasicUdg},        // 10 FOR ... POKE USR "a"+i,b ... and DATA lines
    {"basic-chars", BatchFormat::BasicCharset},  // glyphs 32-127 POKEd at 64000, CHARS set
    {"fzx", BatchFormat::Fzx},                   // proportional font of characters 32-255
    {"tap", BatchFormat::Tap},                   // BASIC loader and the font as CODE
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

// A whole number in [low, high], or nothing.
std::optional<int> numberIn(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// The keywords of C17 and C23, which cannot name the c format's array. Both lists, so that the
// array compiles under either standard.
constexpr std::string_view kCKeywords[] = {
    // C17 (ISO/IEC 9899:2018, 6.4.1)
    "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum", "extern",
    "float", "for", "goto", "if", "inline", "int", "long", "register", "restrict", "return", "short",
    "signed", "sizeof", "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile",
    "while", "_Alignas", "_Alignof", "_Atomic", "_Bool", "_Complex", "_Generic", "_Imaginary", "_Noreturn",
    "_Static_assert", "_Thread_local",
    // added by C23 (ISO/IEC 9899:2024, 6.4.1)
    "alignas", "alignof", "bool", "constexpr", "false", "nullptr", "static_assert", "thread_local", "true",
    "typeof", "typeof_unqual", "_BitInt", "_Decimal128", "_Decimal32", "_Decimal64"};

// Letters, digits and '_' of ASCII, not starting with a digit.
bool isIdentifier(std::string_view name) {
    const auto isDigit = [](char c) {
        return c >= '0' && c <= '9';
    };
    const auto isLetter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    return !name.empty() && !isDigit(name.front()) &&
           std::all_of(name.begin(), name.end(), [&](char c) { return isLetter(c) || isDigit(c); });
}

void report(const std::string& path, BatchFault fault) {
    kit::printError(kit::errorLine("morvane", path, batchReason(fault).toStdString()));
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

// Opens an imported file (a sheet, a .udg) as kit::readWholeFile opens a file, reading nothing yet: a
// folder is refused, and so is anything but an ordinary file when only those are taken (a named pipe
// with no writer is refused without waiting for one).
std::optional<BatchFault> openImported(const std::string& path, kit::ReadFrom from, QFile& file) {
    const int flags = O_RDONLY | O_CLOEXEC | (from == kit::ReadFrom::OrdinaryFiles ? O_NONBLOCK : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        return errno == EISDIR ? BatchFault::CannotRead : BatchFault::CannotOpen;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) ||
        (from == kit::ReadFrom::OrdinaryFiles && !S_ISREG(info.st_mode))) {
        ::close(fd);
        return BatchFault::CannotRead;
    }
    if (from == kit::ReadFrom::OrdinaryFiles) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return BatchFault::CannotRead;
    }
    return std::nullopt;
}

// The first bytes of a PNG file: the 8-byte signature, then the IHDR chunk, which must come first:
// its length (13) and type, then the width and the height, big-endian, each 1 to 2^31 - 1.
constexpr unsigned char kPngStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',  // signature
                                       0,    0,   0,   13,  'I',  'H',  'D',  'R'};  // IHDR, 13 bytes
constexpr qsizetype kPngHeadBytes = sizeof kPngStart + 8;                            // and its size

// The size a PNG file's first kPngHeadBytes declare; none when they do not start as a PNG does.
std::optional<QSize> declaredPngSize(const QByteArray& head) {
    constexpr qsizetype kWidthAt = sizeof kPngStart;
    if (head.size() < kPngHeadBytes || !std::equal(std::begin(kPngStart), std::end(kPngStart), head.begin(),
                                                   [](unsigned char expected, char byte) {
                                                       return static_cast<unsigned char>(byte) == expected;
                                                   })) {
        return std::nullopt;
    }
    const auto word = [&head](qsizetype at) {
        std::uint32_t value = 0;
        for (qsizetype i = at; i < at + 4; ++i) {
            value = value << 8 | static_cast<unsigned char>(head[i]);
        }
        return value;
    };
    const std::uint32_t width = word(kWidthAt);
    const std::uint32_t height = word(kWidthAt + 4);
    constexpr std::uint32_t kLargest = 0x7FFFFFFF;
    if (width == 0 || height == 0 || width > kLargest || height > kLargest) {
        return std::nullopt;
    }
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

// Why a sheet that declares this size cannot be read into glyph `at` onwards, or nothing; `scale`
// and `glyphs` are set when it can.
std::optional<BatchFault> declaredSizeFault(QSize size, int at, int& scale, int& glyphs) {
    scale = size.width() / kSheetCells;
    if (scale < 1 || size.width() % kSheetCells != 0 || size.height() % (kGlyphRows * scale) != 0 ||
        size.height() == 0) {
        return BatchFault::SheetSize;
    }
    // Rows of 16 glyphs, compared as rows: a declared height may be near 2^31.
    const int rows = size.height() / (kGlyphRows * scale);
    if (rows > (kGlyphCount - at) / kGridColumns) {
        return BatchFault::TooLarge;
    }
    glyphs = rows * kGridColumns;
    // Qt decodes no image larger than its allocation limit, counted at 4 bytes a pixel, and says so
    // on standard error in a line of its own: such a sheet is refused here, before it is read.
    const qint64 limit = qint64{QImageReader::allocationLimit()} << 20;
    if (limit > 0 && qint64{size.width()} * size.height() * 4 > limit) {
        return BatchFault::NotAnImage;
    }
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

}  // namespace

// A sheet of 8 x 8 cells, 16 per row, each pixel `scale` x `scale` image pixels: a pixel whose
// luminance (over white, for a transparent one) is below half is set. Rows go to glyph `at` onwards.
std::optional<BatchFault> importPngSheet(FontBuffer& font, const std::string& path, int at,
                                         kit::ReadFrom from) {
    QFile file;
    if (const std::optional<BatchFault> fault = openImported(path, from, file)) {
        return fault;
    }
    // The signature and the declared size first: a file that is no sheet is refused before the rest
    // of it is read, however large it is. The peek is buffered, so the reader starts at byte 0 again.
    const std::optional<QSize> declared = declaredPngSize(file.peek(kPngHeadBytes));
    if (!declared) {
        return file.error() == QFileDevice::NoError ? BatchFault::NotAnImage : BatchFault::CannotRead;
    }
    int scale = 0;
    int glyphs = 0;
    if (const std::optional<BatchFault> fault = declaredSizeFault(*declared, at, scale, glyphs)) {
        return fault;
    }
    QImageReader reader(&file, "png");
    reader.setAutoDetectImageFormat(false);
    QImage image;
    if (!reader.read(&image)) {
        return file.error() == QFileDevice::NoError ? BatchFault::NotAnImage : BatchFault::CannotRead;
    }
    if (image.size() != *declared) {
        return BatchFault::NotAnImage;
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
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

std::optional<BatchFault> importUdgFile(FontBuffer& font, const std::string& path, kit::ReadFrom from) {
    QFile file;
    if (const std::optional<BatchFault> fault = openImported(path, from, file)) {
        return fault;
    }
    // One byte more than a .udg holds: a longer file, or a pipe that never ends, is refused then.
    const QByteArray bytes = file.read(static_cast<qint64>(kUdgBytes) + 1);
    if (file.error() != QFileDevice::NoError) {
        return BatchFault::CannotRead;
    }
    if (!loadUdgBytes(font, bytes.toStdString())) {
        return BatchFault::UdgSize;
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
        case BatchFormat::Udg:
            return udgBytes(font);
        case BatchFormat::BasicUdg:
            return basicListing(font, ListingKind::Udg);
        case BatchFormat::BasicCharset:
            return basicListing(font, ListingKind::Charset);
        case BatchFormat::Fzx:
            return fzxBytes(font, request.spaceWidth);
        case BatchFormat::Tap:
            return tapeBytes(font);
    }
    return {};
}

namespace {

// The batch options, in the order --help lists them; read finds them again by these names.
void addBatchOptions(kit::CommandLine& commandLine) {
    const QCommandLineOption batchOnly[] = {
        QCommandLineOption(QStringLiteral("input"),
                           QStringLiteral("Batch: a raw font file to load at the --at glyph."),
                           QStringLiteral("FILE")),
        QCommandLineOption(
            QStringLiteral("at"),
            QStringLiteral("Batch: the glyph where --input and --import-png load (default 0)."),
            QStringLiteral("GLYPH")),
        QCommandLineOption(QStringLiteral("charset"),
                           QStringLiteral("Batch: start from a built-in set: zx, atari, cp437 or cp866."),
                           QStringLiteral("SET")),
        QCommandLineOption(
            QStringLiteral("import-png"),
            QStringLiteral(
                "Batch: a PNG sheet of 8x8 cells, 16 per row (any whole scale), to load at the --at "
                "glyph; a pixel darker than half is set."),
            QStringLiteral("FILE")),
        QCommandLineOption({"o", "output"},
                           QStringLiteral("Batch: the file to write (default: standard output)."),
                           QStringLiteral("FILE")),
        QCommandLineOption(
            QStringLiteral("format"),
            QStringLiteral("Batch: raw768, raw1024, raw2048 (default), asm-bin, asm-hex, c, png, udg, "
                           "basic-udg, basic-chars, fzx or tap."),
            QStringLiteral("FORMAT")),
        QCommandLineOption(
            QStringLiteral("from"),
            QStringLiteral("Batch: the first glyph written (raw: as \"save from cursor\"; default 0)."),
            QStringLiteral("GLYPH")),
        QCommandLineOption(QStringLiteral("count"),
                           QStringLiteral("Batch: the number of glyphs asm and c write (default 256)."),
                           QStringLiteral("N")),
        QCommandLineOption(QStringLiteral("scale"),
                           QStringLiteral("Batch: the pixel size of a png sheet (default 1)."),
                           QStringLiteral("N")),
        QCommandLineOption(
            QStringLiteral("import-udg"),
            QStringLiteral("Batch: a .udg file (168 bytes) to load at glyphs 144-164, after the rest."),
            QStringLiteral("FILE")),
        QCommandLineOption(QStringLiteral("space-width"),
                           QStringLiteral("Batch: the width of an empty glyph in an fzx font, 1 to 16 "
                                          "(default 4)."),
                           QStringLiteral("N")),
    };
    for (const QCommandLineOption& option : batchOnly) {
        commandLine.addBatchOption(option);
    }
    // "-name" is Qt's for a window; in batch mode, where Qt takes no options, it names the C array.
    // Not refused without --batch: a window takes it as Qt's own X11 option.
    commandLine.addOption(QCommandLineOption(
        QStringLiteral("name"), QStringLiteral("Batch: the name of the c format's array (default font)."),
        QStringLiteral("NAME")));
    // The font itself is read from argv by the window, as bytes; here it is only named for --help.
    commandLine.parser().addPositionalArgument(
        QStringLiteral("FONT"),
        QStringLiteral(
            "A raw font file to load into glyph 0 onwards, as if it had been dropped on the window. "
            "Put -- before a name that begins with -."),
        QStringLiteral("[FONT]"));
}

// --charset, --input and --import-png: at least one of them, and no empty file name.
QString readSources(const kit::ArgumentBytes& arguments, BatchRequest& request) {
    if (const std::optional<std::string> value = arguments.lastValue({"charset"})) {
        for (const CharsetRow& row : kCharsets) {
            if (*value == row.name) {
                request.charset = row.charset;
            }
        }
        if (!request.charset) {
            return QStringLiteral("unknown charset: ") + QString::fromStdString(*value);
        }
    }
    request.input = arguments.lastValue({"input"});
    request.pngSheet = arguments.lastValue({"import-png"});
    request.udgFile = arguments.lastValue({"import-udg"});
    // An empty name names no file: refused here, so that no error line shows an empty name.
    if (request.input && request.input->empty()) {
        return QStringLiteral("--input needs a file name");
    }
    if (request.pngSheet && request.pngSheet->empty()) {
        return QStringLiteral("--import-png needs a file name");
    }
    if (request.udgFile && request.udgFile->empty()) {
        return QStringLiteral("--import-udg needs a file name");
    }
    if (!request.charset && !request.input && !request.pngSheet && !request.udgFile) {
        return QStringLiteral("batch mode needs --input, --charset or --import-png");
    }
    return {};
}

// --output and --format.
QString readFormat(const kit::ArgumentBytes& arguments, BatchRequest& request) {
    request.output = arguments.lastValue({"o", "output"});
    if (request.output == "-") {
        request.output.reset();  // standard output, as with no -o
    } else if (request.output && request.output->empty()) {
        return QStringLiteral("the output file name is empty");
    }
    if (const std::optional<std::string> value = arguments.lastValue({"format"})) {
        const auto known = std::find_if(std::begin(kFormats), std::end(kFormats),
                                        [&](const FormatRow& row) { return *value == row.name; });
        if (known == std::end(kFormats)) {
            return QStringLiteral("unknown format: ") + QString::fromStdString(*value);
        }
        request.format = known->format;
    }
    return {};
}

// --at, --from, --count and --scale, each in its range.
QString readNumbers(const QCommandLineParser& parser, BatchRequest& request) {
    struct NumberRow {
        const char* name;
        int low;
        int high;
        int* target;
    };
    int first = 0;
    const NumberRow numbers[] = {
        {"at", 0, kGlyphCount - 1, &request.at},
        {"from", 0, kGlyphCount - 1, &first},
        {"count", 1, kGlyphCount, &request.count},
        {"scale", 1, kMaxScale, &request.scale},
        {"space-width", kMinFzxWidth, kMaxFzxWidth, &request.spaceWidth},
    };
    for (const NumberRow& row : numbers) {
        const QString name = QString::fromLatin1(row.name);
        if (parser.isSet(name)) {
            const std::optional<int> value = numberIn(parser.value(name), row.low, row.high);
            if (!value) {
                return QStringLiteral("--%1 must be a number from %2 to %3")
                    .arg(name)
                    .arg(row.low)
                    .arg(row.high);
            }
            *row.target = *value;
        }
    }
    if (parser.isSet(QStringLiteral("from"))) {
        request.from = first;
    }
    return {};
}

// --name, a C identifier that is no keyword.
QString readArrayName(const kit::ArgumentBytes& arguments, BatchRequest& request) {
    if (const std::optional<std::string> value = arguments.lastValue({"name"})) {
        if (!isIdentifier(*value)) {
            return QStringLiteral("--name must be a C identifier: ") + QString::fromStdString(*value);
        }
        if (std::find(std::begin(kCKeywords), std::end(kCKeywords), *value) != std::end(kCKeywords)) {
            return QStringLiteral("--name must not be a C keyword: ") + QString::fromStdString(*value);
        }
        request.name = *value;
    }
    return {};
}

// Loads what the request names into `font`; false when a file could not be loaded. Run from a
// shell, an input may be a pipe (/dev/stdin, a process substitution); a folder is refused.
bool loadFont(const BatchRequest& request, FontBuffer& font) {
    bool loaded = true;
    if (request.charset) {
        loadCharset(font, *request.charset);
    }
    // As the window's Open: the cursor on the load glyph, and a failed load leaves the font as it was.
    selectGlyph(font, request.at);
    if (request.input) {
        if (const std::optional<BatchFault> fault =
                faultOf(loadFontFile(font, *request.input, kit::ReadFrom::AnyReadable))) {
            report(*request.input, *fault);
            loaded = false;
        }
    }
    if (request.pngSheet) {
        if (const std::optional<BatchFault> fault =
                importPngSheet(font, *request.pngSheet, request.at, kit::ReadFrom::AnyReadable)) {
            report(*request.pngSheet, *fault);
            loaded = false;
        }
    }
    if (request.udgFile) {
        if (const std::optional<BatchFault> fault =
                importUdgFile(font, *request.udgFile, kit::ReadFrom::AnyReadable)) {
            report(*request.udgFile, *fault);
            loaded = false;
        }
    }
    return loaded;
}

// To standard output, or in place of the output file, which must be none of the inputs.
bool write(const BatchRequest& request, const std::string& bytes) {
    if (!request.output) {
        if (kit::replaceFile("-", bytes, kit::WriteTo::AnyOutput) != kit::ReplaceOutcome::Replaced) {
            report("-", BatchFault::WriteFailed);
            return false;
        }
        return true;
    }
    const std::string& path = *request.output;
    std::vector<std::string> inputs;
    for (const std::optional<std::string>& source : {request.input, request.pngSheet, request.udgFile}) {
        if (source) {
            inputs.push_back(*source);
        }
    }
    if (kit::namesOneOf(path, inputs)) {
        report(path, BatchFault::SameAsInput);
        return false;
    }
    switch (kit::replaceFile(path, bytes, kit::WriteTo::AnyOutput)) {
        case kit::ReplaceOutcome::Replaced:
            return true;
        case kit::ReplaceOutcome::CannotCreate:
            report(path, BatchFault::CannotCreate);
            return false;
        case kit::ReplaceOutcome::WriteFailed:
            report(path, BatchFault::WriteFailed);
            return false;
    }
    return false;
}

// The exit code is 0 or 1. A font that could not be read in as asked is not written: a mistyped
// input name must not leave a blank font where an older output was.
int runRequest(const BatchRequest& request) {
    FontBuffer font;
    if (!loadFont(request, font)) {
        return 1;
    }
    return write(request, exportedBytes(font, request)) ? 0 : 1;
}

// The request of a batch command line, or the first thing wrong with it. The reason is text: a
// value that is not UTF-8 shows with replacement characters.
kit::BatchRun readCommandLine(const QCommandLineParser& parser, const kit::ArgumentBytes& arguments) {
    BatchRequest request;
    QString wrong;
    if (!arguments.positional().empty()) {
        wrong = QStringLiteral("batch mode takes no FONT argument: use --input");
    }
    // In this order, so that the first fault of a command line is the one named.
    if (wrong.isEmpty()) {
        wrong = readSources(arguments, request);
    }
    if (wrong.isEmpty()) {
        wrong = readFormat(arguments, request);
    }
    if (wrong.isEmpty()) {
        wrong = readNumbers(parser, request);
    }
    if (wrong.isEmpty()) {
        wrong = readArrayName(arguments, request);
    }
    if (!wrong.isEmpty()) {
        return {{}, wrong.toStdString()};
    }
    return {[request] { return runRequest(request); }, {}};
}

}  // namespace

const kit::BatchMode kBatchMode{"Batch mode: convert a font with no window, then exit.", addBatchOptions,
                                readCommandLine};

}  // namespace morvane

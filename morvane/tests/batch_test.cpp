// Tests of the batch mode: the real program, started with no display, on a table of command lines.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "file_faults.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

// Glyph 65 ('A') of the test's one-glyph font file.
const std::string kGlyph("\x18\x3C\x66\x7E\x66\x66\x00\xFF", 8);

// Every glyph different: byte i is (i * 7 + i / 256) mod 256.
std::string wholeFont() {
    std::string bytes(2048, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    }
    return bytes;
}

// A fresh folder per test holding "glyph.fnt" (kGlyph), "font.fnt" (wholeFont) and "odd.png",
// a 130 x 128 image; removed afterwards.
class Batch : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        dir = fs::temp_directory_path() / ("morvane_batch_" + std::to_string(seed()));
        fs::create_directories(dir);
        kit_test::writeBytes(dir / "glyph.fnt", kGlyph);
        kit_test::writeBytes(dir / "font.fnt", wholeFont());
        QImage odd(130, 128, QImage::Format_Mono);
        odd.fill(0);
        ASSERT_TRUE(odd.save(QString::fromStdString((dir / "odd.png").string()), "PNG"));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // "@" at the start of an argument stands for the test's folder.
    kit_test::ProgramRun run(std::vector<std::string> arguments) const {
        for (std::string& argument : arguments) {
            if (!argument.empty() && argument[0] == '@') {
                argument = dir.string() + argument.substr(1);
            }
        }
        arguments.insert(arguments.begin(), "--batch");
        return kit_test::runProgram(morvane_EXECUTABLE, arguments);
    }

    fs::path dir;
};

struct CommandCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;  // standard output, or the file "@/out" when the arguments name it
    std::string err;  // "@" stands for the test's folder
};

const std::string kBlank8(8, '\0');

// A --name that the c format refuses: exit code 2 and its usage line.
CommandCase refusedArrayName(const char* caseName, const std::string& name, const std::string& rule) {
    return {caseName,
            {"--charset", "zx", "--format", "c", "--name", name},
            2,
            "",
            "morvane: --name must " + rule + ": " + name + " (see morvane --help)\n"};
}

const CommandCase kCommandCases[] = {
    // Raw, to standard output: 2048 bytes from glyph 0 unless told.
    {"RawToStandardOutput", {"--input", "@/glyph.fnt"}, 0, kGlyph + std::string(2040, '\0'), ""},
    {"RawLoadedAtAGlyph",
     {"--input", "@/glyph.fnt", "--at", "1", "--format", "raw1024"},
     0,
     kBlank8 + kGlyph + std::string(1008, '\0'),
     ""},
    // --from is "save from cursor": 768 bytes from glyph 255 are cut at the end of the font.
    {"RawFromCursorCutAtTheEnd",
     {"-input", "@/glyph.fnt", "--at=255", "--format", "raw768", "--from", "255"},
     0,
     kGlyph,
     ""},
    {"RawToAFile",
     {"--input", "@/glyph.fnt", "--format", "raw768", "-o", "@/out"},
     0,
     kGlyph + std::string(760, '\0'),
     ""},
    {"AsmHex",
     {"--input", "@/glyph.fnt", "--at", "65", "--format", "asm-hex", "--from", "65", "--count", "1"},
     0,
     "\tDEFB\t$18,$3C,$66,$7E,$66,$66,$00,$FF\t; glyph 65 'A'\n",
     ""},
    {"AsmBinaryOfABuiltInSet",
     {"--charset", "zx", "--format", "asm-bin", "--from", "65", "--count", "1", "--output", "@/out"},
     0,
     "\tDEFB\t%00000000,%00111100,%01000010,%01000010,%01111110,%01000010,%01000010,%00000000"
     "\t; glyph 65 'A'\n",
     ""},
    {"CArray",
     {"--input", "@/glyph.fnt", "--format", "c", "--count", "2", "-name", "big_font"},
     0,
     "const unsigned char big_font[] = {\n"
     "    0x18, 0x3C, 0x66, 0x7E, 0x66, 0x66, 0x00, 0xFF,  /* glyph 0 */\n"
     "    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  /* glyph 1 */\n"
     "};\n",
     ""},
    // A failed input is reported and nothing is written: not a blank font, not a half-read one.
    {"MissingInput",
     {"--input", "@/missing.fnt", "--format", "raw768"},
     1,
     "",
     "morvane: @/missing.fnt: cannot open the file\n"},
    {"FolderAsInput",
     {"--charset", "zx", "--input", "@", "--format", "asm-hex", "--count", "1"},
     1,
     "",
     "morvane: @: error reading file: not a plain file, or reading failed\n"},
    {"InputTooLarge",
     {"--input", "@/font.fnt", "--at", "1", "--format", "raw768"},
     1,
     "",
     "morvane: @/font.fnt: does not fit between the load glyph and glyph 255\n"},
    {"UnwritableOutput",
     {"--input", "@/glyph.fnt", "-o", "@/no/such/folder/out"},
     1,
     "",
     "morvane: @/no/such/folder/out: cannot create the file\n"},
    {"SheetOfAWrongSize",
     {"--import-png", "@/odd.png", "--format", "raw768"},
     1,
     "",
     "morvane: @/odd.png: the sheet must be 16 cells of 8 x 8 pixels per row (times a scale)\n"},
    {"SheetThatIsNoImage",
     {"--import-png", "@/glyph.fnt", "--format", "raw768"},
     1,
     "",
     "morvane: @/glyph.fnt: not an image that can be read\n"},
    // Wrong command lines: exit code 2, one line, nothing done.
    {"WrongOption",
     {"--no-such-option"},
     2,
     "",
     "morvane: Unknown option 'no-such-option'. (see morvane --help)\n"},
    {"NoInput",
     {"--format", "c"},
     2,
     "",
     "morvane: batch mode needs --input, --charset or --import-png (see morvane --help)\n"},
    {"WrongFormat",
     {"--charset", "zx", "--format", "svg"},
     2,
     "",
     "morvane: unknown format: svg (see morvane --help)\n"},
    {"WrongCharset",
     {"--charset", "ebcdic"},
     2,
     "",
     "morvane: unknown charset: ebcdic (see morvane --help)\n"},
    {"GlyphOutOfRange",
     {"--charset", "zx", "--from", "256"},
     2,
     "",
     "morvane: --from must be a number from 0 to 255 (see morvane --help)\n"},
    {"ArrayNameNotAnIdentifier",
     {"--charset", "zx", "--format", "c", "--name", "2x"},
     2,
     "",
     "morvane: --name must be a C identifier: 2x (see morvane --help)\n"},
    // --name: a C identifier, and no keyword of C17 or C23 (letter case counts).
    refusedArrayName("ArrayNameIsAKeyword", "int", "not be a C keyword"),
    refusedArrayName("ArrayNameIsAC99Keyword", "restrict", "not be a C keyword"),
    refusedArrayName("ArrayNameIsAnUnderscoreKeyword", "_Bool", "not be a C keyword"),
    refusedArrayName("ArrayNameIsAC11Keyword", "_Thread_local", "not be a C keyword"),
    refusedArrayName("ArrayNameIsAC23Keyword", "typeof_unqual", "not be a C keyword"),
    refusedArrayName("ArrayNameIsAC23Constant", "nullptr", "not be a C keyword"),
    refusedArrayName("ArrayNameIsAC23Type", "_BitInt", "not be a C keyword"),
    refusedArrayName("ArrayNameWithAHyphen", "a-b", "be a C identifier"),
    refusedArrayName("ArrayNameNotAscii", "\xC3\xA9t\xC3\xA9", "be a C identifier"),
    refusedArrayName("ArrayNameEmpty", "", "be a C identifier"),
    {"ArrayNameThatOnlyLooksLikeAKeyword",
     {"--charset", "zx", "--format", "c", "--count", "1", "--name", "Int"},
     0,
     "const unsigned char Int[] = {\n"
     "    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  /* glyph 0 */\n"
     "};\n",
     ""},
    // An empty input name names no file: refused before anything is read or written.
    {"EmptyInputName",
     {"--input", "", "-o", "@/out"},
     2,
     "",
     "morvane: --input needs a file name (see morvane --help)\n"},
    {"EmptySheetName",
     {"--charset", "zx", "--import-png=", "-o", "@/out"},
     2,
     "",
     "morvane: --import-png needs a file name (see morvane --help)\n"},
    {"FolderAsSheet",
     {"--import-png", "@", "-o", "@/out"},
     1,
     "",
     "morvane: @: error reading file: not a plain file, or reading failed\n"},
    {"FontArgument",
     {"--charset", "zx", "@/glyph.fnt"},
     2,
     "",
     "morvane: batch mode takes no FONT argument: use --input (see morvane --help)\n"},
    {"UdgOfGlyphs144To164",
     {"--input", "@/font.fnt", "--format", "udg"},
     0,
     wholeFont().substr(144 * 8, 168),
     ""},
    {"UdgOfAnotherSizeIsRefused",
     {"--charset", "zx", "--import-udg", "@/glyph.fnt", "-o", "@/out"},
     1,
     "",
     "morvane: @/glyph.fnt: a .udg file must be 168 bytes: the 21 glyphs 144-164\n"},
    // Read no further than one byte past a .udg: a device that never ends is refused too.
    {"UdgFromAnEndlessDevice",
     {"--import-udg", "/dev/zero", "-o", "@/out"},
     1,
     "",
     "morvane: /dev/zero: a .udg file must be 168 bytes: the 21 glyphs 144-164\n"},
    {"SpaceWidthOutOfRange",
     {"--charset", "zx", "--format", "fzx", "--space-width", "17"},
     2,
     "",
     "morvane: --space-width must be a number from 1 to 16 (see morvane --help)\n"},
};

class CommandLines : public Batch, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandLines, GiveTheirBytesAndExitCode) {
    const CommandCase& c = GetParam();
    const kit_test::ProgramRun result = run(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    std::string err = c.err;
    for (std::size_t at = err.find('@'); at != std::string::npos; at = err.find('@', at + 1)) {
        err.replace(at, 1, dir.string());
    }
    EXPECT_EQ(result.err, err);
    const bool toFile = std::find(c.arguments.begin(), c.arguments.end(), "@/out") != c.arguments.end();
    EXPECT_EQ(toFile ? kit_test::readBytes(dir / "out") : result.out, c.out);
    if (toFile) {
        EXPECT_EQ(result.out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Batch, CommandLines, ::testing::ValuesIn(kCommandCases),
                         [](const ::testing::TestParamInfo<CommandCase>& param) {
                             return std::string(param.param.name);
                         });

// An output that is an input, by its own name, through a symbolic link or a hard link, is refused
// and the input keeps its bytes.
TEST_F(Batch, OutputThatIsAnInputIsRefused) {
    fs::create_symlink(dir / "font.fnt", dir / "soft.fnt");
    ASSERT_EQ(::link((dir / "font.fnt").c_str(), (dir / "hard.fnt").c_str()), 0);
    for (const char* output : {"font.fnt", "soft.fnt", "hard.fnt"}) {
        const kit_test::ProgramRun result =
            run({"--charset", "zx", "--input", "@/font.fnt", "-o", "@/" + std::string(output)});
        EXPECT_EQ(result.exitCode, 1) << output;
        EXPECT_EQ(result.err,
                  "morvane: " + (dir / output).string() + ": is an input file: refusing to write over it\n");
        EXPECT_EQ(kit_test::readBytes(dir / "font.fnt"), wholeFont()) << output;
    }
    const kit_test::ProgramRun sheet = run({"--import-png", "@/odd.png", "-o", "@/odd.png"});
    EXPECT_EQ(sheet.exitCode, 1);
    EXPECT_TRUE(QImage(QString::fromStdString((dir / "odd.png").string())).size() == QSize(130, 128));
}

// The start of a PNG file whose header declares `width` x `height` pixels of 8-bit gray, then
// the header of its pixel data, checksums right: all that a reader sees before any pixel.
std::string pngHead(std::uint32_t width, std::uint32_t height) {
    const auto bigEndian = [](std::uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    };
    const auto chunk = [&bigEndian](const std::string& typeAndData) {
        std::uint32_t crc = 0xFFFFFFFF;  // CRC-32 of the type and data, bit by bit
        for (const char byte : typeAndData) {
            crc ^= static_cast<unsigned char>(byte);
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
            }
        }
        return bigEndian(static_cast<std::uint32_t>(typeAndData.size() - 4)) + typeAndData + bigEndian(~crc);
    };
    return std::string("\x89PNG\r\n\x1A\n", 8) +
           chunk("IHDR" + bigEndian(width) + bigEndian(height) + std::string("\x08\0\0\0\0", 5)) +
           chunk("IDAT");
}

// A sheet is refused by its first bytes, whatever follows: files of 1 GiB (sparse, so cheap to
// make) are not read whole first. A sheet that Qt would refuse to decode for its size is refused
// before Qt writes a line of its own.
TEST_F(Batch, SheetsAreRefusedByTheirHeaderAlone) {
    struct Row {
        const char* file;
        std::string head;
        std::string reason;
    };
    const std::string notAnImage = "not an image that can be read";
    const std::string wrongShape = "the sheet must be 16 cells of 8 x 8 pixels per row (times a scale)";
    const Row rows[] = {
        {"zeros.png", "", notAnImage},
        {"gif.png", "GIF89a\x80\0\x80\0", notAnImage},  // an image, but no PNG
        {"wide.png", pngHead(130, 128), wrongShape},
        {"largest.png", pngHead(0x7FFFFFFF, 0x7FFFFFFF), wrongShape},
        {"tall.png", pngHead(128, 136), "does not fit between the load glyph and glyph 255"},
        {"huge.png", pngHead(128 * 1024, 128 * 1024), notAnImage},  // a sheet at scale 1024
    };
    for (const Row& row : rows) {
        const fs::path path = dir / row.file;
        kit_test::writeBytes(path, row.head);
        ASSERT_EQ(::truncate(path.c_str(), off_t{1} << 30), 0);
        const kit_test::ProgramRun result = run({"--import-png", path.string(), "-o", "@/out"});
        EXPECT_EQ(result.exitCode, 1) << row.file;
        EXPECT_EQ(result.err, "morvane: " + path.string() + ": " + row.reason + "\n");
        EXPECT_FALSE(fs::exists(dir / "out")) << row.file;
    }
}

// Inputs are read from pipes as a shell hands them over: standard input and a process substitution.
TEST_F(Batch, InputsAreReadFromPipes) {
    ASSERT_EQ(run({"--input", "@/font.fnt", "--format", "png", "-o", "@/sheet.png"}).exitCode, 0);
    const std::string sheet = kit_test::readBytes(dir / "sheet.png");
    struct Row {
        const char* shell;
        const char* command;  // "$0" is the program
        std::string input;
        std::string out;
    };
    const Row rows[] = {
        {"/bin/sh", "cat | \"$0\" --batch --input /dev/stdin --format raw768", kGlyph,
         kGlyph + std::string(760, '\0')},
        {"/bin/bash", "\"$0\" --batch --input <(cat) --format raw768", kGlyph,
         kGlyph + std::string(760, '\0')},
        {"/bin/sh", "cat | \"$0\" --batch --import-png /dev/stdin", sheet, wholeFont()},
        {"/bin/bash", "\"$0\" --batch --import-png <(cat)", sheet, wholeFont()},
    };
    for (const Row& row : rows) {
        kit_test::ProgramStart start;
        start.input = row.input;
        const kit_test::ProgramRun result =
            kit_test::runProgram(row.shell, {"-c", row.command, morvane_EXECUTABLE}, start);
        EXPECT_EQ(result.exitCode, 0) << row.command << "\n" << result.err;
        EXPECT_EQ(result.out, row.out) << row.command;
    }
}

// A mistyped input name writes nothing: an older output stays as it was.
TEST_F(Batch, FailedInputLeavesAnOlderOutput) {
    kit_test::writeBytes(dir / "out.fnt", kGlyph);
    const kit_test::ProgramRun result = run({"--input", "@/mistyped.fnt", "-o", "@/out.fnt"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(kit_test::readBytes(dir / "out.fnt"), kGlyph);
}

// The assembler text of every glyph, assembled by pasmo and by z80asm, gives the raw bytes.
TEST_F(Batch, AssemblerSourceAssemblesToTheRawBytes) {
    for (const char* format : {"asm-bin", "asm-hex"}) {
        ASSERT_EQ(run({"--input", "@/font.fnt", "--format", format, "-o", "@/font.asm"}).exitCode, 0);
        const std::vector<std::vector<std::string>> assemblers = {
            {PASMO_EXECUTABLE, "@/font.asm", "@/font.bin"},
            {Z80ASM_EXECUTABLE, "-o", "@/font.bin", "@/font.asm"},
        };
        for (std::vector<std::string> assembler : assemblers) {
            fs::remove(dir / "font.bin");
            for (std::string& argument : assembler) {
                argument = argument[0] == '@' ? dir.string() + argument.substr(1) : argument;
            }
            const std::string program = assembler.front();
            assembler.erase(assembler.begin());
            EXPECT_EQ(kit_test::runProgram(program, assembler).exitCode, 0) << program << " " << format;
            EXPECT_EQ(kit_test::readBytes(dir / "font.bin"), wholeFont()) << program << " " << format;
        }
    }
}

// A PNG sheet written and read back gives the same 2048 bytes, at any scale; the sheet is 16 x 16
// glyphs of 1 bit per pixel, set pixels black.
TEST_F(Batch, PngSheetRoundTrip) {
    for (const int scale : {1, 3}) {
        const std::string sheet = "@/sheet" + std::to_string(scale) + ".png";
        ASSERT_EQ(
            run({"--input", "@/font.fnt", "--format", "png", "--scale", std::to_string(scale), "-o", sheet})
                .exitCode,
            0);
        const QImage image(QString::fromStdString(dir.string() + sheet.substr(1)));
        EXPECT_EQ(image.width(), 128 * scale);
        EXPECT_EQ(image.height(), 128 * scale);
        EXPECT_EQ(image.depth(), 1);
        // Glyph 0's top row is 0x00, its second row 0x07: pixels 5-7 set.
        EXPECT_EQ(image.pixel(0, scale), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(5 * scale, scale), qRgb(0, 0, 0));
        const kit_test::ProgramRun back = run({"--import-png", sheet});
        EXPECT_EQ(back.exitCode, 0);
        EXPECT_EQ(back.out, wholeFont()) << "scale " << scale;
    }
}

// A .udg written from one font and imported into another lands at glyphs 144-164 and nowhere else;
// each ZX format is written under its name.
TEST_F(Batch, ZxFormatsByName) {
    ASSERT_EQ(run({"--input", "@/font.fnt", "--format", "udg", "-o", "@/font.udg"}).exitCode, 0);
    const kit_test::ProgramRun back = run({"--import-udg", "@/font.udg", "--input", "@/glyph.fnt"});
    EXPECT_EQ(back.exitCode, 0);
    EXPECT_EQ(back.out, kGlyph + std::string(143 * 8, '\0') + wholeFont().substr(144 * 8, 168) +
                            std::string(91 * 8, '\0'));

    struct Row {
        const char* format;
        std::string start;
    };
    // fzx: height 8, tracking 1, last 255, then the space's entry: offset 674 from itself, width 3.
    const Row rows[] = {
        {"basic-udg", "10 FOR i=0 TO 167: READ b: POKE USR \"a\"+i,b: NEXT i\n100 DATA 0,0,0,0"},
        {"basic-chars", "10 CLEAR 63999: FOR i=0 TO 767:"},
        {"fzx", std::string("\x08\x01\xFF\xA2\x02\x02", 6)},
        {"tap", std::string("\x13\x00\x00\x00morvane   ", 14)},
    };
    for (const Row& row : rows) {
        const kit_test::ProgramRun result =
            run({"--charset", "zx", "--format", row.format, "--space-width", "3"});
        EXPECT_EQ(result.exitCode, 0) << row.format;
        EXPECT_EQ(result.out.substr(0, row.start.size()), row.start) << row.format;
    }
}

// Names that are not UTF-8 reach the files they name, as the bytes given: a raw font, a sheet,
// the output, the same-file check and the error line.
TEST_F(Batch, NamesThatAreNotUtf8ReachTheirFiles) {
    const std::string input = "\xE0.bin";
    const std::string output = std::string(kit_test::kNonUtf8Name) + ".fnt";
    kit_test::writeBytes(dir / input, kGlyph);
    kit_test::ProgramRun result = run({"--input", "@/" + input, "--format", "raw768", "-o", "@/" + output});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(kit_test::readBytes(dir / output), kGlyph + std::string(760, '\0'));

    const std::string sheet = "\xE0.png";
    ASSERT_EQ(run({"--input", "@/" + input, "--format", "png", "-o=" + (dir / sheet).string()}).exitCode, 0);
    result = run({"--import-png=" + (dir / sheet).string(), "--format", "raw768"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, kGlyph + std::string(760, '\0'));

    result = run({"--input", "@/" + input, "-o", "@/" + input});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "morvane: " + (dir / input).string() + ": is an input file: refusing to write over it\n");
    EXPECT_EQ(kit_test::readBytes(dir / input), kGlyph);
    result = run({"--input", "@/\xE0missing"});
    EXPECT_EQ(result.err, "morvane: " + dir.string() + "/\xE0missing: cannot open the file\n");
}

}  // namespace

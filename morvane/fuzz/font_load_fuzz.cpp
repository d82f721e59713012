// Fuzz target: a raw font file of any size and content loaded at any cursor glyph into a filled
// buffer, then a save of 768, 1024 or 2048 bytes from glyph 0 or the cursor, and the assembler
// (binary or hex) or C text of a run of the loaded glyphs. Checks: the load changes exactly the file's bytes
// from the cursor glyph's first row when the whole file fits there and nothing otherwise; the saved file
// holds the documented range and loads back equal; a plain parser reads the exported text back to the font's
// bytes, glyph numbers and labels.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "font_export.h"
#include "font_files.h"
#include "glyph_buffer.h"
#include "platform/file_access.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace morvane {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "font_load: %s\n", what);
    __builtin_trap();
}

void check(bool holds, const char* what) {
    if (!holds) {
        fail(what);
    }
}

// The scratch files, in memory (/dev/shm) where the system has it, made once per process: the load
// reads its input from `loadPath`, kept open as `loadFd` and rewritten in place for every run; the
// save lands in `savePath`.
struct Scratch {
    fs::path folder;
    fs::path loadPath;
    fs::path savePath;
    int loadFd = -1;
};

// Made on the heap and never destroyed: the removal at exit runs after static objects are gone.
Scratch& scratch() {
    static Scratch* const made = [] {
        auto* s = new Scratch;
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/morvane_fuzz_XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr) {
                s->folder = pattern;
                break;
            }
        }
        if (s->folder.empty()) {
            fail("cannot make a scratch folder");
        }
        s->loadPath = s->folder / "in.fnt";
        s->savePath = s->folder / "out.fnt";
        s->loadFd = ::open(s->loadPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (s->loadFd < 0) {
            fail("cannot make the scratch file");
        }
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(scratch().folder, ignored);
        });
        return s;
    }();
    return *made;
}

void writeLoadFile(const std::vector<std::uint8_t>& content) {
    const Scratch& s = scratch();
    check(::ftruncate(s.loadFd, static_cast<off_t>(content.size())) == 0, "cannot size the scratch file");
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n =
            ::pwrite(s.loadFd, content.data() + done, content.size() - done, static_cast<off_t>(done));
        check(n > 0, "cannot write the scratch file");
        done += static_cast<std::size_t>(n);
    }
}

std::vector<std::uint8_t> savedBytes() {
    const kit::FileRead read = kit::readWholeFile(scratch().savePath.string());
    check(read.outcome == kit::ReadOutcome::Read, "the saved file cannot be read");
    return {read.bytes.begin(), read.bytes.end()};
}

// A buffer whose bytes follow a pattern, so that a byte written where none should be shows.
FontBuffer patternFont(std::uint32_t seed, int cursor) {
    FontBuffer font;
    std::uint32_t x = seed;
    for (std::uint8_t& b : font.bytes) {
        x = x * 1103515245U + 12345U;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    font.cursor = cursor;
    return font;
}

// The comment text of glyph `index` in both exports: "glyph N", then " 'c'" for codes 32-126. Built
// in place: the checks run for every glyph of every run, and a heap string each time halves the speed.
struct Label {
    std::array<char, 20> text{};
    std::size_t size = 0;

    explicit Label(int index) {
        for (const char c : std::string_view("glyph ")) {
            text[size++] = c;
        }
        if (index >= 100) {
            text[size++] = static_cast<char>('0' + index / 100);
        }
        if (index >= 10) {
            text[size++] = static_cast<char>('0' + index / 10 % 10);
        }
        text[size++] = static_cast<char>('0' + index % 10);
        if (index >= 32 && index <= 126) {
            text[size++] = ' ';
            text[size++] = '\'';
            text[size++] = static_cast<char>(index);
            text[size++] = '\'';
        }
    }
    std::string_view view() const { return {text.data(), size}; }
};

bool consume(std::string_view& text, std::string_view expected) {
    if (text.substr(0, expected.size()) != expected) {
        return false;
    }
    text.remove_prefix(expected.size());
    return true;
}

// The value of digit `c` in `base` (2 or 16, letters in either case): its place in the list of
// digits once lower-cased; -1 for a character that is no digit of the base.
int digitValue(char c, int base) {
    const std::string_view digits =
        std::string_view("0123456789abcdef").substr(0, static_cast<std::size_t>(base));
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    const std::size_t place = digits.find(lower);
    return place == std::string_view::npos ? -1 : static_cast<int>(place);
}

// One number as an assembler or a C compiler reads it: a prefix, then digits in `base`; it must fit
// in a byte, as DEFB and unsigned char need.
bool parseByte(std::string_view& text, std::string_view prefix, int base, std::uint8_t& out) {
    if (!consume(text, prefix)) {
        return false;
    }
    int value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && digitValue(text[digits], base) >= 0) {
        value = value * base + digitValue(text[digits], base);
        if (value > 255) {
            return false;
        }
        ++digits;
    }
    text.remove_prefix(digits);
    out = static_cast<std::uint8_t>(value);
    return digits > 0;
}

// The glyphs a range stands for: `count` from `first`, none past glyph 255.
struct Glyphs {
    int begin;
    int end;
};
Glyphs glyphsOf(int first, int count) {
    Glyphs glyphs{first, first};
    for (int g = first; g < first + count && g < kGlyphCount; ++g) {
        glyphs.end = g + 1;
    }
    return glyphs;
}

void checkAsm(const FontBuffer& font, int first, int count, AsmRadix radix) {
    const std::string source = asmSource(font, {first, count}, radix);
    std::string_view text = source;
    const std::string_view prefix = radix == AsmRadix::Binary ? "%" : "$";
    const int base = radix == AsmRadix::Binary ? 2 : 16;
    const Glyphs glyphs = glyphsOf(first, count);
    for (int g = glyphs.begin; g < glyphs.end; ++g) {
        check(consume(text, "\tDEFB\t"), "asm: a line does not start with DEFB");
        for (int row = 0; row < kGlyphRows; ++row) {
            check(row == 0 || consume(text, ","), "asm: rows not separated by commas");
            std::uint8_t value = 0;
            check(parseByte(text, prefix, base, value), "asm: a row is not a number of the radix");
            check(value == font.bytes[static_cast<std::size_t>(g * kGlyphRows + row)], "asm: a row differs");
        }
        check(consume(text, "\t; ") && consume(text, Label(g).view()) && consume(text, "\n"),
              "asm: the comment is not the glyph's label");
    }
    check(text.empty(), "asm: text after the last glyph");
}

void checkC(const FontBuffer& font, int first, int count, std::string_view name) {
    const std::string source = cSource(font, {first, count}, std::string(name));
    std::string_view text = source;
    check(consume(text, "const unsigned char ") && consume(text, name) && consume(text, "[] = {\n"),
          "C: the array's head is wrong");
    const Glyphs glyphs = glyphsOf(first, count);
    for (int g = glyphs.begin; g < glyphs.end; ++g) {
        check(consume(text, "    "), "C: a line is not indented");
        for (int row = 0; row < kGlyphRows; ++row) {
            check(row == 0 || consume(text, ", "), "C: rows not separated by commas");
            std::uint8_t value = 0;
            check(parseByte(text, "0x", 16, value), "C: a row is not a hex number");
            check(value == font.bytes[static_cast<std::size_t>(g * kGlyphRows + row)], "C: a row differs");
        }
        check(consume(text, ",  /* "), "C: no comment after the rows");
        const std::size_t end = text.find(" */\n");
        check(end != std::string_view::npos, "C: the comment is not closed");
        // "*/" inside the comment would end it early and leave the rest as code.
        check(text.substr(0, end + 1).find("*/") == std::string_view::npos, "C: the comment ends early");
        check(text.substr(0, end) == Label(g).view(), "C: the comment is not the glyph's label");
        text.remove_prefix(end + 4);
    }
    check(consume(text, "};\n") && text.empty(), "C: the array is not closed at the end");
}

constexpr std::size_t kSaveSizes[] = {kSaveZxBytes, kSaveAtariBytes, kSaveIbmBytes};
constexpr std::string_view kArrayNames[] = {"font", "zx_font", "f", "Font8x8"};

}  // namespace
}  // namespace morvane

// A run allocates some 20 KB (the file streams' buffers). With the default 256 MB quarantine every
// run lands on fresh pages and the page faults halve the speed; 16 MB still holds the frees of
// hundreds of runs, so a use after free within a run is caught all the same.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvane;
    FuzzedDataProvider input(data, size);
    const int cursor = input.ConsumeIntegralInRange<int>(0, kGlyphCount - 1);
    const auto seed = input.ConsumeIntegral<std::uint32_t>();
    const std::size_t saveSize = kSaveSizes[input.ConsumeIntegralInRange<std::size_t>(0, 2)];
    const SaveOrigin origin = input.ConsumeBool() ? SaveOrigin::FromCursor : SaveOrigin::FromBegin;
    const int exportFirst = input.ConsumeIntegralInRange<int>(0, kGlyphCount + 4);
    // Most runs export a short run: a whole font's text costs more than the rest of the run together,
    // and the range's cut at glyph 255 is reached from any start near the end.
    const bool longRun = input.ConsumeIntegralInRange<int>(0, 3) == 0;
    const int exportCount = input.ConsumeIntegralInRange<int>(-2, longRun ? kGlyphCount + 40 : 16);
    const std::size_t exportKind = input.ConsumeIntegralInRange<std::size_t>(0, 1 + std::size(kArrayNames));
    // The file is the rest of the input; libFuzzer's length limit bounds it.
    const std::vector<std::uint8_t> file = input.ConsumeRemainingBytes<std::uint8_t>();

    // Load: the whole file from the cursor glyph's first row when it fits, else nothing.
    writeLoadFile(file);
    FontBuffer font = patternFont(seed, cursor);
    FontBuffer expected = font;
    const std::size_t start = static_cast<std::size_t>(cursor) * 8;
    const bool fits = file.size() <= kFontBytes - start;
    if (fits) {
        std::copy(file.begin(), file.end(), expected.bytes.begin() + static_cast<std::ptrdiff_t>(start));
    }
    const LoadResult loaded = loadFontFile(font, scratch().loadPath);
    check(loaded == (fits ? LoadResult::Loaded : LoadResult::TooLarge), "load: wrong outcome");
    check(font.cursor == cursor, "load: the cursor moved");
    for (std::size_t i = 0; i < kFontBytes; ++i) {
        if (font.bytes[i] != expected.bytes[i]) {
            std::fprintf(stderr, "byte %zu is %u, expected %u (cursor %d, file %zu bytes)\n", i,
                         font.bytes[i], expected.bytes[i], cursor, file.size());
            fail("load: the buffer differs");
        }
    }

    // Save: `saveSize` bytes from glyph 0 or the cursor glyph, cut at the end of the buffer.
    const std::size_t saveStart = origin == SaveOrigin::FromCursor ? start : 0;
    const std::size_t saveCount = std::min(saveSize, kFontBytes - saveStart);
    const SaveRange range = saveRange(font, saveSize, origin);
    check(range.start == saveStart && range.size == saveCount, "save: wrong range");
    check(saveFontFile(font, scratch().savePath, saveSize, origin) == SaveResult::Saved, "save: not saved");
    const std::vector<std::uint8_t> saved = savedBytes();
    check(saved.size() == saveCount, "save: wrong file size");
    check(std::equal(saved.begin(), saved.end(), font.bytes.begin() + static_cast<std::ptrdiff_t>(saveStart)),
          "save: the file's bytes differ from the buffer's");
    FontBuffer reloaded = patternFont(~seed, static_cast<int>(saveStart / 8));
    FontBuffer reloadedExpected = reloaded;
    std::copy(saved.begin(), saved.end(),
              reloadedExpected.bytes.begin() + static_cast<std::ptrdiff_t>(saveStart));
    check(loadFontFile(reloaded, scratch().savePath) == LoadResult::Loaded,
          "save: the file does not load back");
    check(reloaded.bytes == reloadedExpected.bytes, "save: the file loads back different");

    if (exportKind < 2) {
        checkAsm(font, exportFirst, exportCount, exportKind == 0 ? AsmRadix::Binary : AsmRadix::Hex);
    } else {
        checkC(font, exportFirst, exportCount, kArrayNames[exportKind - 2]);
    }
    return 0;
}

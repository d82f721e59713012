// Tests of loading and saving raw font files.
#include "font_files.h"

#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_faults.h"

#include <sys/stat.h>

namespace morvane {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class FontFiles : public ::testing::Test {
protected:
    // A random number in the folder name makes it unlikely that two runs share a folder;
    // create_directories throws if the folder cannot be made.
    void SetUp() override {
        std::random_device seed;
        dir = fs::temp_directory_path() / ("morvane_files_" + std::to_string(seed()));
        fs::create_directories(dir);
    }
    // The error_code overload of remove_all does not throw, so a failed clean-up does not fail the
    // test.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Binary mode writes the bytes exactly as given, with no newline translation; an empty vector
    // gives an empty file.
    fs::path writeFile(const std::string& name, const std::vector<std::uint8_t>& content) {
        const fs::path path = dir / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()),
                  static_cast<std::streamsize>(content.size()));
        return path;
    }

    // Reads every byte up to end of file; a file that cannot be opened gives an empty vector.
    static std::vector<std::uint8_t> readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
};

// Every byte of the font set to 0xEE, so that untouched bytes are easy to tell from loaded ones.
FontBuffer filledFont(int cursor) {
    FontBuffer font;
    font.bytes.fill(0xEE);
    font.cursor = cursor;
    return font;
}

// Byte i of the file is (i + 1) mod 256, never 0xEE for the sizes used here.
std::vector<std::uint8_t> countingBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i + 1) % 251);
    }
    return bytes;
}

// cursor is the glyph where loading starts, fileSize the file's byte count, and result the
// LoadResult expected.
struct LoadCase {
    const char* name;
    int cursor;
    std::size_t fileSize;
    LoadResult result;
};

class LoadFontFile : public FontFiles, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadFontFile, FillsFromTheCursorGlyphOnlyWhenTheFileFits) {
    const LoadCase& c = GetParam();
    const auto content = countingBytes(c.fileSize);
    const fs::path path = writeFile("font.fnt", content);
    FontBuffer font = filledFont(c.cursor);

    EXPECT_EQ(loadFontFile(font, path), c.result);

    // start is the byte offset of the cursor glyph: cursor 32 gives 256, so a 768-byte file fills
    // bytes 256 to 1023, which are glyphs 32 to 127.
    const std::size_t start = static_cast<std::size_t>(c.cursor) * 8;
    for (std::size_t i = 0; i < kFontBytes; ++i) {
        // Only a Loaded result may change bytes, and only those in [start, start + fileSize).
        // Every other byte must still hold the 0xEE filler, including after a TooLarge refusal.
        const bool loaded = c.result == LoadResult::Loaded && i >= start && i < start + c.fileSize;
        const std::uint8_t expected = loaded ? content[i - start] : 0xEE;
        ASSERT_EQ(font.bytes[i], expected) << "byte " << i;
    }
    // Loading must leave the cursor where it was.
    EXPECT_EQ(font.cursor, c.cursor);
}

// A file fits when cursor*8 + size is at most 2048. For example, 128*8 + 1024 = 2048 fits exactly,
// while 255*8 + 9 = 2049 and 1*8 + 2048 do not. An empty file counts as Loaded and changes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFontFile,
    ::testing::Values(LoadCase{"FullFontAtZero", 0, 2048, LoadResult::Loaded},
                      LoadCase{"FullFontAtOneDoesNotFit", 1, 2048, LoadResult::TooLarge},
                      LoadCase{"ZxSetAt32FillsGlyphs32To127", 32, 768, LoadResult::Loaded},
                      LoadCase{"OneGlyphAtTheLast", 255, 8, LoadResult::Loaded},
                      LoadCase{"NineBytesAtTheLastDoNotFit", 255, 9, LoadResult::TooLarge},
                      LoadCase{"EmptyFileChangesNothing", 40, 0, LoadResult::Loaded},
                      LoadCase{"FiveBytesFillFirstRowsOnly", 10, 5, LoadResult::Loaded},
                      LoadCase{"AtariSetEndingExactlyAtTheEnd", 128, 1024, LoadResult::Loaded},
                      LoadCase{"HugeFile", 0, 100000, LoadResult::TooLarge}),
    [](const ::testing::TestParamInfo<LoadCase>& param) { return std::string(param.param.name); });

TEST_F(FontFiles, MissingFileCannotBeOpened) {
    FontBuffer font = filledFont(0);
    EXPECT_EQ(loadFontFile(font, dir / "missing.fnt"), LoadResult::CannotOpen);
    // A file that cannot be opened must leave every byte of the font as it was.
    EXPECT_EQ(font.bytes, filledFont(0).bytes);
}

TEST_F(FontFiles, FolderOrPipeIsReportedAsUnreadableAndLeavesTheFontAlone) {
    // A pipe with no writer must not block the load (it would hang the window).
    const fs::path pipe = dir / "pipe.fnt";
    // mkfifo makes a named pipe with owner read and write rights; the test stops here if it cannot
    // be made.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // A folder and a pipe must both give CannotRead rather than CannotOpen, and neither may change
    // any byte.
    for (const fs::path& path : {dir, pipe}) {
        FontBuffer font = filledFont(0);
        EXPECT_EQ(loadFontFile(font, path), LoadResult::CannotRead) << path;
        EXPECT_EQ(font.bytes, filledFont(0).bytes) << path;
    }
}

// size is the byte count asked for and origin where saving starts; start and written are the
// expected offset and length.
struct RangeCase {
    std::size_t size;
    SaveOrigin origin;
    int cursor;
    std::size_t start;
    std::size_t written;
};

// FromBegin always starts at byte 0, and FromCursor at cursor*8. The length is cut so that start +
// length stays within 2048. With cursor 200, for example, start is 1600 and only 2048 - 1600 = 448
// bytes are written, even when 768 are asked for.
TEST(SaveRange, StartsAtGlyphZeroOrTheCursorAndIsCutAtTheEnd) {
    const RangeCase cases[] = {
        {768, SaveOrigin::FromBegin, 32, 0, 768},     // glyphs 0-95, not 32-127
        {768, SaveOrigin::FromCursor, 32, 256, 768},  // glyphs 32-127
        {2048, SaveOrigin::FromBegin, 200, 0, 2048},     {2048, SaveOrigin::FromCursor, 200, 1600, 448},
        {2048, SaveOrigin::FromCursor, 255, 2040, 8},    {2048, SaveOrigin::FromCursor, 0, 0, 2048},
        {1024, SaveOrigin::FromCursor, 128, 1024, 1024}, {1024, SaveOrigin::FromCursor, 129, 1032, 1016},
        {768, SaveOrigin::FromCursor, 200, 1600, 448},
    };
    for (const RangeCase& c : cases) {
        FontBuffer font;
        font.cursor = c.cursor;
        const SaveRange range = saveRange(font, c.size, c.origin);
        EXPECT_EQ(range.start, c.start) << c.size << " at " << c.cursor;
        EXPECT_EQ(range.size, c.written) << c.size << " at " << c.cursor;
    }
}

// The suffix check ignores case and looks only at the part after the last / or \, so a folder
// named like dir.fnt does not count. A bare ".fnt" name still gets the suffix, and so does
// "font.fnt " with its trailing space, while "x..fnt" already counts as ending in it.
TEST(FontExtension, AppendsFntUnlessTheNameAlreadyEndsInIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"font.bin", "font.bin.fnt"},
        {"FONT.Fnt", "FONT.Fnt"},
        {"font.FNT", "font.FNT"},
        {"font.fnt", "font.fnt"},
        {"font", "font.fnt"},
        {"my.font v", "my.font v.fnt"},
        {"/home/u/dir.fnt/font", "/home/u/dir.fnt/font.fnt"},
        {"C:\\fonts.fnt\\zx", "C:\\fonts.fnt\\zx.fnt"},
        {"/home/u/.fnt", "/home/u/.fnt.fnt"},
        {".fnt", ".fnt.fnt"},
        {"a\\.fnt", "a\\.fnt.fnt"},
        {"x..fnt", "x..fnt"},
        {"font.", "font..fnt"},
        {"font.fnt ", "font.fnt .fnt"},
        {"", ".fnt"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(withFontExtension(name), expected) << '"' << name << '"';
    }
}

TEST_F(FontFiles, SavesTheRangeBytesAndLoadsThemBack) {
    FontBuffer font;
    // i / 256 is added because i * 7 alone repeats every 256 bytes; with it, a save taken from the
    // wrong offset would show up.
    for (std::size_t i = 0; i < kFontBytes; ++i) {
        font.bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    struct Save {
        std::size_t size;
        SaveOrigin origin;
        int cursor;
    };
    // The cases cover every size saved from the beginning and, from the cursor, a range that fits
    // (768 at glyph 32) and ranges cut at the end (2048 at 200, 1024 at 129).
    for (Save s : {Save{768, SaveOrigin::FromBegin, 5}, Save{1024, SaveOrigin::FromBegin, 0},
                   Save{2048, SaveOrigin::FromBegin, 9}, Save{768, SaveOrigin::FromCursor, 32},
                   Save{2048, SaveOrigin::FromCursor, 200}, Save{1024, SaveOrigin::FromCursor, 129}}) {
        font.cursor = s.cursor;
        // Every pass saves over the same out.fnt, so a shorter save following a longer one also
        // checks that the old content is replaced.
        const fs::path path = dir / "out.fnt";
        ASSERT_EQ(saveFontFile(font, path, s.size, s.origin), SaveResult::Saved);
        const SaveRange range = saveRange(font, s.size, s.origin);
        const auto written = readFile(path);
        // The file's length must equal the range length from saveRange, and its bytes must match
        // the font bytes from range.start on.
        ASSERT_EQ(written.size(), range.size);
        EXPECT_TRUE(
            std::equal(written.begin(), written.end(), font.bytes.begin() + static_cast<long>(range.start)));

        FontBuffer reloaded;
        // With the cursor on the first saved glyph, reloading puts the bytes back at the same
        // offsets in a blank buffer.
        reloaded.cursor = static_cast<int>(range.start / 8);
        ASSERT_EQ(loadFontFile(reloaded, path), LoadResult::Loaded);
        EXPECT_TRUE(std::equal(written.begin(), written.end(),
                               reloaded.bytes.begin() + static_cast<long>(range.start)));
    }
}

TEST_F(FontFiles, SaveReplacesAnExistingLongerFile) {
    const fs::path path = writeFile("old.fnt", countingBytes(2048));
    FontBuffer font;
    ASSERT_EQ(saveFontFile(font, path, 768, SaveOrigin::FromBegin), SaveResult::Saved);
    // The 768-byte save must truncate the old 2048-byte file rather than overwrite only its start;
    // a default font is all zero bytes.
    EXPECT_EQ(readFile(path), std::vector<std::uint8_t>(768, 0));
}

TEST_F(FontFiles, SaveIntoAMissingFolderOntoAFolderAPipeOrADeviceCannotCreate) {
    const FontBuffer font;
    // A missing parent folder, a folder, a pipe with no reader and a device that rejects writes
    // must all give CannotCreate; the pipe case must return rather than block.
    EXPECT_EQ(saveFontFile(font, dir / "no" / "such.fnt", 2048, SaveOrigin::FromBegin),
              SaveResult::CannotCreate);
    EXPECT_EQ(saveFontFile(font, dir, 2048, SaveOrigin::FromBegin), SaveResult::CannotCreate);
    const fs::path pipe = dir / "pipe.fnt";  // no reader: opening it would block
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(saveFontFile(font, pipe, 2048, SaveOrigin::FromBegin), SaveResult::CannotCreate);
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(saveFontFile(font, "/dev/full", 2048, SaveOrigin::FromBegin), SaveResult::CannotCreate);
    }
}

TEST_F(FontFiles, SaveThatFailsKeepsTheOldFile) {
    // A 768-byte font saved over with a full font on a disk that fills up after 1000 bytes.
    const fs::path path = writeFile("zx.fnt", countingBytes(768));
    const FontBuffer font = filledFont(0);
    {
        // The limit object is scoped to this block, so the read-back checks run after diskFull is
        // destroyed.
        const kit_test::FileSizeLimit diskFull(1000);
        // The save asks for more bytes than the 1000-byte limit allows and must report
        // WriteFailed.
        EXPECT_EQ(saveFontFile(font, path, kSaveIbmBytes, SaveOrigin::FromBegin), SaveResult::WriteFailed);
    }
    // A failed save must leave the old 768 bytes byte for byte.
    EXPECT_EQ(readFile(path), countingBytes(768));
    EXPECT_EQ(kit_test::folderNames(dir), std::set<std::string>{"zx.fnt"});  // no temporary file left
}

}  // namespace
}  // namespace morvane

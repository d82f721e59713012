// Code emitters, size estimate and the generation run over files on disk.
#include "code_emitters.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "file_faults.h"
#include "test_files.h"

#include <sys/stat.h>

namespace palomir {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::readText;
using testing::ScratchFolder;
using testing::writeBytes;
using testing::writeScreen;

TEST(OutputPath, FolderOfTheFirstFileIndexAndExtension) {
    struct Row {
        std::string screen;
        std::size_t index;
        OutputFormat format;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"D:\\work\\title.scr", 0, OutputFormat::Bin, "D:\\work\\0.bin"},
        {"/home/zx/pics/a.scr", 12, OutputFormat::Inc, "/home/zx/pics/12.inc"},
        {"/mixed\\dir/sub\\b.scr", 3, OutputFormat::Bin, "/mixed\\dir/sub\\3.bin"},
        {"nodir.scr", 7, OutputFormat::Inc, "7.inc"},
        {"/top/folder/", 1, OutputFormat::Bin, "/top/folder/1.bin"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(outputPath(row.screen, row.index, row.format), row.expected) << row.screen;
    }
}

TEST(Estimate, SizesAndLines) {
    EXPECT_EQ(pairSize(0), 257);
    EXPECT_EQ(pairSize(1), 260);
    EXPECT_EQ(pairSize(6144), 18689);
    EXPECT_EQ(pairSize(6912), 20993);
    EXPECT_EQ(estimateLine(0, 257), "0.per pic:257");
    EXPECT_EQ(estimateLine(41, 20993), "41.per pic:20993");
    EXPECT_EQ(totalLine(520), "total:520");
    EXPECT_EQ(totalLine(0), "total:0");
}

// Stores of values 0, 10 (two of them) and 255.
const std::vector<Store> kFixtureStores = {{0, 0x4000}, {10, 0x5AFF}, {10, 0x4001}, {255, 0x4020}};

TEST(Emitters, BinBytes) {
    std::vector<std::uint8_t> expected = {0xAF, 0x32, 0x00, 0x40};
    expected.insert(expected.end(), 9, 0x3C);  // values 1..9
    expected.insert(expected.end(), {0x3C, 0x32, 0xFF, 0x5A, 0x32, 0x01, 0x40});
    expected.insert(expected.end(), 245, 0x3C);  // values 11..255
    expected.insert(expected.end(), {0x32, 0x20, 0x40, 0xC9});

    std::vector<std::uint8_t> code(3, 0x11);  // old content must go
    emitBin(kFixtureStores, code);
    EXPECT_EQ(code, expected);
    EXPECT_EQ(code.size(), 269u);  // 256 value steps, 4 stores of 3 bytes, RET

    emitBin({}, code);
    ASSERT_EQ(code.size(), 257u);
    EXPECT_EQ(code.front(), 0xAF);
    EXPECT_EQ(std::count(code.begin(), code.end(), 0x3C), 255);
    EXPECT_EQ(code.back(), 0xC9);
}

TEST(Emitters, IncLines) {
    std::string expected = " xor a\r\n ld($4000),a\r\n";
    for (int v = 1; v <= 255; ++v) {
        expected += " inc a;" + std::to_string(v) + "\r\n";
        if (v == 10) {
            expected += " ld($5AFF),a\r\n ld($4001),a\r\n";
        }
    }
    expected += " ld($4020),a\r\n ret\r\n";

    std::string text = "stale";
    emitInc(kFixtureStores, text);
    EXPECT_EQ(text, expected);

    // Two lines byte for byte.
    const std::string storeLine = "\x20\x6C\x64\x28\x24\x34\x30\x30\x30\x29\x2C\x61\x0D\x0A";
    const std::string setTen = "\x20\x69\x6E\x63\x20\x61\x3B\x31\x30\x0D\x0A";
    EXPECT_EQ(text.substr(8, 14), storeLine);
    EXPECT_NE(text.find(setTen), std::string::npos);

    emitInc({}, text);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 257);
    EXPECT_EQ(text.substr(0, 18), " xor a\r\n inc a;1\r\n");
    EXPECT_EQ(text.substr(text.size() - 18), " inc a;255\r\n ret\r\n");
}

class Run : public ::testing::Test {
protected:
    std::string screen(const std::string& name, std::vector<std::pair<std::size_t, std::uint8_t>> bytes) {
        ScreenDump dump{};
        for (const auto& [offset, byte] : bytes) {
            dump[offset] = byte;
        }
        const std::string path = folder.file(name);
        writeScreen(path, dump);
        return path;
    }
    std::vector<std::string> filesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchFolder folder;
    ScreenBuffers buffers;
};

using Lines = std::vector<std::string>;

TEST_F(Run, OneFileBinPairsItWithItself) {
    const std::string a = screen("a.scr", {{0, 0x55}});
    const RunResult result = runGeneration({a}, RunSettings{}, buffers);
    EXPECT_EQ(result.estimateLines, (Lines{"0.per pic:257", "total:257"}));
    EXPECT_FALSE(result.hasFailures());
    const std::vector<std::uint8_t> code = readBytes(folder.file("0.bin"));
    ASSERT_EQ(code.size(), 257u);
    EXPECT_EQ(code[0], 0xAF);
    EXPECT_EQ(std::count(code.begin(), code.end(), 0x3C), 255);
    EXPECT_EQ(code[256], 0xC9);
}

TEST_F(Run, OneFileInc) {
    const std::string a = screen("a.scr", {});
    RunSettings settings;
    settings.format = OutputFormat::Inc;
    EXPECT_FALSE(runGeneration({a}, settings, buffers).hasFailures());
    const std::string text = readText(folder.file("0.inc"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 257);
    EXPECT_EQ(text.substr(0, 8), " xor a\r\n");
    EXPECT_EQ(text.substr(text.size() - 6), " ret\r\n");
}

TEST_F(Run, CodeFolderTakesTheCodeFilesUnderTheSameNames) {
    const std::string a = screen("a.scr", {{0, 0xFF}});
    const std::string b = screen("b.scr", {});
    for (const char* folderName : {"out", "out/"}) {
        const std::string out = folder.file("out");
        fs::remove_all(out);
        ASSERT_TRUE(fs::create_directory(out));
        RunSettings settings;
        settings.codeFolder = folder.file(folderName);
        EXPECT_FALSE(runGeneration({a, b}, settings, buffers).hasFailures()) << folderName;
        EXPECT_EQ(readBytes(out + "/0.bin").size(), 260u) << folderName;
        EXPECT_EQ(readBytes(out + "/1.bin").size(), 260u) << folderName;
        EXPECT_FALSE(fs::exists(folder.file("0.bin"))) << folderName;
    }
}

TEST_F(Run, TwoFilesDifferingAtOffsetZero) {
    const std::string a = screen("a.scr", {{0, 0xFF}});
    const std::string b = screen("b.scr", {{0, 0x00}});
    const RunResult result = runGeneration({a, b}, RunSettings{}, buffers);
    EXPECT_EQ(result.estimateLines, (Lines{"0.per pic:260", "1.per pic:260", "total:520"}));
    const std::vector<std::uint8_t> first = readBytes(folder.file("0.bin"));
    const std::vector<std::uint8_t> second = readBytes(folder.file("1.bin"));
    ASSERT_EQ(first.size(), 260u);
    ASSERT_EQ(second.size(), 260u);
    EXPECT_EQ(std::vector<std::uint8_t>(first.begin(), first.begin() + 5),
              (std::vector<std::uint8_t>{0xAF, 0x32, 0x00, 0x40, 0x3C}));
    EXPECT_EQ(std::vector<std::uint8_t>(second.end() - 5, second.end()),
              (std::vector<std::uint8_t>{0x3C, 0x32, 0x00, 0x40, 0xC9}));
}

TEST_F(Run, EstimateOnlyTouchesNoFile) {
    const std::string a = screen("a.scr", {{0, 0xFF}});
    const std::string b = screen("b.scr", {{0, 0x00}});
    writeBytes(folder.file("0.bin"), {1, 2, 3});
    RunSettings settings;
    settings.estimateOnly = true;
    const RunResult result = runGeneration({a, b}, settings, buffers);
    EXPECT_EQ(result.estimateLines, (Lines{"0.per pic:260", "1.per pic:260", "total:520"}));
    EXPECT_FALSE(result.hasFailures());
    EXPECT_EQ(filesInFolder(), (Lines{"0.bin", "a.scr", "b.scr"}));
    EXPECT_EQ(readBytes(folder.file("0.bin")), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(Run, AttributeDifferencesCountOnlyWhenScanned) {
    const std::string a = screen("a.scr", {{6144, 1}, {6911, 2}});
    const std::string b = screen("b.scr", {});
    RunSettings settings;
    settings.estimateOnly = true;
    EXPECT_EQ(runGeneration({a, b}, settings, buffers).estimateLines,
              (Lines{"0.per pic:257", "1.per pic:257", "total:514"}));
    settings.includeAttributes = true;
    settings.order = ScanOrder::DisplayLines;
    EXPECT_EQ(runGeneration({a, b}, settings, buffers).estimateLines,
              (Lines{"0.per pic:263", "1.per pic:263", "total:526"}));
}

TEST_F(Run, ThreeFilesPairInListOrderWithTheLastWrappingToTheFirst) {
    // x: zeros; y: three bytes of 0x11; z: five bytes of 0x22.
    const std::string x = screen("x.scr", {});
    const std::string y = screen("y.scr", {{0, 0x11}, {1, 0x11}, {2, 0x11}});
    const std::string z = screen("z.scr", {{0, 0x22}, {1, 0x22}, {2, 0x22}, {3, 0x22}, {4, 0x22}});
    const RunResult result = runGeneration({x, y, z}, RunSettings{}, buffers);
    EXPECT_EQ(result.estimateLines, (Lines{"0.per pic:266", "1.per pic:272", "2.per pic:272", "total:810"}));
    // (x, y) stores 0x11; (y, z) stores 0x22; (z, x) stores zeros right after XOR A.
    const std::vector<std::uint8_t> xy = readBytes(folder.file("0.bin"));
    const std::vector<std::uint8_t> yz = readBytes(folder.file("1.bin"));
    const std::vector<std::uint8_t> zx = readBytes(folder.file("2.bin"));
    ASSERT_EQ(xy.size(), 266u);
    ASSERT_EQ(yz.size(), 272u);
    ASSERT_EQ(zx.size(), 272u);
    EXPECT_EQ(xy[0x12], 0x32);
    EXPECT_EQ(yz[0x23], 0x32);
    EXPECT_EQ(zx[1], 0x32);
}

TEST_F(Run, SecondRunReplacesExistingCodeFile) {
    const std::string a = screen("a.scr", {});
    writeBytes(folder.file("0.bin"), std::vector<std::uint8_t>(1000, 0x77));
    const RunResult result = runGeneration({a}, RunSettings{}, buffers);
    EXPECT_FALSE(result.hasFailures());
    EXPECT_EQ(readBytes(folder.file("0.bin")).size(), 257u);
}

TEST_F(Run, ShortScreenReplacesOnlyLeadingBytesOfWhatEarlierLoadsLeft) {
    const std::string full = screen("full.scr", {{0, 9}, {100, 9}});
    const std::string shortScreen = folder.file("short.scr");
    writeBytes(shortScreen, {7});
    RunSettings settings;
    settings.estimateOnly = true;
    EXPECT_FALSE(runGeneration({full}, settings, buffers).hasFailures());  // both buffers now hold full
    const RunResult result = runGeneration({shortScreen, full}, settings, buffers);
    // Pair 0: old = full with byte 0 = 7, new = full: one store (a cleared buffer would
    // also differ at byte 100). Pair 1: old = full, new = full with byte 0 = 7: one store.
    EXPECT_EQ(result.estimateLines, (Lines{"0.per pic:260", "1.per pic:260", "total:520"}));
    EXPECT_FALSE(result.hasFailures());
    EXPECT_EQ(buffers.newScreen[0], 7);
    EXPECT_EQ(buffers.newScreen[100], 9);
}

// A run that meets unreadable screens keeps every estimate line and names each such
// file once, although it was loaded for two pairs.
TEST_F(Run, UnreadableScreensAreListedOnce) {
    const std::string missing = folder.file("missing.scr");
    const std::string a = screen("a.scr", {{0, 5}});
    const std::string dir = folder.file("sub");
    fs::create_directory(dir);
    const RunResult result = runGeneration({missing, a, dir}, RunSettings{}, buffers);
    EXPECT_EQ(result.estimateLines.size(), 4u);
    EXPECT_EQ(result.unreadableScreens, (Lines{missing, dir}));
    EXPECT_TRUE(result.unwritableCodeFiles.empty());
    // Pair 0: old stays zero (nothing loaded yet), new = a: one store.
    EXPECT_EQ(result.estimateLines[0], "0.per pic:260");
    // Pair 1: old = a, new unchanged (a again): nothing to store. Pair 2: folder -> a stays.
    EXPECT_EQ(result.estimateLines[1], "1.per pic:257");
    EXPECT_EQ(result.estimateLines[2], "2.per pic:257");
    EXPECT_EQ(result.estimateLines[3], "total:774");
    // Estimate-only runs still name the screens they could not read.
    RunSettings settings;
    settings.estimateOnly = true;
    EXPECT_EQ(runGeneration({a, missing}, settings, buffers).unreadableScreens, (Lines{missing}));
}

TEST_F(Run, CodeFileThatCannotBeCreatedIsListedAndTheRunGoesOn) {
    const std::string a = screen("a.scr", {});
    const std::string b = screen("b.scr", {});
    const std::string c = screen("c.scr", {});
    fs::create_directory(folder.file("0.bin"));  // a folder where the code file should go
    // A named pipe without a reader would block an open for writing forever.
    ASSERT_EQ(::mkfifo(folder.file("1.bin").c_str(), 0600), 0);
    const RunResult result = runGeneration({a, b, c}, RunSettings{}, buffers);
    EXPECT_EQ(result.estimateLines, (Lines{"0.per pic:257", "1.per pic:257", "2.per pic:257", "total:771"}));
    EXPECT_EQ(result.unwritableCodeFiles, (Lines{folder.file("0.bin"), folder.file("1.bin")}));
    EXPECT_TRUE(result.codeFilesNamingScreens.empty());
    EXPECT_EQ(readBytes(folder.file("2.bin")).size(), 257u);
}

TEST_F(Run, CodeFileFailingPartWayKeepsTheOldOneAndIsListed) {
    const std::string a = screen("a.scr", {{0, 1}});
    const std::vector<std::uint8_t> old(1000, 0x77);
    writeBytes(folder.file("0.bin"), old);
    RunResult result;
    {
        const kit_test::FileSizeLimit limit(100);  // the code file is 260 bytes
        result = runGeneration({a}, RunSettings{}, buffers);
    }
    EXPECT_EQ(result.unwritableCodeFiles, (Lines{folder.file("0.bin")}));
    EXPECT_EQ(readBytes(folder.file("0.bin")), old);
    EXPECT_EQ(filesInFolder(), (Lines{"0.bin", "a.scr"}));
    EXPECT_EQ(result.estimateLines, (Lines{"0.per pic:257", "total:257"}));
}

TEST_F(Run, CodeFileHardLinkedToAScreenLeavesTheScreen) {
    const std::string a = screen("a.scr", {{0, 0xFF}});
    const std::string b = screen("b.scr", {{0, 0x00}});
    const std::vector<std::uint8_t> screenB = readBytes(b);
    fs::create_hard_link(b, folder.file("0.bin"));
    const RunResult result = runGeneration({a, b}, RunSettings{}, buffers);
    EXPECT_FALSE(result.hasFailures());
    EXPECT_EQ(readBytes(b), screenB);
    EXPECT_EQ(readBytes(folder.file("0.bin")).size(), 260u);
    // Pair 1 read the intact b, not pair 0's code.
    EXPECT_EQ(result.estimateLines, (Lines{"0.per pic:260", "1.per pic:260", "total:520"}));
}

TEST_F(Run, CodeFileNamedLikeAScreenOfTheListIsNotWritten) {
    // The screen "0.inc" would be overwritten by pair 0's code and then read by pair 1.
    ScreenDump zero{};
    zero[10] = 3;
    const std::string first = folder.file("0.inc");
    writeScreen(first, zero);
    const std::string second = screen("b.scr", {});
    RunSettings settings;
    settings.format = OutputFormat::Inc;
    // Spelled differently in the list: the clash is still found.
    const std::string spelled = (folder.path / "." / "0.inc").string();
    const RunResult result = runGeneration({spelled, second}, settings, buffers);
    EXPECT_EQ(result.unwritableCodeFiles, (Lines{spelled}));
    EXPECT_EQ(result.codeFilesNamingScreens, (Lines{spelled}));
    EXPECT_TRUE(result.unreadableScreens.empty());
    EXPECT_EQ(readBytes(first), std::vector<std::uint8_t>(zero.begin(), zero.end()));
    // Pair 1 read the intact screen: one store back to 3.
    EXPECT_EQ(result.estimateLines, (Lines{"0.per pic:260", "1.per pic:260", "total:520"}));
    EXPECT_NE(readText(folder.file("1.inc")).find(" inc a;3\r\n ld($400A),a\r\n"), std::string::npos);
}

// Frames decoded beforehand are taken as they are, never read from their picture's path (none
// exists here); their code files go next to the picture, and a picture that could not be decoded
// reads as an unreadable file, leaving the buffer as it was.
TEST_F(Run, FramesOfPicturesAreTakenAsDecodedAndWrittenNextToThePicture) {
    const std::string picture = folder.file("walk.gif");
    const std::string broken = folder.file("broken.png");
    const std::string b = screen("b.scr", {{1, 0x22}});
    ScreenDump first{};
    first[0] = 0x11;
    ScreenList screens;
    screens.addFrame(picture, first);
    screens.addFrame(picture, ScreenDump{});
    screens.addUndecodable(broken);
    screens.addFile(b);
    const RunResult result = runGeneration(screens, RunSettings{}, buffers);
    EXPECT_EQ(result.unreadableScreens, (Lines{broken}));
    EXPECT_TRUE(result.unwritableCodeFiles.empty());
    // Frame 0 to frame 1 clears byte 0; frame 1 stays (broken leaves its buffer); to b sets byte 1;
    // b to frame 0 sets byte 0 and clears byte 1.
    EXPECT_EQ(result.estimateLines,
              (Lines{"0.per pic:260", "1.per pic:257", "2.per pic:260", "3.per pic:263", "total:1040"}));
    EXPECT_EQ(filesInFolder(), (Lines{"0.bin", "1.bin", "2.bin", "3.bin", "b.scr"}));
    const std::vector<std::uint8_t> code = readBytes(folder.file("0.bin"));
    EXPECT_EQ(std::vector<std::uint8_t>(code.begin(), code.begin() + 4),
              (std::vector<std::uint8_t>{0xAF, 0x32, 0x00, 0x40}));
}

}  // namespace
}  // namespace palomir

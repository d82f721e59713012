// The assembler text must assemble, with the Z80 assemblers people use, to exactly the machine code.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "code_emitters.h"
#include "fast_routine.h"
#include "test_files.h"

namespace palomir {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::ScratchFolder;
using testing::writeScreen;

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

struct Assembler {
    const char* name;
    const char* tool;  // the path that the build found

    // Command line for source -> object, with the tool's path in front.
    std::string (*command)(const std::string& tool, const std::string& source, const std::string& object);
};

const Assembler kAssemblers[] = {
    {"pasmo", PASMO_EXECUTABLE,
     [](const std::string& tool, const std::string& source, const std::string& object) {
         return quoted(tool) + " " + quoted(source) + " " + quoted(object);
     }},
    {"z80asm", Z80ASM_EXECUTABLE,
     [](const std::string& tool, const std::string& source, const std::string& object) {
         return quoted(tool) + " -i " + quoted(source) + " -o " + quoted(object);
     }},
};

class AssemblerOracle : public ::testing::TestWithParam<Assembler> {};

TEST_P(AssemblerOracle, IncAssemblesToTheBinOfTheSameScreens) {
    const Assembler& assembler = GetParam();
    const std::string tool = assembler.tool;

    // Three screens: sparse changes, then every byte of the next screen different, so that
    // every value and the whole address range 0x4000-0x5AFF appear.
    ScratchFolder folder;
    std::mt19937 random(99);
    ScreenDump first{};
    for (auto& byte : first) {
        byte = static_cast<std::uint8_t>(random());
    }
    ScreenDump second = first;
    for (int k = 0; k < 300; ++k) {
        second[random() % kScreenBytes] = static_cast<std::uint8_t>(random());
    }
    ScreenDump third{};
    for (std::size_t p = 0; p < kScreenBytes; ++p) {
        third[p] = static_cast<std::uint8_t>(second[p] + 1 + random() % 255);
    }
    const std::vector<std::string> screens = {folder.file("a.scr"), folder.file("b.scr"),
                                              folder.file("c.scr")};
    writeScreen(screens[0], first);
    writeScreen(screens[1], second);
    writeScreen(screens[2], third);

    for (ScanOrder order : {ScanOrder::Linear, ScanOrder::DisplayLines}) {
        RunSettings settings;
        settings.order = order;
        settings.includeAttributes = true;
        ScreenBuffers buffers;
        settings.format = OutputFormat::Inc;
        ASSERT_FALSE(runGeneration(screens, settings, buffers).hasFailures());
        settings.format = OutputFormat::Bin;
        ASSERT_FALSE(runGeneration(screens, settings, buffers).hasFailures());

        for (std::size_t i = 0; i < screens.size(); ++i) {
            const std::string source = folder.file(std::to_string(i) + ".inc");
            const std::string object = folder.file(std::string(assembler.name) + ".out");
            const std::string log = folder.file("log.txt");
            const int status =
                std::system((assembler.command(tool, source, object) + " >" + quoted(log) + " 2>&1").c_str());
            ASSERT_EQ(status, 0) << assembler.name << " failed on " << source << ":\n"
                                 << testing::readText(log);
            const std::vector<std::uint8_t> expected = readBytes(folder.file(std::to_string(i) + ".bin"));
            EXPECT_GT(expected.size(), 257u);
            EXPECT_EQ(readBytes(object), expected) << assembler.name << ", pair " << i;
        }
    }
}

// Pairs whose fast routines, together, use the instructions of the fast form.
std::vector<std::vector<Store>> fastFormPairs() {
    std::mt19937 random(31);
    std::vector<std::vector<Store>> pairs;
    ScreenDump before{};
    for (auto& byte : before) {
        byte = static_cast<std::uint8_t>(random());
    }
    const auto add = [&](const ScreenDump& after) {
        pairs.emplace_back();
        scanDifferences(before, after, ScanOrder::Linear, true, pairs.back());
    };
    // Dense: pixel lines in five values; every third byte of a line in one value; every other
    // pixel line of a column.
    ScreenDump after = before;
    for (std::size_t p = 0; p < 0x200; ++p) {
        after[p] = static_cast<std::uint8_t>(random() % 5 * 3);
    }
    for (std::size_t p = 0x800; p < 0x900; p += 3) {
        after[p] = 0x42;
    }
    for (std::size_t high = 0x10; high < 0x18; high += 2) {
        after[high << 8 | 0x05] = 0x42;
    }
    add(after);
    // Values going down by one as the address goes up, across a 256-byte boundary (walked down in
    // value order); a column of one byte of a pixel line, its values going down as the lines go
    // down, then up; bytes far apart, their values going up, then down.
    after = before;
    for (std::size_t p = 0xF0; p < 0x110; ++p) {
        after[p] = static_cast<std::uint8_t>(0x80 - p);
    }
    add(after);
    for (int sign : {1, -1}) {
        after = before;
        for (std::size_t high = 0; high < 0x18; ++high) {
            after[high << 8 | 0x0E] = static_cast<std::uint8_t>(0x30 + sign * static_cast<int>(high));
        }
        add(after);
        after = before;
        for (std::size_t k = 0; k < 0x18; ++k) {
            after[k * 0x101] = static_cast<std::uint8_t>(0x80 + sign * static_cast<int>(k));
        }
        add(after);
    }
    // Runs and scattered bytes of a few values.
    for (int k = 0; k < 60; ++k) {
        after = before;
        const std::size_t palette = 1 + random() % 8;
        const std::size_t runs = 1 + random() % 30;
        for (std::size_t r = 0; r < runs; ++r) {
            const std::size_t start = random() % (kScreenBytes - 40);
            const std::size_t length = 1 + random() % 40;
            for (std::size_t p = start; p < start + length; ++p) {
                after[p] = static_cast<std::uint8_t>(random() % palette * 7);
            }
        }
        add(after);
    }
    // Small sets whose plans copy held registers or A into H and L for LD (nn),HL, step HL down by
    // DEC L after a LD (nn),HL, and walk it down across a 256-byte boundary by DEC HL.
    pairs.push_back({{0x12, 0x57C5}, {0x11, 0x57C4}, {0x11, 0x57C7}, {0x13, 0x57C8}, {0x10, 0x57C6}});
    pairs.push_back({{0x11, 0x5A60}, {0x10, 0x5A5F}, {0x12, 0x5A62}, {0x10, 0x5A63}, {0x11, 0x5A64}});
    pairs.push_back(
        {{0x12, 0x4ABF}, {0x10, 0x4AC0}, {0x10, 0x4ABD}, {0x10, 0x4ABC}, {0x10, 0x4BC0}, {0x12, 0x4AC4}});
    pairs.push_back(
        {{0x10, 0x443B}, {0x10, 0x423C}, {0x10, 0x4239}, {0x10, 0x423E}, {0x10, 0x423F}, {0x10, 0x4240}});
    pairs.push_back({{0x12, 0x45B4}, {0x14, 0x43B4}, {0x11, 0x44B4}, {0x12, 0x43B7}});
    pairs.push_back(
        {{0x10, 0x4E00}, {0x12, 0x4F00}, {0x13, 0x4EFF}, {0x16, 0x4D02}, {0x12, 0x4CFB}, {0x10, 0x4D00}});
    return pairs;
}

TEST_P(AssemblerOracle, FastIncAssemblesToItsBin) {
    // The routines of all the pairs one after the other in one source (under 64K of code), against
    // their machine code one after the other.
    const Assembler& assembler = GetParam();
    std::string source;
    std::vector<std::uint8_t> expected;
    std::set<std::string> mnemonics;  // each line's instruction, up to its operand
    for (const std::vector<Store>& stores : fastFormPairs()) {
        FastRoutine routine;
        routine.plan(stores);
        std::string text;
        routine.emitInc(text);
        std::vector<std::uint8_t> code;
        routine.emitBin(code);
        source += text;
        expected.insert(expected.end(), code.begin(), code.end());
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            const std::string line = text.substr(at, end - at);
            mnemonics.insert(line.substr(0, line.find_first_of("$;")));
            at = end + 2;
        }
    }
    ASSERT_LT(expected.size(), 0x10000u);
    ScratchFolder folder;
    const std::string sourcePath = folder.file("fast.inc");
    const std::string object = folder.file("fast.out");
    const std::string log = folder.file("log.txt");
    testing::writeBytes(sourcePath, std::vector<std::uint8_t>(source.begin(), source.end()));
    const int status = std::system(
        (assembler.command(assembler.tool, sourcePath, object) + " >" + quoted(log) + " 2>&1").c_str());
    ASSERT_EQ(status, 0) << assembler.name << ":\n" << testing::readText(log);
    EXPECT_EQ(readBytes(object), expected) << assembler.name;

    const std::set<std::string> instructions = {
        " ld bc,",   " ld de,",   " ld b,",    " ld d,",    " ld hl,",   " ld l,",   " ld h,", " ld a,",
        " ld(hl),b", " ld(hl),c", " ld(hl),d", " ld(hl),e", " ld(hl),a", " ld(hl),", " inc l", " dec l",
        " inc h",    " dec h",    " inc hl",   " dec hl",   " xor a",    " inc a",   " ld(",   " ret",
        " ld h,c",   " ld l,b",   " ld l,c",   " ld h,a",   " ld l,a"};
    std::set<std::string> missing;
    std::set_difference(instructions.begin(), instructions.end(), mnemonics.begin(), mnemonics.end(),
                        std::inserter(missing, missing.end()));
    EXPECT_TRUE(missing.empty()) << "not used: " << ::testing::PrintToString(missing);
}

INSTANTIATE_TEST_SUITE_P(Tools, AssemblerOracle, ::testing::ValuesIn(kAssemblers),
                         [](const ::testing::TestParamInfo<Assembler>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace palomir

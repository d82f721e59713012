// The assembler text must assemble, with the Z80 assemblers people use, to exactly the machine code.
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "code_emitters.h"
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

INSTANTIATE_TEST_SUITE_P(Tools, AssemblerOracle, ::testing::ValuesIn(kAssemblers),
                         [](const ::testing::TestParamInfo<Assembler>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace palomir

// The tape: its blocks read back with libspectrum, the loader's statements, a model of the loader
// running on a 128K machine, and the contents refused.
#include "tape.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <libspectrum.h>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tape_model.h"

namespace palomir {
namespace {

using testing::list;
using testing::Listing;
using testing::Machine128;
using testing::readTape;
using testing::runLoader;
using testing::TapeFile;
using testing::tapeFiles;
using testing::word;

// Bytes that differ from block to block and within a block.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // The i >> 8 term moves the sequence on by one every 256 bytes, because 7 * 256 is a
        // multiple of 256 and 7 * i alone would repeat. For example, with seed 1, byte 0 is 1,
        // byte 1 is 8, and byte 256 is 2 rather than 1 again.
        bytes[i] = static_cast<std::uint8_t>(seed + 7 * i + (i >> 8));
    }
    return bytes;
}

ScreenDump testScreen() {
    ScreenDump screen{};
    // The screen gets its own seed, so a screen file loaded into a code block's place, or the
    // reverse, shows up as a byte mismatch.
    const std::vector<std::uint8_t> bytes = pattern(kScreenBytes, 0x5A);
    std::copy(bytes.begin(), bytes.end(), screen.begin());
    return screen;
}

// Two unbanked blocks: the player, 300 bytes from 24576 up to 24875, and 5000 bytes from 32768.
// CLEAR sits one below the player. Every refusal case starts from this content, so its addresses
// are the ones those cases measure against.
TapeContent content48() {
    TapeContent content;
    content.name = "anim";
    content.clearAddress = 24575;
    content.code = {{24576, std::nullopt, pattern(300, 1)}, {32768, std::nullopt, pattern(5000, 2)}};
    content.firstScreen = testScreen();
    content.start = 24576;
    return content;
}

// Banks 1, 3 and 0 at 0xC000, between unbanked blocks; the player in bank 0, paged last.
TapeContent content128() {
    TapeContent content;
    content.name = "anim128";
    content.clearAddress = 24575;
    // The bank 1 block fills all 16K of its bank. The 0x8000 block sits between banked blocks and
    // needs no paging. The player is in bank 0 at 0xC100, and its start 0xC120 is 49440.
    content.code = {{24576, std::nullopt, pattern(300, 1)},
                    {0xC000, 1, pattern(0x4000, 2)},
                    {0xC000, 3, pattern(200, 3)},
                    {0x8000, std::nullopt, pattern(100, 4)},
                    {0xC100, 0, pattern(50, 5)}};
    content.firstScreen = testScreen();
    content.start = 0xC120;
    return content;
}

TEST(Tape, HoldsTheLoaderEveryCodeBlockAndTheScreenAsRomFiles) {
    const TapeContent content = content128();
    const TapeResult result = buildTape(content);
    ASSERT_EQ(result.outcome, TapeOutcome::Written);
    const std::vector<TapeFile> files = tapeFiles(result.bytes);
    // One loader, five code files in content order, then the screen.
    ASSERT_EQ(files.size(), 7u);

    EXPECT_EQ(files[0].type, 0);  // a program, autostart line 10, variables right after it
    EXPECT_EQ(files[0].first, 10);
    EXPECT_EQ(files[0].second, files[0].data.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].name, "anim128   ") << "file " << i;
    }
    for (std::size_t i = 0; i < content.code.size(); ++i) {
        const TapeFile& file = files[i + 1];
        EXPECT_EQ(file.type, 3) << "block " << i;
        EXPECT_EQ(file.first, content.code[i].address) << "block " << i;
        // Every code file's header carries 32768 as its second word.
        EXPECT_EQ(file.second, 32768) << "block " << i;
        EXPECT_EQ(file.data, content.code[i].bytes) << "block " << i;
    }
    EXPECT_EQ(files[6].type, 3);
    EXPECT_EQ(files[6].first, 16384);
    EXPECT_EQ(files[6].data,
              std::vector<std::uint8_t>(content.firstScreen.begin(), content.firstScreen.end()));
}

TEST(Tape, NameIsCutOrPaddedToTenPrintableCharacters) {
    const std::array<std::pair<std::string, std::string>, 5> cases = {{
        {"", "          "},
        {"anim", "anim      "},
        {"exactly_10", "exactly_10"},
        {"eleven_long", "eleven_lon"},
        {"Z\xC3\xBCrich\tX\x7F", "Z?rich?X? "},  // one '?' per character: UTF-8, control, DEL
    }};
    // Each case shows the rule at work. "Z\xC3\xBCrich\tX\x7F" gives Z, one '?' for the two-byte
    // ü, rich, '?' for the tab, X, and '?' for DEL. That makes nine characters, padded with one
    // space.
    for (const auto& [name, expected] : cases) {
        TapeContent content = content48();
        content.name = name;
        const TapeResult result = buildTape(content);
        ASSERT_EQ(result.outcome, TapeOutcome::Written) << name;
        // Every file on the tape, the loader and the screen included, carries the same name.
        for (const TapeFile& file : tapeFiles(result.bytes)) {
            EXPECT_EQ(file.name, expected) << name;
        }
    }
}

std::vector<std::uint8_t> loaderOf(const TapeContent& content) {
    const TapeResult result = buildTape(content);
    EXPECT_EQ(result.outcome, TapeOutcome::Written);
    const std::vector<TapeFile> files = tapeFiles(result.bytes);
    // An unreadable tape gives an empty loader, so the comparisons fail rather than index past the
    // end.
    return files.empty() ? std::vector<std::uint8_t>{} : files[0].data;
}

TEST(Tape, LoaderOf48KTapeIsClearLoadsAndUsrInTheRomsTokens) {
    // 10 CLEAR 24575: LOAD ""CODE : LOAD ""CODE : LOAD ""SCREEN$ : RANDOMIZE USR 24576
    const std::vector<std::uint8_t> expected = {
        0x00, 0x0A, 0x2A, 0x00,                                                 // line 10, 42 bytes
        0xFD, '2',  '4',  '5',  '7',  '5', 0x0E, 0x00, 0x00, 0xFF, 0x5F, 0x00,  // CLEAR 24575
        ':',  0xEF, '"',  '"',  0xAF,                                           // LOAD ""CODE
        ':',  0xEF, '"',  '"',  0xAF,                                           // LOAD ""CODE
        ':',  0xEF, '"',  '"',  0xAA,                                           // LOAD ""SCREEN$
        ':',  0xF9, 0xC0, '2',  '4',  '5', '7',  '6',  0x0E, 0x00, 0x00, 0x00,
        0x60, 0x00,  // RANDOMIZE USR 24576
        0x0D,
    };
    // The line number is stored high byte first and the line length low byte first. Each number is
    // followed by 0x0E and its five-byte integer form. 24575 is 0x5FFF, giving FF 5F, and 24576 is
    // 0x6000, giving 00 60.
    EXPECT_EQ(loaderOf(content48()), expected);
}

TEST(Tape, LoaderOf128KTapePagesEachBankBeforeItsBlock) {
    const Listing listing = list(loaderOf(content128()));
    EXPECT_EQ(listing.line, 10);
    const std::vector<std::string> expected = {
        "CLEAR 24575",   "LOAD \"\" CODE", "POKE 23388,17",     "OUT 32765,17",        "LOAD \"\" CODE",
        "POKE 23388,19", "OUT 32765,19",   "LOAD \"\" CODE",    "LOAD \"\" CODE",      "POKE 23388,16",
        "OUT 32765,16",  "LOAD \"\" CODE", "LOAD \"\" SCREEN$", "RANDOMIZE USR 49440",
    };
    // Each port value is the bank plus 16: bank 1 gives 17, bank 3 gives 19, bank 0 gives 16. The
    // POKE of the copy comes before the OUT, so the port already agrees with its copy when the ROM
    // resends it. The 0x8000 block loads with bank 3 still paged, and bank 0 comes last so the
    // player stays at 0xC000.
    EXPECT_EQ(listing.statements, expected);
}

TEST(Tape, LoaderRunPutsEveryBlockInItsBankAndStartsThePlayer) {
    for (const TapeContent& content : {content48(), content128()}) {
        SCOPED_TRACE(content.name);
        const TapeResult result = buildTape(content);
        ASSERT_EQ(result.outcome, TapeOutcome::Written);
        Machine128 machine = runLoader(tapeFiles(result.bytes));
        EXPECT_EQ(machine.clear, content.clearAddress);
        EXPECT_EQ(machine.usr, content.start);
        for (std::size_t i = 0; i < content.code.size(); ++i) {
            const TapeCode& block = content.code[i];
            // After the run the port holds the last OUT. Each banked block is read through its own
            // bank, and the port is then put back so the next block sees the run's paging.
            const std::uint8_t paged = machine.port;
            if (block.bank) {
                machine.port = *block.bank;
            }
            const std::vector<std::uint8_t> loaded(machine.at(block.address),
                                                   machine.at(block.address) + block.bytes.size());
            machine.port = paged;
            EXPECT_EQ(loaded, block.bytes) << "block " << i;
        }
        // In Machine128, 0x4000 falls in bank 5.
        EXPECT_TRUE(std::equal(content.firstScreen.begin(), content.firstScreen.end(), machine.at(0x4000)));
    }
}

// The block is the index the refusal names. It is 0 when the tape is written or when the refusal
// concerns no block in particular.
struct RefusalCase {
    const char* what;
    std::function<void(TapeContent&)> change;
    TapeOutcome outcome;
    std::size_t block;
};

TEST(Tape, ContentThatCannotLoadAndRunIsRefusedAndItsEdgesAreNot) {
    const std::vector<RefusalCase> cases = {
        {"no code", [](TapeContent& c) { c.code.clear(); }, TapeOutcome::NoCode, 0},
        {"empty block", [](TapeContent& c) { c.code[1].bytes.clear(); }, TapeOutcome::EmptyBlock, 1},
        {"past 0xFFFF",
         [](TapeContent& c) {
             // 0xFF00 + 0x101 bytes would need 0x10000, one byte past the top of memory.
             c.code[1] = {0xFF00, std::nullopt, pattern(0x101, 0)};
         },
         TapeOutcome::PastTheTop, 1},
        {"up to 0xFFFF",
         [](TapeContent& c) {
             // 0x100 bytes from 0xFF00 end exactly at 0xFFFF.
             c.code[1] = {0xFF00, std::nullopt, pattern(0x100, 0)};
         },
         TapeOutcome::Written, 0},
        {"at the CLEAR address", [](TapeContent& c) { c.code[0].address = 24575; }, TapeOutcome::BelowClear,
         0},
        // The 48K loader is 46 bytes from 23755, then 256 bytes of room: CLEAR 24057 at the lowest.
        {"CLEAR one too low",
         [](TapeContent& c) {
             c.clearAddress = 24056;
             // The block moves up with CLEAR, so it stays above CLEAR and only CLEAR's height can
             // fail.
             c.code[0].address = 24057;
         },
         TapeOutcome::ClearTooLow, 0},
        {"CLEAR at the lowest",
         [](TapeContent& c) {
             c.clearAddress = 24057;
             c.code[0].address = 24058;
             // The start moves with the player so that it is still loaded.
             c.start = 24058;
         },
         TapeOutcome::Written, 0},
        {"bank 8",
         [](TapeContent& c) {
             // Banks run 0 to 7.
             c.code[1] = {0xC000, 8, pattern(10, 0)};
         },
         TapeOutcome::WrongBank, 1},
        {"bank 5",
         [](TapeContent& c) {
             // Machine128 maps bank 5 below 0x8000 and bank 2 at 0x8000.
             c.code[1] = {0xC000, 5, pattern(10, 0)};
         },
         TapeOutcome::WrongBank, 1},
        {"bank 2",
         [](TapeContent& c) {
             c.code[1] = {0xC000, 2, pattern(10, 0)};
         },
         TapeOutcome::WrongBank, 1},
        {"a bank below 0xC000",
         [](TapeContent& c) {
             // A bank is only accepted for a block that starts at 0xC000 or above.
             c.code[1] = {0xBFFF, 1, pattern(10, 0)};
         },
         TapeOutcome::WrongBank, 1},
        {"no bank at 0xC000 on a tape with banks",
         [](TapeContent& c) {
             // 0xBFF0 plus 17 bytes reaches 0xC000. With banks on the tape, that last byte would
             // land in whichever bank is paged.
             c.code[1] = {0xBFF0, std::nullopt, pattern(17, 0)};
             c.code.push_back({0xC000, 1, pattern(10, 0)});
         },
         TapeOutcome::WrongBank, 1},
        {"no bank up to 0xC000 on a tape with banks",
         [](TapeContent& c) {
             // 16 bytes stop at 0xBFFF.
             c.code[1] = {0xBFF0, std::nullopt, pattern(16, 0)};
             c.code.push_back({0xC000, 1, pattern(10, 0)});
         },
         TapeOutcome::Written, 0},
        {"overlap by one byte",
         [](TapeContent& c) {
             // 0x7ED5 is 32469, and 32469 + 300 = 32769, so the last byte lands on 32768, the
             // first byte of code[1].
             c.code.push_back({0x7ED5, std::nullopt, pattern(300, 0)});
         },
         TapeOutcome::Overlap, 2},
        {"adjacent",
         [](TapeContent& c) {
             // 0x7ED4 is 32468, and 300 bytes end at 32767, just below code[1].
             c.code.push_back({0x7ED4, std::nullopt, pattern(300, 0)});
         },
         TapeOutcome::Written, 0},
        {"same bank overlapping",
         [](TapeContent& c) {
             c.code.push_back({0xC000, 1, pattern(10, 0)});
             // The first block covers 0xC000 to 0xC009, so this one shares one byte in the same
             // bank. The blocks are indices 2 and 3.
             c.code.push_back({0xC009, 1, pattern(10, 0)});
         },
         TapeOutcome::Overlap, 3},
        {"start past the player", [](TapeContent& c) { c.start = 24576 + 300; }, TapeOutcome::StartNotLoaded,
         0},
        {"start in a bank paged earlier",
         [](TapeContent& c) {
             c.code.push_back({0xC000, 1, pattern(10, 0)});
             c.code.push_back({0xC100, 3, pattern(10, 0)});
             // Bank 3 is paged last, so at USR time bank 1 is no longer at 0xC000.
             c.start = 0xC000;
         },
         TapeOutcome::StartNotLoaded, 0},
    };
    for (const RefusalCase& row : cases) {
        TapeContent content = content48();
        row.change(content);
        const TapeResult result = buildTape(content);
        EXPECT_EQ(result.outcome, row.outcome) << row.what;
        EXPECT_EQ(result.block, row.block) << row.what;
        // A refused tape has no bytes, and a written one always has some.
        EXPECT_EQ(result.bytes.empty(), row.outcome != TapeOutcome::Written) << row.what;
    }
}

}  // namespace
}  // namespace palomir

// The player snapshot: its layout, its report, and its run in a Z80 emulator, read back with libspectrum.
#include "snapshot.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <libspectrum.h>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_faults.h"
#include "test_files.h"

#include <z80ex/z80ex.h>

namespace palomir {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::ScratchFolder;
using testing::writeScreen;

// ---- the machine -------------------------------------------------------------------------------

// A 48K machine as the tests see it: 64K of memory loaded from the snapshot that libspectrum reads
// back, a frame interrupt every kFrameTStates with 0xFF on the bus, and the player's steps watched
// through its CALL: a step ends when the routine returns to the instruction after the CALL.
class Machine {
public:
    Machine(const std::vector<std::uint8_t>& bytes, SnapshotFormat format) {
        libspectrum_snap* snap = libspectrum_snap_alloc();
        const libspectrum_id_t type =
            format == SnapshotFormat::Z80 ? LIBSPECTRUM_ID_SNAPSHOT_Z80 : LIBSPECTRUM_ID_SNAPSHOT_SNA;
        loaded_ =
            libspectrum_snap_read(snap, bytes.data(), bytes.size(), type, nullptr) == LIBSPECTRUM_ERROR_NONE;
        if (loaded_) {
            loaded_ = libspectrum_snap_machine(snap) == LIBSPECTRUM_MACHINE_48;
            constexpr std::array<std::pair<int, std::size_t>, 3> kPages = {
                {{5, 0x4000}, {2, 0x8000}, {0, 0xC000}}};
            for (const auto& [page, address] : kPages) {
                const libspectrum_byte* data = libspectrum_snap_pages(snap, page);
                if (data == nullptr) {
                    loaded_ = false;
                    break;
                }
                std::copy(data, data + 0x4000, memory.begin() + static_cast<std::ptrdiff_t>(address));
            }
        }
        cpu_ = z80ex_create(&Machine::read, this, &Machine::write, this, &Machine::portRead, this,
                            &Machine::portWrite, this, &Machine::intRead, this);
        if (loaded_) {
            z80ex_set_reg(cpu_, regPC, libspectrum_snap_pc(snap));
            z80ex_set_reg(cpu_, regSP, libspectrum_snap_sp(snap));
            z80ex_set_reg(cpu_, regI, libspectrum_snap_i(snap));
            z80ex_set_reg(cpu_, regIM, libspectrum_snap_im(snap));
            z80ex_set_reg(cpu_, regIFF1, libspectrum_snap_iff1(snap));
            z80ex_set_reg(cpu_, regIFF2, libspectrum_snap_iff2(snap));
        }
        libspectrum_snap_free(snap);
    }
    ~Machine() { z80ex_destroy(cpu_); }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    [[nodiscard]] bool loaded() const { return loaded_; }
    // Whether an instruction was fetched from the ROM area, which holds no ROM here.
    [[nodiscard]] bool ranInRom() const { return ranInRom_; }

    struct Step {
        std::uint16_t routine = 0;        // the address the player called
        std::int64_t routineTStates = 0;  // from its first instruction to the end of its RET
        std::int64_t interrupts = 0;      // interrupts taken since the start, when the step ended
    };

    // Runs to the end of the next step; false when none ends within `limit` T-states.
    bool runStep(std::int64_t limit, Step& step) {
        const std::int64_t end = tStates_ + limit;
        bool inRoutine = false;
        std::uint16_t returnAddress = 0;
        std::uint16_t callerSp = 0;
        // While an interrupt taken in the routine is handled: SP once its handler has returned.
        std::optional<std::uint16_t> handlerReturnSp;
        step = Step{};
        while (tStates_ < end) {
            const std::uint16_t pc = z80ex_get_reg(cpu_, regPC);
            const std::uint16_t sp = z80ex_get_reg(cpu_, regSP);
            const bool atCall = !inRoutine && z80ex_last_op_type(cpu_) == 0 && memory[pc] == 0xCD;
            const bool routineRuns = inRoutine && !handlerReturnSp;
            const int t = z80ex_step(cpu_);
            tStates_ += t;
            if (routineRuns) {
                step.routineTStates += t;
            }
            if (handlerReturnSp && z80ex_get_reg(cpu_, regSP) == *handlerReturnSp) {
                handlerReturnSp.reset();
            }
            if (atCall) {
                inRoutine = true;
                returnAddress = static_cast<std::uint16_t>(pc + 3);
                callerSp = sp;
                step.routine = static_cast<std::uint16_t>(memory[pc + 1u] | memory[pc + 2u] << 8);
            } else if (inRoutine && z80ex_get_reg(cpu_, regPC) == returnAddress &&
                       z80ex_get_reg(cpu_, regSP) == callerSp) {
                step.interrupts = interrupts_;
                return true;
            }
            const std::int64_t taken = interrupts_;
            interruptIfDue();
            if (inRoutine && interrupts_ != taken) {
                handlerReturnSp = static_cast<std::uint16_t>(z80ex_get_reg(cpu_, regSP) + 2);
            }
        }
        return false;
    }

    std::array<std::uint8_t, 0x10000> memory{};

private:
    // The ULA holds the interrupt line for 32 T-states from the start of each frame.
    void interruptIfDue() {
        if (tStates_ < nextInterrupt_) {
            return;
        }
        if (z80ex_int_possible(cpu_) != 0) {
            tStates_ += z80ex_int(cpu_);
            ++interrupts_;
            nextInterrupt_ += kFrameTStates;
        } else if (tStates_ >= nextInterrupt_ + 32) {
            nextInterrupt_ += kFrameTStates;
        }
    }

    static Z80EX_BYTE read(Z80EX_CONTEXT*, Z80EX_WORD address, int m1, void* self) {
        auto* machine = static_cast<Machine*>(self);
        machine->ranInRom_ = machine->ranInRom_ || (m1 != 0 && address < 0x4000);
        return machine->memory[address];
    }
    static void write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* self) {
        if (address >= 0x4000) {  // the ROM stays as it is
            static_cast<Machine*>(self)->memory[address] = value;
        }
    }
    static Z80EX_BYTE portRead(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
    static void portWrite(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
    static Z80EX_BYTE intRead(Z80EX_CONTEXT*, void*) { return 0xFF; }

    Z80EX_CONTEXT* cpu_ = nullptr;
    bool loaded_ = false;
    bool ranInRom_ = false;
    std::int64_t tStates_ = 0;
    std::int64_t nextInterrupt_ = kFrameTStates;
    std::int64_t interrupts_ = 0;
};

// ---- fixtures -----------------------------------------------------------------------------------

ScreenDump randomScreen(std::mt19937& random) {
    ScreenDump screen{};
    for (std::uint8_t& byte : screen) {
        byte = static_cast<std::uint8_t>(random());
    }
    return screen;
}

// Screens whose pairs need `storeCount` stores in all (at least 2), in the bitmap only, so that
// scanning the attributes too changes nothing: each changed byte either goes 0, 1, 1, ... round
// the loop (two stores) or 0, 1, 2, 2, ... (three).
std::vector<ScreenDump> screensWithStores(std::size_t screenCount, std::int64_t storeCount) {
    std::int64_t threes = storeCount % 2;
    threes = std::max(threes, storeCount - 2 * static_cast<std::int64_t>(kBitmapBytes));
    threes += threes % 2 != storeCount % 2 ? 1 : 0;
    const std::int64_t twos = (storeCount - 3 * threes) / 2;
    std::vector<ScreenDump> screens(screenCount, ScreenDump{});
    for (std::int64_t i = 0; i < twos + threes; ++i) {
        const auto offset = static_cast<std::size_t>(i);
        for (std::size_t s = 1; s < screenCount; ++s) {
            screens[s][offset] = static_cast<std::uint8_t>(i < twos || s == 1 ? 1 : 2);
        }
    }
    return screens;
}

enum class Fixture {
    ThreeSmall,     // three screens, a few dozen bytes changed between each (attributes too)
    Single,         // one screen: its routine turns it into itself
    EveryByte,      // two screens, every byte different: routines longer than a frame
    ExactlyFitting  // pairs filling the RAM to its last byte
};

struct Sequence {
    std::vector<std::string> paths;
    std::vector<ScreenDump> screens;
};

Sequence writeSequence(const ScratchFolder& folder, const std::vector<ScreenDump>& screens) {
    Sequence sequence;
    sequence.screens = screens;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        sequence.paths.push_back(folder.file("s" + std::to_string(i) + ".scr"));
        writeScreen(sequence.paths.back(), screens[i]);
    }
    return sequence;
}

// The bytes above display memory that `screenCount` screens need with no store at all, and the
// bytes there are, as the report gives them.
std::pair<std::int64_t, std::int64_t> emptyUse(const ScratchFolder& folder, std::size_t screenCount) {
    const Sequence empty = writeSequence(folder, std::vector<ScreenDump>(screenCount, ScreenDump{}));
    std::vector<std::uint8_t> bytes;
    const SnapshotReport report = buildSnapshot(empty.paths, {}, 1, SnapshotFormat::Sna, bytes).report;
    return {report.bytesUsed, report.bytesUsed + report.bytesFree};
}

// A sequence that needs exactly `extra` bytes more than the RAM has (each store takes 3 bytes, so
// the screen count is chosen to make the rest divisible).
Sequence sequenceBeyondRam(const ScratchFolder& folder, std::int64_t extra) {
    for (std::size_t count = 3;; ++count) {
        const auto [used, available] = emptyUse(folder, count);
        const std::int64_t missing = available + extra - used;
        if (missing % 3 == 0) {
            return writeSequence(folder, screensWithStores(count, missing / 3));
        }
    }
}

Sequence makeFixture(const ScratchFolder& folder, Fixture fixture) {
    std::mt19937 random(13);
    switch (fixture) {
        case Fixture::ThreeSmall: {
            std::vector<ScreenDump> screens = {randomScreen(random)};
            for (int s = 1; s < 3; ++s) {
                ScreenDump next = screens.back();
                for (int change = 0; change < 40; ++change) {
                    next[random() % kScreenBytes] = static_cast<std::uint8_t>(random());
                }
                screens.push_back(next);
            }
            return writeSequence(folder, screens);
        }
        case Fixture::Single:
            return writeSequence(folder, {randomScreen(random)});
        case Fixture::EveryByte: {
            const ScreenDump first = randomScreen(random);
            ScreenDump second = first;
            for (std::uint8_t& byte : second) {
                byte = static_cast<std::uint8_t>(~byte);
            }
            return writeSequence(folder, {first, second});
        }
        case Fixture::ExactlyFitting:
            return sequenceBeyondRam(folder, 0);
    }
    return {};
}

// ---- small functions ----------------------------------------------------------------------------

TEST(SnapshotFormatOf, ByExtensionInEitherCase) {
    const std::vector<std::pair<std::string, std::optional<SnapshotFormat>>> rows = {
        {"/home/zx/demo.z80", SnapshotFormat::Z80},
        {"DEMO.Z80", SnapshotFormat::Z80},
        {"a.sna", SnapshotFormat::Sna},
        {"/x/b.SnA", SnapshotFormat::Sna},
        {"demo.tap", std::nullopt},
        {"z80", std::nullopt},
        {"demo.z80.bak", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, format] : rows) {
        EXPECT_EQ(snapshotFormatOf(path), format) << path;
    }
}

TEST(RoutineTStates, SetInstructionsStoresAndRet) {
    const std::vector<std::pair<std::size_t, std::int64_t>> rows = {
        {0, 1034}, {1, 1047}, {6144, 80906}, {6912, 90890}};
    for (const auto& [stores, tStates] : rows) {
        EXPECT_EQ(routineTStates(stores), tStates) << stores;
    }
}

TEST(ReportLines, ScreensBytesAndPairsMarkedWhenLongerThanAFrame) {
    struct Row {
        SnapshotReport report;
        std::vector<std::string> lines;
    };
    const std::vector<Row> rows = {
        {{3, 1234, 40000, {{1547, 14056, false}, {20993, 90890, true}, {257, 1034, false}}},
         {"3 screens, 1,234 bytes used, 40,000 bytes free", "pair 0: 1,547 bytes, 14,056 T-states",
          "pair 1: 20,993 bytes, 90,890 T-states \u2014 longer than a frame",
          "pair 2: 257 bytes, 1,034 T-states"}},
        {{1, 774, 41466, {{257, 1034, false}}},
         {"1 screen, 774 bytes used, 41,466 bytes free", "pair 0: 257 bytes, 1,034 T-states"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(reportLines(row.report), row.lines);
    }
}

// ---- the run in the emulator --------------------------------------------------------------------

struct RunCase {
    Fixture fixture;
    SnapshotFormat format;
    ScanOrder order;
    bool attributes;
    int framesPerStep;
    CodeForm form = CodeForm::Default;
};

class SnapshotRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(SnapshotRun, EveryStepShowsTheNextScreenOverTwoLoops) {
    const RunCase& run = GetParam();
    ScratchFolder folder;
    const Sequence sequence = makeFixture(folder, run.fixture);
    const std::size_t count = sequence.screens.size();
    RunSettings settings;
    settings.order = run.order;
    settings.includeAttributes = run.attributes;
    settings.form = run.form;

    std::vector<std::uint8_t> bytes;
    const SnapshotResult result =
        buildSnapshot(sequence.paths, settings, run.framesPerStep, run.format, bytes);
    ASSERT_EQ(result.outcome, SnapshotOutcome::Written);
    const SnapshotReport& report = result.report;
    EXPECT_EQ(report.screenCount, count);
    EXPECT_EQ(report.bytesUsed + report.bytesFree, 0x10000 - 0x5B00);
    if (run.form == CodeForm::Default) {
        EXPECT_EQ(report.bytesFree == 0, run.fixture == Fixture::ExactlyFitting);
    }
    ASSERT_EQ(report.pairs.size(), count);

    // The .bin files of the same run, which the routines must equal byte for byte.
    settings.codeFolder = folder.file("code");
    fs::create_directory(settings.codeFolder);
    ScreenBuffers buffers;
    ASSERT_FALSE(runGeneration(sequence.paths, settings, buffers).hasFailures());

    // libspectrum was set up by buildSnapshot.
    Machine machine(bytes, run.format);
    ASSERT_TRUE(machine.loaded());
    EXPECT_TRUE(
        std::equal(sequence.screens[0].begin(), sequence.screens[0].end(), machine.memory.begin() + 0x4000));

    const bool anyLongerThanFrame =
        std::any_of(report.pairs.begin(), report.pairs.end(),
                    [](const SnapshotPair& pair) { return pair.longerThanFrame; });
    const std::size_t compared = run.attributes ? kScreenBytes : kBitmapBytes;
    for (std::size_t k = 0; k < 2 * count; ++k) {
        const std::size_t pair = k % count;
        SCOPED_TRACE("step " + std::to_string(k));
        Machine::Step step;
        ASSERT_TRUE(machine.runStep((run.framesPerStep + 3) * kFrameTStates, step));
        EXPECT_FALSE(machine.ranInRom());
        const ScreenDump& next = sequence.screens[successorIndex(pair, count)];
        EXPECT_TRUE(std::equal(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(compared),
                               machine.memory.begin() + 0x4000));

        const std::vector<std::uint8_t> bin =
            readBytes(outputPath(settings.codeFolder + "/", pair, OutputFormat::Bin));
        EXPECT_EQ(report.pairs[pair].bytes, static_cast<std::int32_t>(bin.size()));
        EXPECT_TRUE(std::equal(bin.begin(), bin.end(), machine.memory.begin() + step.routine));
        EXPECT_EQ(report.pairs[pair].tStates, step.routineTStates);
        EXPECT_EQ(report.pairs[pair].longerThanFrame, step.routineTStates > kFrameTStates);
        if (run.fixture == Fixture::ThreeSmall || run.fixture == Fixture::Single) {
            EXPECT_FALSE(report.pairs[pair].longerThanFrame);
        } else if (run.fixture == Fixture::EveryByte && run.form == CodeForm::Default) {
            EXPECT_TRUE(report.pairs[pair].longerThanFrame);
        }
        if (!anyLongerThanFrame) {
            // Short routines keep the pace: step k ends in the frame of its (k + 1)-th wait.
            EXPECT_EQ(step.interrupts, run.framesPerStep * static_cast<std::int64_t>(k + 1));
        }
    }
}

std::vector<RunCase> runCases() {
    std::vector<RunCase> cases;
    for (Fixture fixture :
         {Fixture::ThreeSmall, Fixture::Single, Fixture::EveryByte, Fixture::ExactlyFitting}) {
        for (SnapshotFormat format : {SnapshotFormat::Z80, SnapshotFormat::Sna}) {
            for (ScanOrder order : {ScanOrder::Linear, ScanOrder::DisplayLines}) {
                for (bool attributes : {false, true}) {
                    if (fixture == Fixture::EveryByte && attributes) {
                        continue;  // both ways round at full size are more than the RAM holds
                    }
                    for (int frames : {1, 3}) {
                        cases.push_back({fixture, format, order, attributes, frames});
                    }
                }
            }
        }
    }
    // The fast form, whose routines change B, C, D, E, H and L as well, with a few settings.
    cases.push_back({Fixture::ThreeSmall, SnapshotFormat::Z80, ScanOrder::Linear, true, 1, CodeForm::Fast});
    cases.push_back(
        {Fixture::ThreeSmall, SnapshotFormat::Sna, ScanOrder::DisplayLines, false, 3, CodeForm::Fast});
    cases.push_back({Fixture::Single, SnapshotFormat::Sna, ScanOrder::Linear, true, 1, CodeForm::Fast});
    cases.push_back({Fixture::EveryByte, SnapshotFormat::Z80, ScanOrder::Linear, false, 1, CodeForm::Fast});
    cases.push_back(
        {Fixture::ExactlyFitting, SnapshotFormat::Sna, ScanOrder::DisplayLines, true, 3, CodeForm::Fast});
    return cases;
}

std::string runCaseName(const ::testing::TestParamInfo<RunCase>& info) {
    static const char* const kFixtures[] = {"ThreeSmall", "Single", "EveryByte", "ExactlyFitting"};
    const RunCase& c = info.param;
    return std::string(kFixtures[static_cast<int>(c.fixture)]) +
           (c.format == SnapshotFormat::Z80 ? "_z80" : "_sna") +
           (c.order == ScanOrder::Linear ? "_way1" : "_way2") + (c.attributes ? "_attributes" : "_bitmap") +
           "_speed" + std::to_string(c.framesPerStep) + (c.form == CodeForm::Fast ? "_fast" : "");
}

INSTANTIATE_TEST_SUITE_P(AllSettings, SnapshotRun, ::testing::ValuesIn(runCases()), runCaseName);

// ---- refusals and file writes -------------------------------------------------------------------

TEST(WriteSnapshot, WritesTheBytesBuildSnapshotGivesInTheFormatOfTheName) {
    // Rows: the name, the format, and a check of the header: a version 3 .z80 file of a 48K machine
    // (start address 0 in the first header, 54 more header bytes, hardware 0), or a 48K .sna file.
    struct Row {
        const char* name;
        SnapshotFormat format;
        std::function<bool(const std::vector<std::uint8_t>&)> headerFits;
    };
    const std::vector<Row> rows = {
        {"demo.Z80", SnapshotFormat::Z80,
         [](const std::vector<std::uint8_t>& b) {
             return b.size() > 86 && b[6] == 0 && b[7] == 0 && b[30] == 54 && b[31] == 0 && b[34] == 0;
         }},
        {"demo.sna", SnapshotFormat::Sna,
         [](const std::vector<std::uint8_t>& b) {
             return b.size() == 27 + 49152;
         }},
    };
    ScratchFolder folder;
    const Sequence sequence = makeFixture(folder, Fixture::ThreeSmall);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = folder.file(row.name);
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(buildSnapshot(sequence.paths, {}, 2, row.format, bytes).outcome, SnapshotOutcome::Written);
        EXPECT_TRUE(row.headerFits(bytes));
        EXPECT_EQ(writeSnapshot(sequence.paths, {}, 2, path).outcome, SnapshotOutcome::Written);
        EXPECT_EQ(readBytes(path), bytes);
    }
}

TEST(WriteSnapshot, OneByteTooLargeIsRefusedWithTheCounts) {
    ScratchFolder folder;
    const Sequence sequence = sequenceBeyondRam(folder, 1);
    const std::int64_t available = 0x10000 - 0x5B00;
    for (SnapshotFormat format : {SnapshotFormat::Z80, SnapshotFormat::Sna}) {
        std::vector<std::uint8_t> bytes;
        const SnapshotResult built = buildSnapshot(sequence.paths, {}, 1, format, bytes);
        EXPECT_EQ(built.outcome, SnapshotOutcome::TooLarge);
        EXPECT_EQ(built.bytesNeeded, available + 1);
        EXPECT_EQ(built.bytesAvailable, available);
        EXPECT_TRUE(bytes.empty());
    }
    const std::string path = folder.file("demo.z80");
    EXPECT_EQ(writeSnapshot(sequence.paths, {}, 1, path).outcome, SnapshotOutcome::TooLarge);
    EXPECT_FALSE(fs::exists(path));
}

TEST(WriteSnapshot, RefusalsWriteNothingAndKeepAnOlderFile) {
    // Rows: the sequence (a name of "missing" is a screen that does not exist), the snapshot's
    // name, whether the writes fail part-way, the outcome and the unreadable screens.
    struct Row {
        std::vector<std::string> screens;
        std::string snapshot;
        bool writesFail;
        SnapshotOutcome outcome;
        std::vector<std::string> unreadable;
    };
    const std::vector<Row> rows = {
        {{"a", "missing", "b"}, "demo.z80", false, SnapshotOutcome::UnreadableScreens, {"missing"}},
        {{"a", "b"}, "demo.tap", false, SnapshotOutcome::UnknownFormat, {}},
        {{"a", "b"}, "demo.sna", true, SnapshotOutcome::UnwritableFile, {}},
    };
    const std::string older = "older content";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.snapshot);
        ScratchFolder folder;
        std::mt19937 random(7);
        std::vector<std::string> paths;
        std::vector<std::string> unreadable;
        for (const std::string& name : row.screens) {
            paths.push_back(folder.file(name + ".scr"));
            if (name != "missing") {
                writeScreen(paths.back(), randomScreen(random));
            }
        }
        for (const std::string& name : row.unreadable) {
            unreadable.push_back(folder.file(name + ".scr"));
        }
        const fs::path snapshot = folder.path / row.snapshot;
        kit_test::writeBytes(snapshot, older);
        const std::set<std::string> namesBefore = kit_test::folderNames(folder.path);
        SnapshotResult result;
        {
            std::optional<kit_test::FileSizeLimit> limit;
            if (row.writesFail) {
                limit.emplace(older.size() + 100);
            }
            result = writeSnapshot(paths, {}, 1, snapshot.string());
        }
        EXPECT_EQ(result.outcome, row.outcome);
        EXPECT_EQ(result.unreadableScreens, unreadable);
        EXPECT_EQ(kit_test::readBytes(snapshot), older);
        EXPECT_EQ(kit_test::folderNames(folder.path), namesBefore);
    }
}

TEST(WriteSnapshot, ANameThatIsAListedScreenIsRefused) {
    // A screen listed under a snapshot's name, and a link of a snapshot's name to a listed screen:
    // the screen would be replaced, so nothing is written and every screen keeps its bytes.
    ScratchFolder folder;
    std::mt19937 random(11);
    const std::vector<std::string> paths = {folder.file("a.scr"), folder.file("b.sna")};
    std::vector<ScreenDump> screens;
    for (const std::string& path : paths) {
        screens.push_back(randomScreen(random));
        writeScreen(path, screens.back());
    }
    const fs::path link = folder.path / "shot.z80";
    fs::create_symlink(paths[0], link);
    for (const std::string& snapshot : {paths[1], link.string()}) {
        SCOPED_TRACE(snapshot);
        EXPECT_EQ(writeSnapshot(paths, {}, 1, snapshot).outcome, SnapshotOutcome::NamesAScreen);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::vector<std::uint8_t> bytes = readBytes(paths[i]);
            EXPECT_TRUE(std::equal(screens[i].begin(), screens[i].end(), bytes.begin(), bytes.end()));
        }
    }
}

}  // namespace
}  // namespace palomir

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
#include "tape_model.h"
#include "test_files.h"

#include <z80ex/z80ex.h>

namespace palomir {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::ScratchFolder;
using testing::writeScreen;

// ---- the machine -------------------------------------------------------------------------------

// A 48K or 128K machine as the tests see it: its RAM banks loaded from the snapshot that libspectrum
// reads back, no ROM, port 0x7FFD paging a bank in at 0xC000 on the 128K machine, a frame interrupt
// every frame with 0xFF on the bus, and the player's steps watched through its CALL: a step ends
// when the routine returns to the instruction after the CALL. Every write outside the screen, the
// player's code and the stack below its start is counted.
class Emulator {
public:
    Emulator(const std::vector<std::uint8_t>& bytes, SnapshotFormat format) {
        libspectrum_snap* snap = libspectrum_snap_alloc();
        const libspectrum_id_t type =
            format == SnapshotFormat::Z80 ? LIBSPECTRUM_ID_SNAPSHOT_Z80 : LIBSPECTRUM_ID_SNAPSHOT_SNA;
        loaded_ =
            libspectrum_snap_read(snap, bytes.data(), bytes.size(), type, nullptr) == LIBSPECTRUM_ERROR_NONE;
        if (loaded_) {
            const libspectrum_machine model = libspectrum_snap_machine(snap);
            // A 128K .sna does not say which machine it is for: libspectrum reads it as a Pentagon's.
            paged_ = model == LIBSPECTRUM_MACHINE_128 || model == LIBSPECTRUM_MACHINE_PENT;
            loaded_ = model == LIBSPECTRUM_MACHINE_48 || paged_;
            for (int page = 0; page < 8 && loaded_; ++page) {
                const libspectrum_byte* data = libspectrum_snap_pages(snap, page);
                if (data != nullptr) {
                    std::copy(data, data + 0x4000, banks_.begin() + page * 0x4000);
                } else if (paged_ || page == 5 || page == 2 || page == 0) {
                    loaded_ = false;
                }
            }
            if (paged_) {
                pagedBank_ = libspectrum_snap_out_128_memoryport(snap) & 7;
            }
        }
        frameTStates_ = paged_ ? kFrameTStates128 : kFrameTStates48;
        nextInterrupt_ = frameTStates_;
        cpu_ = z80ex_create(&Emulator::read, this, &Emulator::write, this, &Emulator::portRead, this,
                            &Emulator::portWrite, this, &Emulator::intRead, this);
        if (loaded_) {
            start_ = libspectrum_snap_pc(snap);
            stackTop_ = libspectrum_snap_sp(snap);
            z80ex_set_reg(cpu_, regPC, start_);
            z80ex_set_reg(cpu_, regSP, stackTop_);
            z80ex_set_reg(cpu_, regI, libspectrum_snap_i(snap));
            z80ex_set_reg(cpu_, regIM, libspectrum_snap_im(snap));
            z80ex_set_reg(cpu_, regIFF1, libspectrum_snap_iff1(snap));
            z80ex_set_reg(cpu_, regIFF2, libspectrum_snap_iff2(snap));
        }
        libspectrum_snap_free(snap);
    }
    // A machine whose RAM banks are given (as a tape's loader left them), started at the player (its
    // first instructions DI and LD SP,nn) with interrupts off.
    Emulator(const std::array<std::array<std::uint8_t, 0x4000>, 8>& banks, bool paged, std::uint16_t start)
        : paged_(paged), loaded_(true), start_(start) {
        for (std::size_t b = 0; b < banks.size(); ++b) {
            std::copy(banks[b].begin(), banks[b].end(),
                      banks_.begin() + static_cast<std::ptrdiff_t>(b * 0x4000));
        }
        stackTop_ = static_cast<std::uint16_t>(peek(start + 2u) | peek(start + 3u) << 8);
        frameTStates_ = paged_ ? kFrameTStates128 : kFrameTStates48;
        nextInterrupt_ = frameTStates_;
        cpu_ = z80ex_create(&Emulator::read, this, &Emulator::write, this, &Emulator::portRead, this,
                            &Emulator::portWrite, this, &Emulator::intRead, this);
        z80ex_set_reg(cpu_, regPC, start_);
        z80ex_set_reg(cpu_, regSP, 0x5FF0);
    }
    ~Emulator() { z80ex_destroy(cpu_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] bool paged() const { return paged_; }
    [[nodiscard]] std::int64_t frameTStates() const { return frameTStates_; }
    // Whether an instruction was fetched from the ROM area, which holds no ROM here.
    [[nodiscard]] bool ranInRom() const { return ranInRom_; }
    // Writes outside the screen, the player's 64 bytes and the 32 bytes of stack below its start.
    [[nodiscard]] std::int64_t strayWrites() const { return strayWrites_; }

    // Bytes from an address on, as the processor sees them with `bank` paged in at 0xC000.
    [[nodiscard]] std::vector<std::uint8_t> bytesAt(std::uint16_t address, std::size_t count,
                                                    std::uint8_t bank) const {
        std::vector<std::uint8_t> out(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto at = static_cast<std::uint16_t>(address + i);
            out[i] = at < 0x4000 ? 0 : banks_[bankOffset(at, bank)];
        }
        return out;
    }
    [[nodiscard]] std::vector<std::uint8_t> screen(std::size_t count) const {
        return bytesAt(0x4000, count, pagedBank_);
    }

    struct Step {
        std::uint16_t routine = 0;        // the address the player called
        std::uint8_t bank = 0;            // the bank paged in at 0xC000 when it called it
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
            const bool atCall = !inRoutine && z80ex_last_op_type(cpu_) == 0 && peek(pc) == 0xCD;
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
                step.routine = static_cast<std::uint16_t>(peek(pc + 1) | peek(pc + 2) << 8);
                step.bank = pagedBank_;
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

private:
    [[nodiscard]] std::uint8_t peek(unsigned address) const {
        const auto at = static_cast<std::uint16_t>(address);
        return at < 0x4000 ? 0 : banks_[bankOffset(at, pagedBank_)];
    }

    // The ULA holds the interrupt line for 32 T-states from the start of each frame.
    void interruptIfDue() {
        if (tStates_ < nextInterrupt_) {
            return;
        }
        if (z80ex_int_possible(cpu_) != 0) {
            tStates_ += z80ex_int(cpu_);
            ++interrupts_;
            nextInterrupt_ += frameTStates_;
        } else if (tStates_ >= nextInterrupt_ + 32) {
            nextInterrupt_ += frameTStates_;
        }
    }

    static Z80EX_BYTE read(Z80EX_CONTEXT*, Z80EX_WORD address, int m1, void* self) {
        auto* machine = static_cast<Emulator*>(self);
        machine->ranInRom_ = machine->ranInRom_ || (m1 != 0 && address < 0x4000);
        return machine->peek(address);
    }
    static void write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* self) {
        auto* machine = static_cast<Emulator*>(self);
        if (address < 0x4000) {  // the ROM stays as it is
            ++machine->strayWrites_;
            return;
        }
        const bool screen = address < 0x5B00;
        const bool player = address >= machine->start_ && address < machine->start_ + 64;
        const bool stack = address < machine->stackTop_ && address + 32 >= machine->stackTop_;
        machine->strayWrites_ += screen || player || stack ? 0 : 1;
        machine->banks_[bankOffset(address, machine->pagedBank_)] = value;
    }
    static Z80EX_BYTE portRead(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
    static void portWrite(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* self) {
        auto* machine = static_cast<Emulator*>(self);
        if (machine->paged_ && (port & 0x8002) == 0) {  // 0x7FFD, decoded as the 128K decodes it
            machine->pagedBank_ = value & 7;
        }
    }
    static Z80EX_BYTE intRead(Z80EX_CONTEXT*, void*) { return 0xFF; }

    Z80EX_CONTEXT* cpu_ = nullptr;
    std::vector<std::uint8_t> banks_ = std::vector<std::uint8_t>(8 * 0x4000);
    std::uint8_t pagedBank_ = 0;
    bool paged_ = false;
    bool loaded_ = false;
    bool ranInRom_ = false;
    std::uint16_t start_ = 0;
    std::uint16_t stackTop_ = 0;
    std::int64_t strayWrites_ = 0;
    std::int64_t frameTStates_ = kFrameTStates48;
    std::int64_t tStates_ = 0;
    std::int64_t nextInterrupt_ = kFrameTStates48;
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
    ThreeSmall,      // three screens, a few dozen bytes changed between each (attributes too)
    Single,          // one screen: its routine turns it into itself
    EveryByte,       // two screens, every byte different: routines longer than a frame
    ExactlyFitting,  // pairs filling the 48K RAM to its last byte
    Beyond48K        // six screens whose routines need more than the 48K RAM: spread over 128K banks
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
        case Fixture::Beyond48K: {
            std::vector<ScreenDump> screens = {randomScreen(random)};
            for (int s = 1; s < 6; ++s) {
                ScreenDump next = screens.back();
                for (std::size_t p = 0; p < kScreenBytes; p += 1 + random() % 5) {
                    next[p] = static_cast<std::uint8_t>(next[p] + 1 + random() % 255);
                }
                screens.push_back(next);
            }
            return writeSequence(folder, screens);
        }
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
        {"demo.tap", SnapshotFormat::Tap},
        {"DEMO.TZX", std::nullopt},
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
    const auto report = [](std::size_t screens, std::int64_t used, std::int64_t free,
                           std::vector<SnapshotPair> pairs) {
        SnapshotReport r;
        r.screenCount = screens;
        r.bytesUsed = used;
        r.bytesFree = free;
        r.pairs = std::move(pairs);
        return r;
    };
    std::vector<Row> rows = {
        {report(3, 1234, 40000, {{1547, 14056, false}, {20993, 90890, true}, {257, 1034, false}}),
         {"3 screens, 1,234 bytes used, 40,000 bytes free", "pair 0: 1,547 bytes, 14,056 T-states",
          "pair 1: 20,993 bytes, 90,890 T-states \u2014 longer than a frame",
          "pair 2: 257 bytes, 1,034 T-states"}},
        {report(1, 774, 41466, {{257, 1034, false}}),
         {"1 screen, 774 bytes used, 41,466 bytes free", "pair 0: 257 bytes, 1,034 T-states"}},
    };
    rows[0].report.contendedBytes = 1804;
    rows[0].lines.insert(rows[0].lines.begin() + 1, "48K, 1,804 bytes of code in contended memory");
    rows[1].lines.insert(rows[1].lines.begin() + 1, "48K, 0 bytes of code in contended memory");
    // 128K: the banks that hold code, in the order they are filled.
    Row paged{report(2, 30000, 92112, {{20993, 90890, true}, {8000, 40000, false}}), {}};
    paged.report.machine = Machine::K128;
    paged.report.contendedBytes = 5184;
    paged.report.banks = {{2, 15805, 0}, {0, 8000, 8384}, {4, 0, 16384}, {5, 5188, 4276}};
    paged.lines = {"2 screens, 30,000 bytes used, 92,112 bytes free",
                   "128K, 5,184 bytes of code in contended memory",
                   "bank 2: 15,805 bytes of code, 0 bytes free",
                   "bank 0: 8,000 bytes of code, 8,384 bytes free",
                   "bank 5: 5,188 bytes of code, 4,276 bytes free",
                   "pair 0: 20,993 bytes, 90,890 T-states \u2014 longer than a frame",
                   "pair 1: 8,000 bytes, 40,000 T-states"};
    rows.push_back(paged);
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
    std::optional<Machine> machine = std::nullopt;  // none: whichever fits, 48K first
};

class SnapshotRun : public ::testing::TestWithParam<RunCase> {};

// Plays two loops of the sequence: after every step the screen (its first `compared` bytes) is the next
// one, nothing is written but the screen, the player and its stack, the routine called is the pair's
// .bin file in codeFolder and takes the T-states the report gives, and short routines keep the pace.
void playTwoLoops(Emulator& machine, const Sequence& sequence, const SnapshotReport& report,
                  const std::string& codeFolder, std::size_t compared, int framesPerStep) {
    const std::size_t count = sequence.screens.size();
    const bool anyLongerThanFrame =
        std::any_of(report.pairs.begin(), report.pairs.end(),
                    [](const SnapshotPair& pair) { return pair.longerThanFrame; });
    for (std::size_t k = 0; k < 2 * count; ++k) {
        const std::size_t pair = k % count;
        SCOPED_TRACE("step " + std::to_string(k));
        Emulator::Step step;
        ASSERT_TRUE(machine.runStep((framesPerStep + 3) * machine.frameTStates(), step));
        EXPECT_FALSE(machine.ranInRom());
        EXPECT_EQ(machine.strayWrites(), 0);
        const ScreenDump& next = sequence.screens[successorIndex(pair, count)];
        const std::vector<std::uint8_t> shown = machine.screen(compared);
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), next.begin()));

        const std::vector<std::uint8_t> bin =
            readBytes(outputPath(codeFolder + "/", pair, OutputFormat::Bin));
        EXPECT_EQ(report.pairs[pair].bytes, static_cast<std::int32_t>(bin.size()));
        EXPECT_EQ(machine.bytesAt(step.routine, bin.size(), step.bank), bin);
        EXPECT_EQ(report.pairs[pair].tStates, step.routineTStates);
        EXPECT_EQ(report.pairs[pair].longerThanFrame, step.routineTStates > machine.frameTStates());
        if (!anyLongerThanFrame) {
            // Short routines keep the pace: step k ends in the frame of its (k + 1)-th wait.
            EXPECT_EQ(step.interrupts, framesPerStep * static_cast<std::int64_t>(k + 1));
        }
    }
}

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
        buildSnapshot(sequence.paths, settings, run.framesPerStep, run.format, bytes, run.machine);
    ASSERT_EQ(result.outcome, SnapshotOutcome::Written);
    const SnapshotReport& report = result.report;
    EXPECT_EQ(report.screenCount, count);
    // Left to choose, it takes the 48K machine whenever the routines fit there.
    std::vector<std::uint8_t> bytes48K;
    const bool fits48K =
        buildSnapshot(sequence.paths, settings, run.framesPerStep, run.format, bytes48K, Machine::K48)
            .outcome == SnapshotOutcome::Written;
    EXPECT_EQ(fits48K, run.fixture != Fixture::Beyond48K);
    const Machine expectedMachine = run.machine.value_or(fits48K ? Machine::K48 : Machine::K128);
    EXPECT_EQ(report.machine, expectedMachine);
    // 48K: the RAM above display memory; 128K: that up to the fixed part in bank 2, and six paged banks.
    EXPECT_EQ(report.bytesUsed + report.bytesFree,
              expectedMachine == Machine::K48 ? 0x10000 - 0x5B00 : 0xC000 - 0x5B00 + 6 * 0x4000);
    if (run.form == CodeForm::Default && !run.machine) {
        EXPECT_EQ(report.bytesFree == 0, run.fixture == Fixture::ExactlyFitting);
    }
    ASSERT_EQ(report.pairs.size(), count);

    // The .bin files of the same run, which the routines must equal byte for byte.
    settings.codeFolder = folder.file("code");
    fs::create_directory(settings.codeFolder);
    ScreenBuffers buffers;
    ASSERT_FALSE(runGeneration(sequence.paths, settings, buffers).hasFailures());

    // libspectrum was set up by buildSnapshot.
    Emulator machine(bytes, run.format);
    ASSERT_TRUE(machine.loaded());
    EXPECT_EQ(machine.paged(), expectedMachine == Machine::K128);
    const std::vector<std::uint8_t> firstScreen = machine.screen(kScreenBytes);
    EXPECT_TRUE(std::equal(sequence.screens[0].begin(), sequence.screens[0].end(), firstScreen.begin()));

    playTwoLoops(machine, sequence, report, settings.codeFolder, run.attributes ? kScreenBytes : kBitmapBytes,
                 run.framesPerStep);
    for (const SnapshotPair& pair : report.pairs) {
        if (run.fixture == Fixture::ThreeSmall || run.fixture == Fixture::Single) {
            EXPECT_FALSE(pair.longerThanFrame);
        } else if (run.fixture == Fixture::EveryByte && run.form == CodeForm::Default) {
            EXPECT_TRUE(pair.longerThanFrame);
        }
    }
}

// A tape, loaded by its BASIC loader (on a model of the ROM's LOADs) and started, plays as a snapshot
// does, on the 48K machine and on the 128K one.
TEST(WriteTape, PlaysAfterItsLoaderHasRun) {
    struct Row {
        Fixture fixture;
        CodeForm form;
        std::optional<Machine> machine;
        Machine expected;
    };
    const std::vector<Row> rows = {
        {Fixture::ThreeSmall, CodeForm::Default, std::nullopt, Machine::K48},
        {Fixture::Beyond48K, CodeForm::Default, std::nullopt, Machine::K128},
        {Fixture::ThreeSmall, CodeForm::Fast, Machine::K128, Machine::K128},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.fixture));
        ScratchFolder folder;
        const Sequence sequence = makeFixture(folder, row.fixture);
        RunSettings settings;
        settings.includeAttributes = true;
        settings.form = row.form;
        std::vector<std::uint8_t> bytes;
        const SnapshotResult result =
            buildSnapshot(sequence.paths, settings, 2, SnapshotFormat::Tap, bytes, row.machine, "demo");
        ASSERT_EQ(result.outcome, SnapshotOutcome::Written);
        EXPECT_EQ(result.report.machine, row.expected);
        // The layout starts above the loader: the bytes there are one tape's worth fewer.
        EXPECT_EQ(result.report.bytesUsed + result.report.bytesFree,
                  (row.expected == Machine::K48 ? 0x10000 : 0xC000 + 6 * 0x4000) - kTapeFloor);

        const std::vector<testing::TapeFile> files = testing::tapeFiles(bytes);
        ASSERT_FALSE(files.empty());
        EXPECT_EQ(files[0].name, "demo      ");
        const testing::Machine128 loaded = testing::runLoader(files);
        EXPECT_EQ(loaded.clear, kTapeFloor - 1);
        ASSERT_TRUE(loaded.usr.has_value());

        settings.codeFolder = folder.file("code");
        fs::create_directory(settings.codeFolder);
        ScreenBuffers buffers;
        ASSERT_FALSE(runGeneration(sequence.paths, settings, buffers).hasFailures());
        Emulator machine(loaded.banks, row.expected == Machine::K128, *loaded.usr);
        playTwoLoops(machine, sequence, result.report, settings.codeFolder, kScreenBytes, 2);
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
    // The 128K machine: when asked for, and when the routines need more than the 48K RAM (a routine
    // longer than a bank among them); both forms.
    for (SnapshotFormat format : {SnapshotFormat::Z80, SnapshotFormat::Sna}) {
        cases.push_back(
            {Fixture::ThreeSmall, format, ScanOrder::Linear, true, 2, CodeForm::Default, Machine::K128});
        cases.push_back({Fixture::Beyond48K, format, ScanOrder::DisplayLines, true, 1});
    }
    cases.push_back(
        {Fixture::Beyond48K, SnapshotFormat::Z80, ScanOrder::Linear, true, 1, CodeForm::Fast, Machine::K128});
    cases.push_back(
        {Fixture::Single, SnapshotFormat::Z80, ScanOrder::Linear, true, 1, CodeForm::Fast, Machine::K128});
    cases.push_back({Fixture::EveryByte, SnapshotFormat::Z80, ScanOrder::Linear, true, 1, CodeForm::Fast});
    return cases;
}

std::string runCaseName(const ::testing::TestParamInfo<RunCase>& info) {
    static const char* const kFixtures[] = {"ThreeSmall", "Single", "EveryByte", "ExactlyFitting",
                                            "Beyond48K"};
    const RunCase& c = info.param;
    return std::string(kFixtures[static_cast<int>(c.fixture)]) +
           (c.format == SnapshotFormat::Z80 ? "_z80" : "_sna") +
           (c.order == ScanOrder::Linear ? "_way1" : "_way2") + (c.attributes ? "_attributes" : "_bitmap") +
           "_speed" + std::to_string(c.framesPerStep) + (c.form == CodeForm::Fast ? "_fast" : "") +
           (c.machine == Machine::K128 ? "_128K" : "");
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

TEST(WriteSnapshot, OneByteTooLargeFor48KIsRefusedWithTheCounts) {
    ScratchFolder folder;
    const Sequence sequence = sequenceBeyondRam(folder, 1);
    const std::int64_t available = 0x10000 - 0x5B00;
    for (SnapshotFormat format : {SnapshotFormat::Z80, SnapshotFormat::Sna}) {
        std::vector<std::uint8_t> bytes;
        const SnapshotResult built = buildSnapshot(sequence.paths, {}, 1, format, bytes, Machine::K48);
        EXPECT_EQ(built.outcome, SnapshotOutcome::TooLarge);
        EXPECT_EQ(built.bytesNeeded, available + 1);
        EXPECT_EQ(built.bytesAvailable, available);
        EXPECT_TRUE(bytes.empty());
    }
    const std::string path = folder.file("demo.z80");
    EXPECT_EQ(writeSnapshot(sequence.paths, {}, 1, path, Machine::K48).outcome, SnapshotOutcome::TooLarge);
    EXPECT_FALSE(fs::exists(path));
}

TEST(WriteSnapshot, TooLargeFor128KIsRefusedWithTheCounts) {
    // Two routines longer than a bank (every byte changed, both ways round, the default form): only the
    // RAM below the fixed part in bank 2 takes such a routine, and it takes one.
    ScratchFolder folder;
    const Sequence sequence = makeFixture(folder, Fixture::EveryByte);
    RunSettings settings;
    settings.includeAttributes = true;
    std::vector<std::uint8_t> bytes;
    const SnapshotResult built = buildSnapshot(sequence.paths, settings, 1, SnapshotFormat::Z80, bytes);
    EXPECT_EQ(built.outcome, SnapshotOutcome::TooLarge);
    EXPECT_EQ(built.bytesAvailable, 0xC000 - 0x5B00 + 6 * 0x4000);
    EXPECT_EQ(built.bytesNeeded, 3 * 2 + 2 * 20993 + (0xC000 - 0xBDBD));
    EXPECT_TRUE(bytes.empty());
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
        {{"a", "b"}, "demo.tzx", false, SnapshotOutcome::UnknownFormat, {}},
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

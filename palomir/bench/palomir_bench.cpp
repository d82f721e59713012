// What a user of palomir waits for: a screen pair scanned and turned into code, a run on disk.
// memcmp of the same two screens is the baseline.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "code_emitters.h"
#include "difference_scan.h"
#include "fast_routine.h"

namespace {

using namespace palomir;
namespace fs = std::filesystem;

// Two screens that differ in `changed` bytes at random places (attributes included).
struct ScreenPair {
    ScreenDump before{};
    ScreenDump after{};
};

// Deterministic for a given seed, since one engine fills `before`, shuffles the offsets and picks
// the new values. Every benchmark here passes seed 1, so they all measure the same pair for the
// same count. `changed` must not exceed kScreenBytes, the number of offsets there are to take.
ScreenPair makePair(std::size_t changed, unsigned seed) {
    std::mt19937 random(seed);
    ScreenPair pair;
    for (auto& byte : pair.before) {
        byte = static_cast<std::uint8_t>(random());
    }
    pair.after = pair.before;
    // A shuffled permutation of every offset: its first `changed` entries are distinct positions,
    // so exactly that many bytes differ.
    std::vector<std::size_t> offsets(kScreenBytes);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        offsets[i] = i;
    }
    std::shuffle(offsets.begin(), offsets.end(), random);
    for (std::size_t i = 0; i < changed; ++i) {
        // Adding 1..255 modulo 256 never gives the old value back: for a byte of 200 and random()
        // % 255 == 60, the sum 261 is stored as 5.
        pair.after[offsets[i]] = static_cast<std::uint8_t>(pair.before[offsets[i]] + 1 + random() % 255);
    }
    return pair;
}

void BM_MemcmpBaseline(benchmark::State& state) {
    const ScreenPair pair = makePair(static_cast<std::size_t>(state.range(0)), 1);
    for (auto _ : state) {
        // DoNotOptimize on the input and the result, with ClobberMemory after, keeps the
        // comparison of unchanging data from being hoisted or dropped.
        benchmark::DoNotOptimize(pair.before.data());
        benchmark::DoNotOptimize(std::memcmp(pair.before.data(), pair.after.data(), kScreenBytes));
        benchmark::ClobberMemory();
    }
    // A whole screen counts per iteration even when memcmp stops early, so bytes per second line
    // up with the scanning benchmarks.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kScreenBytes));
}
// With 1000 changed bytes memcmp stops at the first difference; with identical screens
// (argument 0) it compares all 6912 bytes, the fair lower bound for a full scan.
BENCHMARK(BM_MemcmpBaseline)->Arg(0)->Arg(1000);

void BM_ScanOnly(benchmark::State& state) {
    const ScreenPair pair = makePair(static_cast<std::size_t>(state.range(0)), 1);
    // The second argument picks the order: 0 is Linear, anything else DisplayLines.
    const auto order = state.range(1) == 0 ? ScanOrder::Linear : ScanOrder::DisplayLines;
    std::vector<Store> stores;
    for (auto _ : state) {
        scanDifferences(pair.before, pair.after, order, true, stores);
        benchmark::DoNotOptimize(stores.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kScreenBytes));
}
BENCHMARK(BM_ScanOnly)->Args({1000, 0})->Args({1000, 1});

// One pair as the run does it, into memory: scan, then the routine as machine code.
void BM_PairScanAndEmitBin(benchmark::State& state) {
    const ScreenPair pair = makePair(static_cast<std::size_t>(state.range(0)), 1);
    const auto order = state.range(1) == 0 ? ScanOrder::Linear : ScanOrder::DisplayLines;
    std::vector<Store> stores;
    std::vector<std::uint8_t> code;
    for (auto _ : state) {
        scanDifferences(pair.before, pair.after, order, true, stores);
        emitBin(stores, code);
        benchmark::DoNotOptimize(code.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kScreenBytes));
    // kIsRate divides the iteration count by elapsed time, and each iteration handles one pair.
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PairScanAndEmitBin)->Args({0, 0})->Args({1000, 0})->Args({1000, 1})->Args({6912, 1});

// The same in the fast form, next to BM_PairScanAndEmitBin/6912/1 (every byte changed, random values).
void BM_PairScanAndPlanFast(benchmark::State& state) {
    const ScreenPair pair = makePair(static_cast<std::size_t>(state.range(0)), 1);
    std::vector<Store> stores;
    std::vector<std::uint8_t> code;
    // One FastRoutine serves every iteration; plan must run on the fresh stores before emitBin,
    // which is given only the output buffer.
    FastRoutine routine;
    for (auto _ : state) {
        scanDifferences(pair.before, pair.after, ScanOrder::DisplayLines, true, stores);
        routine.plan(stores);
        routine.emitBin(code);
        benchmark::DoNotOptimize(code.data());
    }
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PairScanAndPlanFast)->Arg(1000)->Arg(6912)->Unit(benchmark::kMillisecond);

void BM_PairScanAndEmitInc(benchmark::State& state) {
    const ScreenPair pair = makePair(static_cast<std::size_t>(state.range(0)), 1);
    std::vector<Store> stores;
    std::string text;
    for (auto _ : state) {
        scanDifferences(pair.before, pair.after, ScanOrder::Linear, true, stores);
        emitInc(stores, text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kScreenBytes));
}
BENCHMARK(BM_PairScanAndEmitInc)->Arg(1000);

// A run over 1,000 screen files in a temporary folder, each differing from the one
// before in 1,000 bytes; the code files go next to them.
class DiskRun {
public:
    // The random number in the folder name keeps separate runs apart. The files are written here,
    // before any timing, starting from the random `before` screen of seed 7.
    explicit DiskRun(std::size_t count) {
        std::random_device seed;
        folder = fs::temp_directory_path() / "palomir-bench";
        folder += std::to_string(seed());
        fs::create_directories(folder);
        ScreenDump screen = makePair(0, 7).before;
        for (std::size_t i = 0; i < count; ++i) {
            // Each step's pair only chooses 1,000 distinct positions: those where its two screens
            // differ.
            ScreenPair step = makePair(1000, static_cast<unsigned>(i));
            for (std::size_t p = 0; p < kScreenBytes; ++p) {
                if (step.before[p] != step.after[p]) {
                    // Adding 1 + (value % 255) moves the byte by 1..255, so it always differs from
                    // the previous file: a byte of 250 with a value of 10 becomes 261 mod 256 = 5.
                    screen[p] = static_cast<std::uint8_t>(screen[p] + 1 + step.after[p] % 255);
                }
            }
            std::string name = std::to_string(i);
            name += ".scr";
            const std::string path = (folder / name).string();
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(screen.data()), kScreenBytes);
            paths.push_back(path);
        }
    }
    ~DiskRun() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    DiskRun(const DiskRun&) = delete;
    DiskRun& operator=(const DiskRun&) = delete;

    fs::path folder;
    std::vector<std::string> paths;
};

void BM_RunThousandFilesOnDisk(benchmark::State& state) {
    DiskRun disk(1000);
    RunSettings settings;
    // Argument 2 also sets the format to Inc, since it is not 0, and turns estimateOnly on.
    settings.format = state.range(0) == 0 ? OutputFormat::Bin : OutputFormat::Inc;
    settings.estimateOnly = state.range(0) == 2;
    settings.includeAttributes = true;
    ScreenBuffers buffers;
    for (auto _ : state) {
        const RunResult result = runGeneration(disk.paths, settings, buffers);
        if (result.hasFailures()) {
            state.SkipWithError("run failed");
            break;
        }
        benchmark::DoNotOptimize(result.estimateLines.data());
    }
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * 1000), benchmark::Counter::kIsRate);
}
// Argument: 0 Bin, 1 Inc, 2 estimate only.
BENCHMARK(BM_RunThousandFilesOnDisk)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// Synthetic animations of 50 frames: a 16x16 sprite moving one pixel a frame over a patterned
// background, a line of text scrolling one byte left a frame, and a random dissolve (a random 140
// bytes of a picture into another each frame). Every pair is planned and emitted in both forms;
// the counters are T-states and code bytes per changed byte of each form over the animation.
enum class Animation { Sprite, Scroller, Dissolve };

std::vector<ScreenDump> animationFrames(Animation animation) {
    constexpr int kFrames = 50;
    std::mt19937 random(17);
    std::vector<ScreenDump> frames;
    ScreenDump background{};
    for (std::size_t p = 0; p < kBitmapBytes; ++p) {
        // The bitmap alternates 0x55 and 0xAA every 32 bytes of memory; every attribute byte is
        // 0x38.
        background[p] = (p / 32) % 2 == 0 ? 0x55 : 0xAA;
    }
    std::fill(background.begin() + kAttributeOffset, background.end(), std::uint8_t{0x38});
    // Interleaved address of byte `column` on pixel line y. For y = 160 the bits 0x80 and 0x20
    // give 0x80 << 5 = 4096 and 0x20 << 2 = 128, so 4224 + column.
    const auto pixelOffset = [](int y, int column) {
        return static_cast<std::size_t>((y & 0xC0) << 5 | (y & 0x07) << 8 | (y & 0x38) << 2 | column);
    };
    switch (animation) {
        case Animation::Sprite:
            for (int f = 0; f < kFrames; ++f) {
                ScreenDump screen = background;
                const int x = 20 + 3 * f;
                const int y = 40 + f;
                for (int row = 0; row < 16; ++row) {
                    // Shifting 0xFFFF right by row % 4 trims 0 to 3 pixels from the right. The
                    // shift by 8 - x % 8 puts the leftmost pixel at bit 23 - x % 8. For x = 20,
                    // row 0 is 0xFFFF0, giving bytes 0x0F, 0xFF and 0xF0.
                    const std::uint32_t bits = (0xFFFFu >> (row % 4)) << (8 - x % 8);  // a ragged block
                    for (int b = 0; b < 3; ++b) {
                        screen[pixelOffset(y + row, x / 8 + b)] |=
                            static_cast<std::uint8_t>(bits >> (16 - 8 * b));
                    }
                }
                frames.push_back(screen);
            }
            break;
        case Animation::Scroller: {
            // kFrames + 32 columns, because the last frame reads text[49 + 31]. About a third of
            // the columns are blank; the others take a second random value.
            std::vector<std::uint8_t> text(kFrames + 32);
            for (std::uint8_t& column : text) {
                column = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random());
            }
            for (int f = 0; f < kFrames; ++f) {
                ScreenDump screen = background;
                for (int line = 0; line < 8; ++line) {
                    for (int column = 0; column < 32; ++column) {
                        const std::uint8_t glyph = text[static_cast<std::size_t>(f + column)];
                        screen[pixelOffset(160 + line, column)] =
                            static_cast<std::uint8_t>(glyph >> (line % 4) | glyph << (8 - line % 4));
                    }
                }
                frames.push_back(screen);
            }
            break;
        }
        case Animation::Dissolve: {
            ScreenDump target{};
            for (std::uint8_t& byte : target) {
                byte = static_cast<std::uint8_t>(random());
            }
            ScreenDump screen = background;
            for (int f = 0; f < kFrames; ++f) {
                for (int k = 0; k < 140; ++k) {
                    // Positions may repeat or already hold the target value, and `screen` carries
                    // over between frames, so a frame changes at most 140 bytes.
                    const std::size_t p = random() % kScreenBytes;
                    screen[p] = target[p];
                }
                frames.push_back(screen);
            }
            break;
        }
    }
    return frames;
}

void BM_AnimationCodeForm(benchmark::State& state) {
    const std::vector<ScreenDump> frames = animationFrames(static_cast<Animation>(state.range(0)));
    const bool fast = state.range(1) == 1;
    std::vector<Store> stores;
    std::vector<std::uint8_t> code;
    FastRoutine routine;
    std::int64_t changed = 0;
    std::int64_t tStates = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        changed = tStates = bytes = 0;
        // Consecutive frames only, so 50 frames give 49 pairs. Writing f + 1 < size avoids size()
        // - 1 on an empty vector.
        for (std::size_t f = 0; f + 1 < frames.size(); ++f) {
            scanDifferences(frames[f], frames[f + 1], ScanOrder::Linear, true, stores);
            // The default cost follows from the store count alone; the fast form replaces it with
            // the cost of the routine it just planned.
            RoutineCost cost = defaultRoutineCost(stores.size());
            if (fast) {
                routine.plan(stores);
                routine.emitBin(code);
                cost = routine.cost();
            } else {
                emitBin(stores, code);
            }
            benchmark::DoNotOptimize(code.data());
            changed += static_cast<std::int64_t>(stores.size());
            tStates += cost.tStates;
            bytes += cost.bytes;
        }
    }
    // With no changed bytes, the per-byte counters are 0 rather than a division by zero.
    const double perByte = changed == 0 ? 0.0 : 1.0 / static_cast<double>(changed);
    state.counters["changed/pair"] = static_cast<double>(changed) / static_cast<double>(frames.size() - 1);
    state.counters["T/changed"] = static_cast<double>(tStates) * perByte;
    state.counters["bytes/changed"] = static_cast<double>(bytes) * perByte;
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(frames.size() - 1),
                           benchmark::Counter::kIsRate);
}
// Arguments: the animation (0 sprite, 1 scroller, 2 dissolve), the form (0 default, 1 fast).
BENCHMARK(BM_AnimationCodeForm)->ArgsProduct({{0, 1, 2}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();

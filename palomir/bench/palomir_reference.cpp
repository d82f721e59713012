// The default and the fast code form side by side over the reference set of animations: T-states and
// code bytes per changed byte, the worst pair, 48K snapshots that fit and the time to make the routines.
// Every pair is scanned in memory order with attributes, the last frame of each animation paired with
// its first. Prints a table (Markdown) on stdout; exit code 1 if a pair of the set changes nothing.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "difference_scan.h"
#include "fast_routine.h"
#include "reference_animations.h"
#include "snapshot.h"

namespace {

using namespace palomir;
namespace fs = std::filesystem;

// The count is odd, so the median is the single middle time, at index 7 after nth_element.
constexpr int kTimedRuns = 15;  // the generation time is the median of these

// Totals over every pair of one animation in one form.
struct AnimationFigures {
    std::int64_t pairs = 0;
    std::int64_t changed = 0;
    std::int64_t tStates = 0;
    std::int64_t bytes = 0;
    bool fits = false;               // its 48K snapshot in this form is written
    bool fits128 = false;            // its 128K snapshot in this form is written
    std::int64_t snapshotBytes = 0;  // bytes it needs above display memory
};

struct FormFigures {
    std::vector<AnimationFigures> animations;
    double worstPerByte = 0;  // T-states per changed byte of the worst pair
    // Animation index and frame index of the pair that set worstPerByte; both stay 0 when no pair
    // changes a byte.
    std::size_t worstAnimation = 0;
    std::size_t worstPair = 0;
    double milliseconds = 0;  // scan, plan and machine code of every pair, median of kTimedRuns
};

// A zero denominator gives 0, so an animation without changed bytes prints 0.00 instead of
// dividing by zero.
double ratio(std::int64_t a, std::int64_t b) {
    return b == 0 ? 0.0 : static_cast<double>(a) / static_cast<double>(b);
}

// Scans, plans and emits every pair of the set as a run in that form does; adds up the costs.
std::int64_t generateAll(const std::vector<ReferenceAnimation>& set, CodeForm form, FormFigures* figures) {
    // With figures null, only code sizes are summed: the timed calls make every routine without
    // recording anything, and the returned total gives that work a result.
    std::vector<Store> stores;
    std::vector<std::uint8_t> code;
    FastRoutine fast;
    std::int64_t codeBytes = 0;
    for (std::size_t a = 0; a < set.size(); ++a) {
        const std::vector<ScreenDump>& frames = set[a].frames;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Each frame is paired with the frame successorIndex names, so an animation of n
            // frames gives n pairs.
            scanDifferences(frames[i], frames[successorIndex(i, frames.size())], ScanOrder::Linear, true,
                            stores);
            // The default form's cost follows from the store count alone; the fast form replaces
            // it with the cost of the routine it just planned.
            RoutineCost cost = defaultRoutineCost(stores.size());
            if (form == CodeForm::Fast) {
                fast.plan(stores);
                fast.emitBin(code);
                cost = fast.cost();
            } else {
                emitBin(stores, code);
            }
            codeBytes += static_cast<std::int64_t>(code.size());
            if (figures == nullptr) {
                continue;
            }
            AnimationFigures& animation = figures->animations[a];
            ++animation.pairs;
            animation.changed += static_cast<std::int64_t>(stores.size());
            animation.tStates += cost.tStates;
            animation.bytes += cost.bytes;
            const double perByte = ratio(cost.tStates, static_cast<std::int64_t>(stores.size()));
            // Pairs with no stores are passed over. The strict comparison keeps the first of
            // equally bad pairs.
            if (!stores.empty() && perByte > figures->worstPerByte) {
                figures->worstPerByte = perByte;
                figures->worstAnimation = a;
                figures->worstPair = i;
            }
        }
    }
    return codeBytes;
}

// The screens of the set as files in a temporary folder, for palomir's snapshot builder.
class ScreenFiles {
public:
    // One file per frame, named animation-frame, in a folder made distinct by a random number.
    // animationPaths[a] lists the frames of animation a in order, and that list is what
    // buildSnapshot receives.
    explicit ScreenFiles(const std::vector<ReferenceAnimation>& set) {
        std::random_device seed;
        folder = fs::temp_directory_path() / ("palomir-reference" + std::to_string(seed()));
        fs::create_directories(folder);
        for (std::size_t a = 0; a < set.size(); ++a) {
            std::vector<std::string>& paths = animationPaths.emplace_back();
            for (std::size_t f = 0; f < set[a].frames.size(); ++f) {
                const std::string path =
                    (folder / (std::to_string(a) + "-" + std::to_string(f) + ".scr")).string();
                std::ofstream(path, std::ios::binary)
                    .write(reinterpret_cast<const char*>(set[a].frames[f].data()), kScreenBytes);
                paths.push_back(path);
            }
        }
    }
    // Removal errors go into error_code, so the destructor does not throw.
    ~ScreenFiles() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // Not copyable, so only one object removes the folder.
    ScreenFiles(const ScreenFiles&) = delete;
    ScreenFiles& operator=(const ScreenFiles&) = delete;

    fs::path folder;
    std::vector<std::vector<std::string>> animationPaths;
};

// Runs three passes: the recorded costs, a 48K and a 128K snapshot per animation, then kTimedRuns
// timed passes recording nothing. The figures are sized first because generateAll writes
// animations[a] directly.
FormFigures measure(const std::vector<ReferenceAnimation>& set, const ScreenFiles& files, CodeForm form) {
    FormFigures figures;
    figures.animations.resize(set.size());
    generateAll(set, form, &figures);

    RunSettings settings;
    settings.order = ScanOrder::Linear;
    settings.includeAttributes = true;
    settings.form = form;
    std::vector<std::uint8_t> snapshot;
    for (std::size_t a = 0; a < set.size(); ++a) {
        // One snapshot vector serves both builds. Only the 48K build's byte count is kept; from
        // the 128K build only whether it was written.
        const SnapshotResult result =
            buildSnapshot(files.animationPaths[a], settings, 1, SnapshotFormat::Z80, snapshot, Machine::K48);
        figures.animations[a].fits = result.outcome == SnapshotOutcome::Written;
        figures.animations[a].fits128 =
            buildSnapshot(files.animationPaths[a], settings, 1, SnapshotFormat::Z80, snapshot, Machine::K128)
                .outcome == SnapshotOutcome::Written;
        figures.animations[a].snapshotBytes = result.report.bytesUsed;
    }

    std::vector<double> times;
    for (int run = 0; run < kTimedRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // Storing the total in a volatile keeps the call's work from being dropped as unused.
        volatile std::int64_t sink = generateAll(set, form, nullptr);
        static_cast<void>(sink);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // nth_element puts the middle value at index kTimedRuns / 2 without sorting the rest.
    std::nth_element(times.begin(), times.begin() + kTimedRuns / 2, times.end());
    figures.milliseconds = times[kTimedRuns / 2];
    return figures;
}

struct Totals {
    std::int64_t pairs = 0, changed = 0, tStates = 0, bytes = 0;
    double meanPerByte = 0;  // of the animations' own T-states per changed byte
    int fitting = 0;
    int fitting128 = 0;
};

Totals totalsOf(const FormFigures& figures) {
    Totals totals;
    for (const AnimationFigures& a : figures.animations) {
        totals.pairs += a.pairs;
        totals.changed += a.changed;
        totals.tStates += a.tStates;
        totals.bytes += a.bytes;
        // Each animation counts once in this mean, whatever its size, unlike the ratio of the
        // summed tStates and changed.
        totals.meanPerByte += ratio(a.tStates, a.changed);
        totals.fitting += a.fits ? 1 : 0;
        totals.fitting128 += a.fits128 ? 1 : 0;
    }
    totals.meanPerByte /= static_cast<double>(figures.animations.size());
    return totals;
}

}  // namespace

// files lives to the end of main, so the folder is removed on either return. Both forms are
// measured over the same set and the same files.
int main() {
    const std::vector<ReferenceAnimation> set = referenceAnimations();
    const ScreenFiles files(set);
    const FormFigures byDefault = measure(set, files, CodeForm::Default);
    const FormFigures fast = measure(set, files, CodeForm::Fast);
    const Totals d = totalsOf(byDefault);
    const Totals f = totalsOf(fast);

    // Pairs and changed bytes come from the default figures; both forms scan identically, so the
    // fast figures match.
    std::printf(
        "Reference set: %zu animations, %lld pairs (last frame to first), %lld changed bytes, "
        "memory order, attributes scanned\n\n",
        set.size(), static_cast<long long>(d.pairs), static_cast<long long>(d.changed));
    std::printf(
        "| animation | pairs | changed/pair | T/changed default | T/changed fast | bytes/changed default "
        "| bytes/changed fast | snapshot bytes default | snapshot bytes fast |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (std::size_t a = 0; a < set.size(); ++a) {
        const AnimationFigures& x = byDefault.animations[a];
        const AnimationFigures& y = fast.animations[a];
        // A form whose 48K snapshot was not written shows its byte count followed by (too large).
        std::printf("| %s | %lld | %.0f | %.2f | %.2f | %.2f | %.2f | %s%s | %s%s |\n", set[a].name.c_str(),
                    static_cast<long long>(x.pairs), ratio(x.changed, x.pairs), ratio(x.tStates, x.changed),
                    ratio(y.tStates, y.changed), ratio(x.bytes, x.changed), ratio(y.bytes, y.changed),
                    groupedDigits(x.snapshotBytes).c_str(), x.fits ? "" : " (too large)",
                    groupedDigits(y.snapshotBytes).c_str(), y.fits ? "" : " (too large)");
    }

    // Formats the worst figure to two decimals, then names the animation and the two frames of its
    // pair, the second through successorIndex.
    const auto worst = [&](const FormFigures& figures) {
        const std::size_t pair = figures.worstPair;
        const std::size_t count = set[figures.worstAnimation].frames.size();
        std::array<char, 16> value{};
        std::snprintf(value.data(), value.size(), "%.2f", figures.worstPerByte);
        return std::string(value.data()) + " (" + set[figures.worstAnimation].name + ", frame " +
               std::to_string(pair) + " to " + std::to_string(successorIndex(pair, count)) + ")";
    };
    std::printf("\n| figure | default | fast |\n|---|---|---|\n");
    std::printf("| T-states per changed byte, weighted by bytes | %.2f | %.2f |\n",
                ratio(d.tStates, d.changed), ratio(f.tStates, f.changed));
    std::printf("| T-states per changed byte, mean of the %zu animations | %.2f | %.2f |\n", set.size(),
                d.meanPerByte, f.meanPerByte);
    std::printf("| code bytes per changed byte | %.2f | %.2f |\n", ratio(d.bytes, d.changed),
                ratio(f.bytes, f.changed));
    std::printf("| worst pair, T-states per changed byte | %s | %s |\n", worst(byDefault).c_str(),
                worst(fast).c_str());
    std::printf("| animations whose 48K snapshot fits | %d of %zu | %d of %zu |\n", d.fitting, set.size(),
                f.fitting, set.size());
    std::printf("| animations whose 128K snapshot fits | %d of %zu | %d of %zu |\n", d.fitting128, set.size(),
                f.fitting128, set.size());
    std::printf(
        "| time to make all %lld routines (scan, plan, machine code; median of %d) | %.2f ms | %.2f ms |\n",
        static_cast<long long>(d.pairs), kTimedRuns, byDefault.milliseconds, fast.milliseconds);

    // The lambda returns true for an animation that holds a pair of equal frames, so none_of holds
    // only when every pair of every animation changes something.
    const bool everyPairChanges = std::none_of(set.begin(), set.end(), [](const ReferenceAnimation& a) {
        for (std::size_t i = 0; i < a.frames.size(); ++i) {
            if (a.frames[i] == a.frames[successorIndex(i, a.frames.size())]) {
                return true;
            }
        }
        return false;
    });
    // The tables are already printed when this fails; exit code 1 marks the set itself.
    if (!everyPairChanges) {
        std::fprintf(stderr, "palomir_reference: a pair of the reference set changes nothing\n");
        return 1;
    }
    return 0;
}

// Lines per second streamed (dropped, as the batch mode's /dev/null, and collected in memory, as
// "GO!" keeps them), against std::to_chars and hand-written odometer baselines, and "GO!" through
// to a million lines shown.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <Qsci/qsciscintilla.h>

#include <benchmark/benchmark.h>

#include "generation_engine.h"
#include "generator_window.h"

#include <sys/mman.h>

namespace {

constexpr std::int32_t kEngineLines = 10'000'000;
constexpr std::int32_t kWindowLines = 1'000'000;
// 1 to 10,000,000 in decimal, CR LF after each: 68,888,897 digits and 20,000,000 line-end bytes.
constexpr std::size_t kDecimalTextBytes = 88'888'897;

// One counter from 1 to 10,000,000 with CR LF after every line, in a format.
lumbrek::GenerationInput tenMillionLines(lumbrek::CounterFormat format, std::u16string option) {
    lumbrek::GenerationInput input;
    input.lineSlots[0].kind = lumbrek::SlotKind::Counter1;
    input.counters[0] = {u"1", u"10000000", u"1", format, std::move(option)};
    input.addEol = true;
    input.clearBefore = true;
    return input;
}

// Streams the lines of `input` once per iteration into a sink that drops them; the bytes of one run.
std::size_t streamIntoNothing(benchmark::State& state, const lumbrek::GenerationInput& input) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        const lumbrek::GenerationResult result =
            lumbrek::streamLines(input, [&bytes](std::string_view chunk) {
                benchmark::DoNotOptimize(chunk.data());
                bytes += chunk.size();
                return true;
            });
        benchmark::DoNotOptimize(result.outcome);
    }
    return bytes;
}

// The lines streamed in chunks into a sink that drops them, as the batch mode writes them to
// /dev/null: zero-filled to 8 digits, hexadecimal and binary (below), or decimal
// (streamTenMillionLines).
void streamTenMillionLinesAs(benchmark::State& state, lumbrek::CounterFormat format, std::u16string option) {
    const lumbrek::GenerationInput input = tenMillionLines(format, std::move(option));
    const std::size_t bytes = streamIntoNothing(state, input);
    state.SetItemsProcessed(state.iterations() * kEngineLines);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void streamTenMillionLines(benchmark::State& state) {
    streamTenMillionLinesAs(state, lumbrek::CounterFormat::Decimal, {});
}
BENCHMARK(streamTenMillionLines)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(streamTenMillionLinesAs, fill8, lumbrek::CounterFormat::FillWithZeros, u"8")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(streamTenMillionLinesAs, hex, lumbrek::CounterFormat::Hexadecimal, u"")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(streamTenMillionLinesAs, binary, lumbrek::CounterFormat::Binary, u"")
    ->Unit(benchmark::kMillisecond);

// 100,000,000 characters as one line (counter 1 at 1, zero-filled to that width) or as 100 lines
// of 1,000,000 (counter 1 from 1 to 100, zero-filled to that width), streamed into a sink that
// drops them, side by side: a long line should cost what the same bytes in shorter lines cost.
constexpr std::size_t kLongLineBytes = 100'000'000;

void streamLongLines(benchmark::State& state, std::u16string end, std::u16string step, std::u16string width) {
    lumbrek::GenerationInput input;
    input.lineSlots[0].kind = lumbrek::SlotKind::Counter1;
    input.counters[0] = {u"1", std::move(end), std::move(step), lumbrek::CounterFormat::FillWithZeros,
                         std::move(width)};
    const std::size_t bytes = streamIntoNothing(state, input);
    if (bytes != kLongLineBytes) {
        state.SkipWithError("the lines do not hold 100,000,000 bytes");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK_CAPTURE(streamLongLines, oneLine, u"1", u"0", u"100000000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(streamLongLines, hundredLines, u"100", u"1", u"1000000")->Unit(benchmark::kMillisecond);

// A buffer for the collected lines and the baselines: fresh, not zero-filled, huge pages asked
// for its aligned middle (the window's process gets them from its malloc setting).
std::unique_ptr<char[]> freshBuffer(std::size_t capacity) {
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer.get());
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + capacity) & ~(kHugePage - 1);
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    return buffer;
}

// The engine's share of "GO!" with the editor left out: the check gives the size of the new
// text, a fresh buffer of that size takes it (as the window's document takes room for it at
// once), and the streamed chunks are copied in. Next to the baselines below, which write the
// same decimal text into the same kind of buffer.
void collectTenMillionLines(benchmark::State& state) {
    const lumbrek::GenerationInput input = tenMillionLines(lumbrek::CounterFormat::Decimal, {});
    std::size_t bytes = 0;
    for (auto _ : state) {
        const lumbrek::GenerationResult check = lumbrek::checkGeneration(input, 0);
        const auto buffer = freshBuffer(static_cast<std::size_t>(check.textSize));
        char* out = buffer.get();
        const lumbrek::GenerationResult result = lumbrek::streamLines(input, [&out](std::string_view chunk) {
            out = std::copy(chunk.begin(), chunk.end(), out);
            return true;
        });
        bytes = static_cast<std::size_t>(out - buffer.get());
        benchmark::DoNotOptimize(result.outcome);
        benchmark::DoNotOptimize(buffer.get());
        benchmark::ClobberMemory();
    }
    if (bytes != kDecimalTextBytes) {
        state.SkipWithError("the lines are not the decimal text");
    }
    state.SetItemsProcessed(state.iterations() * kEngineLines);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(collectTenMillionLines)->Unit(benchmark::kMillisecond);

// The same lines written with std::to_chars into one buffer, in base 10 (the decimal text
// above), 16 or 2: what converting every value one by one costs.
void toCharsBaseline(benchmark::State& state, int base) {
    const int digits = base == 10 ? 8 : base == 16 ? 6 : 24;  // of 10,000,000
    const std::size_t capacity =
        static_cast<std::size_t>(kEngineLines) * static_cast<std::size_t>(digits + 2) + 1U;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto buffer = freshBuffer(capacity);  // per run, like the engine's
        char* const begin = buffer.get();
        char* out = begin;
        for (std::int32_t v = 1; v <= kEngineLines; ++v) {
            out = std::to_chars(out, out + digits, v, base).ptr;
            *out++ = '\r';
            *out++ = '\n';
        }
        *out = '\0';
        bytes = static_cast<std::size_t>(out - begin);
        benchmark::DoNotOptimize(begin);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEngineLines);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK_CAPTURE(toCharsBaseline, decimal, 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(toCharsBaseline, hex, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(toCharsBaseline, binary, 2)->Unit(benchmark::kMillisecond);

// The decimal lines as cheaply as they can be written: one line kept in a small buffer and
// copied out whole, its last digit written into each copy, the others carried once every ten
// lines. The floor for collectTenMillionLines.
void odometerFloor(benchmark::State& state) {
    const std::size_t capacity = static_cast<std::size_t>(kEngineLines) * 10U + 16U;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto buffer = freshBuffer(capacity);
        char* const begin = buffer.get();
        char* out = begin;
        std::array<char, 16> line{'1', '\r', '\n'};
        std::size_t digits = 1;
        char last = '1';
        for (std::int32_t v = 1; v <= kEngineLines;) {
            // Ten lines that differ in their last digit only, written into the copies.
            for (; last <= '9' && v <= kEngineLines; ++last, ++v) {
                std::memcpy(out, line.data(), line.size());
                out[digits - 1] = last;
                out += digits + 2;
            }
            last = '0';
            std::size_t i = digits - 1;
            line[i] = '0';
            while (i > 0 && line[i - 1] == '9') {
                line[--i] = '0';
            }
            if (i > 0) {
                ++line[i - 1];
            } else {
                // 99...9 became 00...0: one digit more.
                line[0] = '1';
                line[digits] = '0';
                ++digits;
                line[digits] = '\r';
                line[digits + 1] = '\n';
            }
        }
        *out = '\0';
        bytes = static_cast<std::size_t>(out - begin);
        benchmark::DoNotOptimize(begin);
        benchmark::ClobberMemory();
    }
    if (bytes != kDecimalTextBytes) {
        state.SkipWithError("the floor wrote other lines than the engine");
    }
    state.SetItemsProcessed(state.iterations() * kEngineLines);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(odometerFloor)->Unit(benchmark::kMillisecond);

// "GO!" pressed with counter 1 from 1 to 1,000,000, until the new text is painted.
void goMillionLinesShown(benchmark::State& state) {
    lumbrek::GeneratorWindow window(lumbrek::GenerationLimits{lumbrek::machineOutputLimit()});
    window.show();
    QApplication::processEvents();
    window.findChild<QComboBox*>(QStringLiteral("0"))
        ->setCurrentIndex(static_cast<int>(lumbrek::SlotKind::Counter1));
    window.findChild<QLineEdit*>(QStringLiteral("34"))->setText(QStringLiteral("1"));
    window.findChild<QLineEdit*>(QStringLiteral("35"))->setText(QString::number(kWindowLines));
    window.findChild<QLineEdit*>(QStringLiteral("36"))->setText(QStringLiteral("1"));
    window.findChild<QCheckBox*>(QStringLiteral("43"))->setChecked(true);
    window.findChild<QCheckBox*>(QStringLiteral("44"))->setChecked(true);
    auto* go = window.findChild<QPushButton*>(QStringLiteral("30"));
    for (auto _ : state) {
        go->click();
        window.outputField()->viewport()->repaint();
        QApplication::processEvents();
    }
    const auto lines = window.outputField()->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    if (lines != kWindowLines + 1) {
        state.SkipWithError("the output field does not hold the lines");
    }
    state.SetItemsProcessed(state.iterations() * kWindowLines);
}
BENCHMARK(goMillionLinesShown)->Unit(benchmark::kMillisecond);

// "GO!" pressed in a new window with counter 1 from 1 to 10,000,000 and add EOL, until the new
// text is painted: the whole wait for a large first result, engine and output field together.
void goTenMillionLinesShown(benchmark::State& state) {
    constexpr int kLines = 10'000'000;
    long lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<lumbrek::GeneratorWindow>(
            lumbrek::GenerationLimits{lumbrek::machineOutputLimit()});
        window->show();
        QApplication::processEvents();
        window->findChild<QComboBox*>(QStringLiteral("0"))
            ->setCurrentIndex(static_cast<int>(lumbrek::SlotKind::Counter1));
        window->findChild<QLineEdit*>(QStringLiteral("34"))->setText(QStringLiteral("1"));
        window->findChild<QLineEdit*>(QStringLiteral("35"))->setText(QString::number(kLines));
        window->findChild<QLineEdit*>(QStringLiteral("36"))->setText(QStringLiteral("1"));
        window->findChild<QCheckBox*>(QStringLiteral("43"))->setChecked(true);
        state.ResumeTiming();
        window->findChild<QPushButton*>(QStringLiteral("30"))->click();
        window->outputField()->viewport()->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        lines = window->outputField()->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
        window.reset();
        state.ResumeTiming();
    }
    if (lines != kLines + 1) {
        state.SkipWithError("the output field does not hold the lines");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(goTenMillionLinesShown)->Unit(benchmark::kMillisecond);

}  // namespace

// The window benchmarks need an application, offscreen unless a platform is chosen. It is made
// before the benchmark library reads argv, so that Qt takes its own options (-platform, say) out
// first, and it ends with main, before the static objects are destroyed.
int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Lines per second in memory and streamed, against a std::to_chars baseline, and "GO!" through to a million
// lines shown.
#include <charconv>
#include <memory>
#include <string_view>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <Qsci/qsciscintilla.h>

#include <benchmark/benchmark.h>

#include "generation_engine.h"
#include "generator_window.h"

namespace {

constexpr std::int32_t kEngineLines = 10'000'000;
constexpr std::int32_t kWindowLines = 1'000'000;

// One decimal counter from 1 to 10,000,000 with CR LF after every line.
void generateTenMillionLines(benchmark::State& state) {
    lumbrek::GenerationInput input;
    input.lineSlots[0].kind = lumbrek::SlotKind::Counter1;
    input.counters[0] = {u"1", u"10000000", u"1", lumbrek::CounterFormat::Decimal, {}};
    input.addEol = true;
    input.clearBefore = true;
    std::size_t bytes = 0;
    for (auto _ : state) {
        lumbrek::GenerationResult result = lumbrek::generateLines(input);
        bytes = result.text.size();
        benchmark::DoNotOptimize(result.text.cString());
    }
    state.SetItemsProcessed(state.iterations() * kEngineLines);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(generateTenMillionLines)->Unit(benchmark::kMillisecond);

// The same lines streamed in chunks into a sink that drops them: the batch mode's path, next to
// the window's in-memory path above.
void streamTenMillionLines(benchmark::State& state) {
    lumbrek::GenerationInput input;
    input.lineSlots[0].kind = lumbrek::SlotKind::Counter1;
    input.counters[0] = {u"1", u"10000000", u"1", lumbrek::CounterFormat::Decimal, {}};
    input.addEol = true;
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
    state.SetItemsProcessed(state.iterations() * kEngineLines);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(streamTenMillionLines)->Unit(benchmark::kMillisecond);

// The same text written with std::to_chars into one buffer: the floor for the engine.
void toCharsBaseline(benchmark::State& state) {
    const std::size_t capacity = static_cast<std::size_t>(kEngineLines) * 10U + 1U;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Allocated per run like the engine's buffer, and not zero-filled either.
        const auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
        char* const begin = buffer.get();
        char* out = begin;
        for (std::int32_t v = 1; v <= kEngineLines; ++v) {
            out = std::to_chars(out, out + 11, v).ptr;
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
BENCHMARK(toCharsBaseline)->Unit(benchmark::kMillisecond);

// The window needs an application; it is made on first use, offscreen unless a
// platform is chosen.
QApplication& application() {
    static int argc = 1;
    static char name[] = "lumbrek_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QApplication app(argc, argv);
    return app;
}

// "GO!" pressed with counter 1 from 1 to 1,000,000, until the new text is painted.
void goMillionLinesShown(benchmark::State& state) {
    application();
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

}  // namespace

BENCHMARK_MAIN();

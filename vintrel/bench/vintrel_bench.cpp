// What a user waits for: a large text decoded, and one keystroke in a large input until the output shows it.
#include <cstring>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <Qsci/qsciscintilla.h>

#include <benchmark/benchmark.h>

#include "decoder_window.h"
#include "substitution_table.h"

namespace {

std::string sampleText(std::size_t size) {
    // Printable text in lines of 62 characters and CR LF, as a typical file looks.
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = i % 64 == 62 ? '\r' : i % 64 == 63 ? '\n' : static_cast<char>('a' + (i * 7) % 26);
    }
    return text;
}

constexpr std::size_t kLargeText = 64u << 20;

// Baseline in the same run: copying the same bytes.
void memcpyBaseline(benchmark::State& state) {
    const std::string input = sampleText(kLargeText);
    std::string output(input.size(), '\0');
    for (auto _ : state) {
        std::memcpy(output.data(), input.data(), input.size());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(memcpyBaseline)->Unit(benchmark::kMillisecond);

// A one-to-one table that is not the identity (the keyboard pairs), into a buffer kept
// between runs as the window keeps it: compare with memcpyBaseline.
void decodeOneToOne(benchmark::State& state) {
    const std::string input = sampleText(kLargeText);
    vintrel::SubstitutionTable table;
    vintrel::applyKeyboardPairs(table, false);
    std::string output;
    for (auto _ : state) {
        vintrel::decodeTextInto(table, input, 0, output);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(decodeOneToOne)->Unit(benchmark::kMillisecond);

// Baseline for a result in new memory: memcpy into a freshly allocated string.
void memcpyFreshBaseline(benchmark::State& state) {
    const std::string input = sampleText(kLargeText);
    for (auto _ : state) {
        std::string output(input.size(), '\0');
        std::memcpy(output.data(), input.data(), input.size());
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(memcpyFreshBaseline)->Unit(benchmark::kMillisecond);

// decodeText returning a new string each time: compare with memcpyFreshBaseline.
void decodeOneToOneFresh(benchmark::State& state) {
    const std::string input = sampleText(kLargeText);
    vintrel::SubstitutionTable table;
    vintrel::applyKeyboardPairs(table, false);
    for (auto _ : state) {
        std::string output = vintrel::decodeText(table, input, 0);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(decodeOneToOneFresh)->Unit(benchmark::kMillisecond);

// Entries of several characters and a line width: the general path.
void decodeExpandingWithWidth(benchmark::State& state) {
    const std::string input = sampleText(kLargeText);
    vintrel::SubstitutionTable table;
    vintrel::applyPreset(table, vintrel::PresetKind::SimpleSet);
    table.entries['a'] = "aa";
    table.entries['e'] = "";
    std::string output;
    for (auto _ : state) {
        vintrel::decodeTextInto(table, input, 40, output);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(decodeExpandingWithWidth)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The window needs an application object; made on first use, on the offscreen platform
// unless another one is asked for.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "vintrel_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QApplication application(argc, argv);
}

// One key typed into a large input (1 MB, and 100 MB as the worst case), through live
// decoding to the repainted output editor.
void keystroke(benchmark::State& state) {
    ensureApplication();
    vintrel::DecoderWindow window;
    window.show();
    window.onMenu(vintrel::CommandId::KeyboardCapitals);
    const auto size = static_cast<std::size_t>(state.range(0));
    window.setInputText(sampleText(size));
    window.refreshOutput();
    auto* input = window.findChild<QsciScintilla*>(QStringLiteral("inputEditor"));
    auto* output = window.findChild<QsciScintilla*>(QStringLiteral("outputEditor"));
    input->setFocus();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(input, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(input, &release);
        output->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    if (window.outputText().size() <= size) {
        state.SkipWithError("the keystroke did not reach the output");
    }
}
BENCHMARK(keystroke)->Unit(benchmark::kMillisecond)->Arg(1 << 20)->Arg(100 << 20);

}  // namespace

BENCHMARK_MAIN();

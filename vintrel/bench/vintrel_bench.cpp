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

// Baseline in the same run for a table of one-byte entries: the plain 256-byte lookup loop, one
// byte at a time, that a byte translator runs.
void lookupLoopBaseline(benchmark::State& state) {
    const std::string input = sampleText(kLargeText);
    vintrel::SubstitutionTable table;
    vintrel::applyKeyboardPairs(table, false);
    unsigned char map[256];
    for (std::size_t b = 0; b < 256; ++b) {
        map[b] = static_cast<unsigned char>(table.entries[b][0]);
    }
    std::string output(input.size(), '\0');
    for (auto _ : state) {
        const auto* in = reinterpret_cast<const unsigned char*>(input.data());
        auto* out = reinterpret_cast<unsigned char*>(output.data());
        for (std::size_t i = 0; i < input.size(); ++i) {
            out[i] = map[in[i]];
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(lookupLoopBaseline)->Unit(benchmark::kMillisecond);

// The table the window and the batch mode start with: every byte itself, the zero byte "{0}". A
// text without a zero byte, and one with a zero byte every 4 KB: compare with memcpyBaseline.
void decodeStartupTable(benchmark::State& state) {
    std::string input = sampleText(kLargeText);
    const auto zeroEvery = static_cast<std::size_t>(state.range(0));
    for (std::size_t i = zeroEvery; zeroEvery > 0 && i < input.size(); i += zeroEvery) {
        input[i] = '\0';
    }
    vintrel::SubstitutionTable table;
    vintrel::applyPreset(table, vintrel::PresetKind::SimpleSet);
    std::string output;
    for (auto _ : state) {
        vintrel::decodeTextInto(table, input, 0, output);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(decodeStartupTable)->Unit(benchmark::kMillisecond)->ArgName("zeroEvery")->Arg(0)->Arg(4096);

// A one-to-one table that differs from the identity in every row of 16 bytes (a table file of
// another code page): compare with lookupLoopBaseline.
void decodeOneToOneFull(benchmark::State& state) {
    const std::string input = sampleText(kLargeText);
    vintrel::SubstitutionTable table;
    for (std::size_t b = 0; b < 256; ++b) {
        table.entries[b] = std::string(1, static_cast<char>(255 - b));
    }
    std::string output;
    for (auto _ : state) {
        vintrel::decodeTextInto(table, input, 0, output);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(decodeOneToOneFull)->Unit(benchmark::kMillisecond);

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

// ---- One key in a 10 MB text, shown in both editors ------------------------------------------

// Words and spaces: in lines of 70 characters and CR LF, or in one line with no break.
std::string wordText(std::size_t size, bool lineBreaks) {
    static constexpr std::string_view kWords[] = {"the ",  "decoder ", "shows ", "every ",
                                                  "byte ", "of ",      "a ",     "text "};
    std::string text;
    text.reserve(size + 16);
    std::size_t column = 0;
    for (std::size_t w = 0; text.size() < size; ++w) {
        for (char c : kWords[(w * 5 + w / 8) % std::size(kWords)]) {
            text.push_back(c);
            if (lineBreaks && ++column == 70) {
                text += "\r\n";
                column = 0;
            }
        }
    }
    text.resize(size);
    return text;
}

constexpr std::size_t kWindowText = 10u << 20;

// One key typed in the middle of a 10 MB input, until both editors have painted it. Arguments:
// lines of 70 characters (1) or one line (0); decoding on (1), or off (0) as the baseline: the
// same key and paints with the input's change signal blocked, so the editors alone are measured.
void windowKey(benchmark::State& state) {
    ensureApplication();
    const bool lineBreaks = state.range(0) != 0;
    const bool decoding = state.range(1) != 0;
    vintrel::DecoderWindow window;
    window.show();
    window.onMenu(vintrel::CommandId::KeyboardCapitals);
    window.setInputText(wordText(kWindowText, lineBreaks));
    window.refreshOutput();
    auto* input = window.findChild<QsciScintilla*>(QStringLiteral("inputEditor"));
    auto* output = window.findChild<QsciScintilla*>(QStringLiteral("outputEditor"));
    input->setFocus();
    input->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(kWindowText / 2));
    output->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(kWindowText / 2));
    input->viewport()->repaint();
    output->viewport()->repaint();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        const QSignalBlocker blocker(decoding ? nullptr : input);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(input, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(input, &release);
        input->viewport()->repaint();
        output->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    if (decoding && window.outputText().size() <= kWindowText) {
        state.SkipWithError("the key did not reach the output");
    }
}
BENCHMARK(windowKey)
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"lines", "decoding"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1});

// A table change in a 10 MB text of 70-character lines: the whole output decoded and replaced
// (the keyboard pairs, capitals and small letters in turn, change every letter).
void windowTableChange(benchmark::State& state) {
    ensureApplication();
    vintrel::DecoderWindow window;
    window.show();
    window.setInputText(wordText(kWindowText, true));
    window.refreshOutput();
    auto* output = window.findChild<QsciScintilla*>(QStringLiteral("outputEditor"));
    bool capitals = true;
    for (auto _ : state) {
        window.onMenu(capitals ? vintrel::CommandId::KeyboardCapitals
                               : vintrel::CommandId::KeyboardLowerCase);
        capitals = !capitals;
        output->viewport()->repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(windowTableChange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

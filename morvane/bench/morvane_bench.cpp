// Benchmarks of what a user of the font editor waits for: the full redraw after every event, and the editing
// commands.
#include <cstring>
#include <vector>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "charsets.h"
#include "editor_window.h"
#include "glyph_buffer.h"

using namespace morvane;

namespace {

EditorWindow* theWindow = nullptr;

void prepare(bool x2) {
    loadCharset(theWindow->font(), Charset::Vga);
    theWindow->onCommand(x2 ? CommandId::ZoomX2 : CommandId::ZoomX1);
}

// Baseline: copying as many bytes as a redraw writes into the cell images (256 x 16 x 16 x 3).
void BM_BaselineMemcpyCellPixels(benchmark::State& state) {
    std::vector<std::uint8_t> from(256 * 16 * 16 * 3, 0x55);
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(from.size()));
}
BENCHMARK(BM_BaselineMemcpyCellPixels);

// The redraw every handled event runs: title, all 256 cell images, the zoom view.
void BM_Redraw(benchmark::State& state) {
    prepare(state.range(0) == 2);
    int cursor = 0;
    for (auto _ : state) {
        theWindow->font().cursor = cursor;
        cursor = (cursor + 1) & 255;
        theWindow->redraw();
    }
}
BENCHMARK(BM_Redraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Painting the client area (256 cells and the zoom view) as the screen shows it after a redraw.
void BM_Paint(benchmark::State& state) {
    prepare(true);
    QWidget* client = theWindow->clientArea();
    for (auto _ : state) {
        benchmark::DoNotOptimize(client->grab());
    }
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMicrosecond);

// What a user waits for after a command: the command, the redraw and the painting.
void BM_InvertRedrawAndPaint(benchmark::State& state) {
    prepare(true);
    QWidget* client = theWindow->clientArea();
    for (auto _ : state) {
        theWindow->onCommand(CommandId::Invert);
        benchmark::DoNotOptimize(client->grab());
    }
}
BENCHMARK(BM_InvertRedrawAndPaint)->Unit(benchmark::kMicrosecond);

// The editing commands on the buffer alone.
template <void (*Command)(FontBuffer&)>
void BM_Command(benchmark::State& state) {
    FontBuffer font;
    loadCharset(font, Charset::Vga);
    font.cursor = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Command(font);
        benchmark::DoNotOptimize(font.bytes.data());
    }
}
void deleteCommand(FontBuffer& font) {
    benchmark::DoNotOptimize(deleteGlyph(font));
}
void dragCommand(FontBuffer& font) {
    dragGlyph(font, 65, 66, DragMode::Swap);
}
void toggleCommand(FontBuffer& font) {
    togglePixel(font, 3, 4);
}
BENCHMARK(BM_Command<clearGlyph>)->Name("BM_clearGlyph")->Arg(65);
BENCHMARK(BM_Command<invertGlyph>)->Name("BM_invertGlyph")->Arg(65);
BENCHMARK(BM_Command<reverseGlyph>)->Name("BM_reverseGlyph")->Arg(65);
BENCHMARK(BM_Command<scrollLeft>)->Name("BM_scrollLeft")->Arg(65);
BENCHMARK(BM_Command<scrollRight>)->Name("BM_scrollRight")->Arg(65);
BENCHMARK(BM_Command<scrollUp>)->Name("BM_scrollUp")->Arg(65);
BENCHMARK(BM_Command<scrollDown>)->Name("BM_scrollDown")->Arg(65);
BENCHMARK(BM_Command<toggleCommand>)->Name("BM_togglePixel")->Arg(65);
BENCHMARK(BM_Command<insertGlyph>)->Name("BM_insertGlyph")->Arg(0);
BENCHMARK(BM_Command<deleteCommand>)->Name("BM_deleteGlyph")->Arg(0);
BENCHMARK(BM_Command<clearAll>)->Name("BM_clearAll")->Arg(0);
BENCHMARK(BM_Command<dragCommand>)->Name("BM_dragGlyphSwap")->Arg(0);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    EditorWindow window;
    window.show();
    theWindow = &window;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Benchmarks of what a font editor user waits for: the redraw after every event and the editing commands.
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
    theWindow->onMenu(CommandId::CharsetVga);
    theWindow->onMenu(x2 ? CommandId::ZoomX2 : CommandId::ZoomX1);
}

// Baseline: copying as many bytes as a redraw writes into the cell images (256 x 16 x 16 x 3).
void memcpyCellPixelsBaseline(benchmark::State& state) {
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
BENCHMARK(memcpyCellPixelsBaseline);

// A click on a cell: the cursor moves and the window redraws, as after every handled event (title,
// all 256 cell images, the zoom view).
void redrawWindow(benchmark::State& state) {
    prepare(state.range(0) == 2);
    int cursor = 0;
    for (auto _ : state) {
        theWindow->onGadget(cellId(cursor), GadgetEvent::LeftClick);
        cursor = (cursor + 1) & 255;
    }
}
BENCHMARK(redrawWindow)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Painting the client area (256 cells and the zoom view) as the screen shows it after a redraw.
void paintClientArea(benchmark::State& state) {
    prepare(true);
    QWidget* client = theWindow->centralWidget();
    for (auto _ : state) {
        benchmark::DoNotOptimize(client->grab());
    }
}
BENCHMARK(paintClientArea)->Unit(benchmark::kMicrosecond);

// What a user waits for after a command: the command, the redraw and the painting.
void invertRedrawAndPaint(benchmark::State& state) {
    prepare(true);
    QWidget* client = theWindow->centralWidget();
    for (auto _ : state) {
        theWindow->onMenu(CommandId::Invert);
        benchmark::DoNotOptimize(client->grab());
    }
}
BENCHMARK(invertRedrawAndPaint)->Unit(benchmark::kMicrosecond);

// The editing commands on the buffer alone.
template <void (*command)(FontBuffer&)>
void bufferCommand(benchmark::State& state) {
    FontBuffer font;
    loadCharset(font, Charset::Vga);
    font.cursor = static_cast<int>(state.range(0));
    for (auto _ : state) {
        command(font);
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
BENCHMARK(bufferCommand<clearGlyph>)->Name("clearGlyph")->Arg(65);
BENCHMARK(bufferCommand<invertGlyph>)->Name("invertGlyph")->Arg(65);
BENCHMARK(bufferCommand<reverseGlyph>)->Name("reverseGlyph")->Arg(65);
BENCHMARK(bufferCommand<scrollLeft>)->Name("scrollLeft")->Arg(65);
BENCHMARK(bufferCommand<scrollRight>)->Name("scrollRight")->Arg(65);
BENCHMARK(bufferCommand<scrollUp>)->Name("scrollUp")->Arg(65);
BENCHMARK(bufferCommand<scrollDown>)->Name("scrollDown")->Arg(65);
BENCHMARK(bufferCommand<toggleCommand>)->Name("togglePixel")->Arg(65);
BENCHMARK(bufferCommand<insertGlyph>)->Name("insertGlyph")->Arg(0);
BENCHMARK(bufferCommand<deleteCommand>)->Name("deleteGlyph")->Arg(0);
BENCHMARK(bufferCommand<clearAll>)->Name("clearAll")->Arg(0);
BENCHMARK(bufferCommand<dragCommand>)->Name("dragGlyphSwap")->Arg(0);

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

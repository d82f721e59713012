// Benchmarks of what a font editor user waits for: the redraw after every event and the editing commands.
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include "charsets.h"
#include "editor_window.h"
#include "glyph_buffer.h"
#include "preview_window.h"
#include "text_preview.h"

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

// The preview of a full screen, 32 x 24 characters, at x3: 768 x 576 pixels.
std::u32string fullScreenText() {
    std::u32string text;
    for (int k = 0; k < kScreenColumns * kScreenLines; ++k) {
        text += static_cast<char32_t>(32 + k % 95);
    }
    return text;
}

// Baseline: copying as many bytes as the preview at x3 holds (768 x 576 x 3).
void memcpyPreviewPixelsBaseline(benchmark::State& state) {
    std::vector<std::uint8_t> from(768 * 576 * 3, 0x55);
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(memcpyPreviewPixelsBaseline)->Unit(benchmark::kMicrosecond);

// The rendering alone: font, text, scale and colours to the pixels of the screen.
void renderPreviewScreen(benchmark::State& state) {
    FontBuffer font;
    loadCharset(font, Charset::ZxSpectrum);
    const std::u32string text = fullScreenText();
    const int scale = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderScreen(font.bytes, text, scale, {}));
    }
}
BENCHMARK(renderPreviewScreen)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// What a user waits for with the preview open at x3 on a full screen: Invert, the main window's
// redraw, the preview's rendering, and both painted.
void invertWithPreviewOpen(benchmark::State& state) {
    prepare(true);
    theWindow->onMenu(CommandId::CharsetZxSpectrum);
    theWindow->onMenu(CommandId::Preview);
    QWidget* preview = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<PreviewWindow*>(widget) != nullptr) {
            preview = widget;
        }
    }
    preview->findChild<QComboBox*>(QStringLiteral("scale"))->setCurrentIndex(2);
    preview->findChild<QPlainTextEdit*>(QStringLiteral("text"))
        ->setPlainText(QString::fromStdU32String(fullScreenText()));
    QWidget* screen = preview->findChild<QScrollArea*>(QStringLiteral("screen"))->widget();
    QWidget* client = theWindow->centralWidget();
    for (auto _ : state) {
        theWindow->onMenu(CommandId::Invert);
        benchmark::DoNotOptimize(client->grab());
        benchmark::DoNotOptimize(screen->grab());
    }
    preview->close();
}
BENCHMARK(invertWithPreviewOpen)->Unit(benchmark::kMicrosecond);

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

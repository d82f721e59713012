// The preview window: a typed text drawn in the font being edited, as a ZX Spectrum screen shows it.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>

#include <QWidget>

#include "platform/window_tables.h"
#include "text_preview.h"

class QResizeEvent;

namespace morvane {

// Gadget numbers of the preview window; part of the design: never renumber. The next free number is 6.
enum class PreviewGadgetId : int {
    TextBox = 0,
    InkSelector = 1,
    PaperSelector = 2,
    BrightBox = 3,
    ScaleSelector = 4,
    ScreenView = 5,
};

enum class PreviewGadgetKind {
    TextBox,   // several lines of plain text
    Selector,  // a drop-down list
    CheckBox,
    ScreenView,  // the rendered screen, scrolled when the window is smaller than it
};

// The client area as it opens, fitting the screen at the default scale x2.
inline constexpr int kPreviewClientWidth = 520;
inline constexpr int kPreviewClientHeight = 480;
inline constexpr int kPreviewMargin = 4;
inline constexpr int kPreviewViewTop = 92;  // below the text box and the row of selectors
inline constexpr int kPreviewDefaultScale = 2;

// In creation order (the focus order). Resizing the window widens the text box and gives the screen
// view all the room below the selectors; the rest stays where it is.
inline constexpr kit::GadgetRow<PreviewGadgetId, PreviewGadgetKind> kPreviewGadgets[] = {
    // id, kind, x, y, width, height, caption, name, run, tooltip
    {PreviewGadgetId::TextBox, PreviewGadgetKind::TextBox, 4, 4, 512, 56, "", "text", {}, "The text to show"},
    {PreviewGadgetId::InkSelector, PreviewGadgetKind::Selector, 4, 64, 128, 24, "", "ink"},
    {PreviewGadgetId::PaperSelector, PreviewGadgetKind::Selector, 136, 64, 128, 24, "", "paper"},
    {PreviewGadgetId::BrightBox, PreviewGadgetKind::CheckBox, 268, 64, 80, 24, "Bright", "bright"},
    {PreviewGadgetId::ScaleSelector, PreviewGadgetKind::Selector, 352, 64, 64, 24, "", "scale"},
    // 256 x 192 pixels at x2, without a frame.
    {PreviewGadgetId::ScreenView, PreviewGadgetKind::ScreenView, 4, 92, 512, 384, "", "screen"},
};

// The items of the ink and paper selectors, in colour number order.
inline constexpr const char* kZxColourNames[kZxColourCount] = {"black", "blue", "red",    "magenta",
                                                               "green", "cyan", "yellow", "white"};

// What the text box holds when the window opens.
inline constexpr char kPreviewSampleText[] =
    "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\n"
    "the quick brown fox jumps over the lazy dog\n"
    "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

class ScreenPicture;

class PreviewWindow : public QWidget {
    Q_OBJECT

public:
    explicit PreviewWindow(QWidget* parent = nullptr);

    // A change of any control: the text, the colours, bright or the scale.
    void onGadget(PreviewGadgetId id);
    // Shows the text in `font`; draws again only when it differs from the font shown.
    void showFont(const std::array<std::uint8_t, kFontBytes>& font);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void createGadgets();
    [[nodiscard]] QWidget* makeGadget(PreviewGadgetKind kind, const QString& caption);
    void connectGadget(QWidget* widget, PreviewGadgetId id);
    template <typename Widget>
    [[nodiscard]] Widget* gadget(PreviewGadgetId id) const {
        return static_cast<Widget*>(gadgets[static_cast<std::size_t>(id)]);
    }
    [[nodiscard]] int scale() const;
    [[nodiscard]] ScreenColours colours() const;
    void growToFitTheScreen();
    void redraw();

    std::array<std::uint8_t, kFontBytes> fontShown{};
    std::array<QWidget*, std::size(kPreviewGadgets)> gadgets{};
    ScreenPicture* picture = nullptr;
};

}  // namespace morvane

// The font editor's window: glyph cells, zoom view, menus, shortcuts, polled keys, drags and drops.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QImage>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QString>

#include "glyph_buffer.h"

class QAction;
class QMimeData;

namespace morvane {

// Identifiers of the menu items and shortcuts; part of the design: never renumber. 1 and 5 are
// unassigned.
enum class CommandId : int {
    Open = 0,
    SaveZx = 2,
    SaveAtari = 3,
    SaveIbm = 4,
    Quit = 6,
    Clear = 7,
    Delete = 8,
    Invert = 9,
    Insert = 10,
    ClearAll = 11,
    Reverse = 12,
    DragSwap = 13,
    DragCopy = 14,
    CharsetZxSpectrum = 15,
    CharsetAtari = 16,
    CharsetVgaCp866 = 17,
    CharsetVga = 18,
    SaveFromBegin = 19,
    SaveFromCursor = 20,
    ZoomX1 = 21,
    ZoomX2 = 22,
    ScrollRight = 23,
    ScrollLeft = 24,
    ScrollDown = 25,
    ScrollUp = 26,
    CursorUp = 27,
    CursorDown = 28,
    CursorLeft = 29,
    CursorRight = 30,
    Export = 31,
    ImportPng = 32,
};
inline constexpr int kCommandIdLimit = 33;

// Identifiers of the gadgets; part of the design: never renumber. Cells 0-255 show glyphs 0-255
// (cellId names the cell of a glyph), 256 is the zoom view.
enum class GadgetId : int {
    FirstCell = 0,
    ZoomView = 256,
};

[[nodiscard]] constexpr GadgetId cellId(int glyph) {
    return static_cast<GadgetId>(glyph);
}
[[nodiscard]] constexpr int glyphOf(GadgetId cell) {
    return static_cast<int>(cell);
}

// A click is a left button released over the gadget it was pressed on.
enum class GadgetEvent { LeftClick, DragStart, Drop };

// Window geometry, in pixels of the client area below the menu bar.
inline constexpr int kClientWidth = 400;
inline constexpr int kClientHeight = 288;
inline constexpr int kCellSize = 16;
inline constexpr int kCellPitch = 17;  // one pixel of window background between cells
inline constexpr int kZoomX = 272;
inline constexpr int kZoomSize = 128;
inline constexpr int kZoomPitch = 16;  // each glyph pixel is a 15 x 15 box with a 1-pixel gap

enum class GadgetKind { ZoomView, Cell };

// One gadget, or a run of `count` gadgets numbered on from `id` and laid out in rows of `columns`,
// `pitch` pixels apart across and down.
struct GadgetRow {
    GadgetId id;
    GadgetKind kind;
    int count;
    int columns;
    int pitch;
    int x, y, width, height;
    const char* caption;  // none here: both kinds show images
    const char* name;     // objectName and accessible name; nullptr: the gadget's number
};

// In creation order. Neither kind takes the keyboard focus.
inline constexpr GadgetRow kGadgets[] = {
    // The cursor glyph 16 times enlarged, right of the grid, as wide as the rest of the window.
    {GadgetId::ZoomView, GadgetKind::ZoomView, 1, 1, 0, kZoomX, 0, kZoomSize, kZoomSize, "", "zoom view"},
    // The 16 x 16 grid from the top-left corner: cell i in column i % 16 and row i / 16.
    {GadgetId::FirstCell, GadgetKind::Cell, kGlyphCount, kGridColumns, kCellPitch, 0, 0, kCellSize, kCellSize,
     "", nullptr},
};

// Window arithmetic, free of any widget.
[[nodiscard]] QRect gadgetGeometry(const GadgetRow& row, int indexInRun);
[[nodiscard]] QChar codePageChar(std::uint8_t code);  // the byte as a character of code page 1251
[[nodiscard]] QString cellToolTip(int index);
[[nodiscard]] QString windowTitleFor(int cursor);
// Paints glyph `index` into a 16 x 16 RGB888 image at scale 1 or 2, blue background for the cursor glyph.
void paintCellImage(QImage& image, const FontBuffer& font, int index, int scale);
// Paints the cursor glyph into a 128 x 128 RGB888 image, one 15 x 15 box per pixel.
void paintZoomImage(QImage& image, const FontBuffer& font);

struct Message;
class GlyphCell;
class ZoomView;

class EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit EditorWindow(QWidget* parent = nullptr);
    ~EditorWindow() override;

    FontBuffer& font() { return fontBuffer; }
    const FontBuffer& font() const { return fontBuffer; }
    int dragSource() const { return dragSourceIndex; }
    bool quitRequested() const { return quitFlag; }

    // The menu item (or, for 27-30, the shortcut action) of a command.
    QAction* commandAction(CommandId id) const;
    QWidget* gadget(GadgetId id) const;
    QWidget* clientArea() const { return client; }
    const QImage& cellImage(int index) const;
    const QImage& zoomImage() const;

    // The four event handlers: menu items and shortcuts, gadgets, files dropped on the window, the close
    // request.
    void onMenu(CommandId id);
    // `clientPos`: where a click on the zoom view was, in client-area coordinates.
    void onGadget(GadgetId id, GadgetEvent event, QPoint clientPos = {});
    void onDrop(const std::vector<std::string>& paths);  // the names as bytes
    void onClose();

    // Start-up: the first font file named on the command line is loaded as a file dropped on the
    // window is, into glyph 0 onwards (the cursor glyph at start-up). `arguments`: argv as the system
    // gave it once QApplication has taken out Qt's own options, so that any file name opens; before
    // "--", an argument that begins with '-' is an option, not a name.
    void loadStartupFont(const std::vector<std::string>& arguments);

    // Whether a drop on a cell is the drag of a cell of this window that is under way.
    bool acceptsCellDrop(const QMimeData& mime) const;

    void redraw();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createGadgets();
    void buildMenus();
    void addCommandAction(QAction* action, CommandId id);
    void startCellDrag(int source);
    QMimeData* cellDragData(int source) const;
    void requestQuit();
    void deleteAtCursor();
    void checkPair(CommandId on, CommandId off);
    bool isChecked(CommandId id) const;
    QString requestFile();
    void loadPath(const std::string& path);  // the name as bytes, shown as text only in a message
    void saveFont(std::size_t size);
    void exportFont();
    void importSheet();
    void showMessage(const Message& message);

    FontBuffer fontBuffer;
    int dragSourceIndex = -1;
    bool quitFlag = false;
    QWidget* client = nullptr;
    std::array<GlyphCell*, kGlyphCount> cells{};
    ZoomView* zoom = nullptr;
    std::array<QAction*, kCommandIdLimit> actions{};
    QByteArray dragMark;
};

}  // namespace morvane

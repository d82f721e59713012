// The font editor's window: glyph cells, zoom view, menus, shortcuts, polled keys, drags and drops.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QMainWindow>
#include <QMimeData>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "edit_history.h"
#include "glyph_buffer.h"
#include "platform/window_tables.h"

namespace morvane {

// Identifiers of the menu items, shortcuts and polled keys; part of the design: never renumber. 1,
// 5 and 38 are unassigned; the next free number is 41. A new command gets its row in kMenu (or
// kShortcuts) and its case in onMenu.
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
    Undo = 33,
    Redo = 34,
    Copy = 35,
    Cut = 36,
    Paste = 37,
    Preview = 39,
    ImportUdg = 40,
};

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

// A click is a left button released over the gadget it was pressed on; on a cell with Shift held it
// is a ShiftClick, which ends the run of glyphs that starts at the cursor. A drop on a gadget goes
// to onDrop.
enum class GadgetEvent { LeftClick, DragStart, ShiftClick };

// Window geometry, in pixels of the client area below the menu bar.
inline constexpr int kClientWidth = 400;
inline constexpr int kClientHeight = 288;
inline constexpr int kCellSize = 16;
inline constexpr int kCellPitch = 17;  // one pixel of window background between cells
inline constexpr int kZoomX = 272;
inline constexpr int kZoomSize = 128;
inline constexpr int kZoomPitch = 16;  // each glyph pixel is a 15 x 15 box with a 1-pixel gap

enum class GadgetKind { ZoomView, Cell };

// The 256 cells: 16 to a row, on a 17-pixel pitch across and down.
inline constexpr kit::GadgetRun kCellGrid{kGlyphCount, kGridColumns, kCellPitch, kCellPitch};

// In creation order. Neither kind takes the keyboard focus; both show images, so no caption. A
// cell's tooltip names its glyph (cellToolTip); the zoom view has none.
inline constexpr kit::GadgetRow<GadgetId, GadgetKind> kGadgets[] = {
    // The cursor glyph 16 times enlarged, right of the grid, as wide as the rest of the window.
    {GadgetId::ZoomView, GadgetKind::ZoomView, kZoomX, 0, kZoomSize, kZoomSize, "", "zoom view"},
    // The 16 x 16 grid from the top-left corner: cell i in column i % 16 and row i / 16.
    {GadgetId::FirstCell, GadgetKind::Cell, 0, 0, kCellSize, kCellSize, "", "", kCellGrid},
};

// The kind of gadget `id`, from the row of kGadgets whose run holds it.
[[nodiscard]] constexpr GadgetKind kindOf(GadgetId id) {
    for (const auto& row : kGadgets) {
        const int first = static_cast<int>(row.id);
        if (static_cast<int>(id) >= first && static_cast<int>(id) < first + row.run.count) {
            return row.kind;
        }
    }
    return GadgetKind::Cell;
}

// The menu bar, top to bottom. An item's label shows its keys as text after a tab; the shortcut
// itself is an action of the window with the item's identifier, like the shortcuts that have no item.
inline constexpr kit::MenuRow<CommandId> kMenu[] = {
    {kit::MenuEntry::Menu, "File"},
    {kit::MenuEntry::Item, "Open\tCtrl+O", CommandId::Open, Qt::CTRL | Qt::Key_O},
    {kit::MenuEntry::Submenu, "Save"},
    {kit::MenuEntry::Item, "ZX 96 chars(768bytes)", CommandId::SaveZx},
    {kit::MenuEntry::Item, "Atari 128 chars(1024bytes)", CommandId::SaveAtari},
    {kit::MenuEntry::Item, "IBM 256 chars(2048bytes)", CommandId::SaveIbm},
    {kit::MenuEntry::Separator, ""},
    {kit::MenuEntry::Item, "save from begin", CommandId::SaveFromBegin, {}, kit::Check::On},
    {kit::MenuEntry::Item, "save from cursor", CommandId::SaveFromCursor, {}, kit::Check::Off},
    {kit::MenuEntry::End, ""},
    {kit::MenuEntry::Separator, ""},
    {kit::MenuEntry::Submenu, "Charset"},
    {kit::MenuEntry::Item, "ZX Spectrum", CommandId::CharsetZxSpectrum},
    {kit::MenuEntry::Item, "Atari", CommandId::CharsetAtari},
    {kit::MenuEntry::Item, "MS-DOS VGA", CommandId::CharsetVga},
    {kit::MenuEntry::Item, "MS-DOS VGA cp866(rus)", CommandId::CharsetVgaCp866},
    {kit::MenuEntry::End, ""},
    {kit::MenuEntry::Separator, ""},
    {kit::MenuEntry::Item, "Quit\tCtrl+Q", CommandId::Quit, Qt::CTRL | Qt::Key_Q},
    {kit::MenuEntry::Item, "Export...", CommandId::Export},
    {kit::MenuEntry::Item, "Import PNG...", CommandId::ImportPng},
    {kit::MenuEntry::Item, "Import UDG...", CommandId::ImportUdg},
    {kit::MenuEntry::Menu, "Character"},
    {kit::MenuEntry::Item, "Clear", CommandId::Clear},
    // Delete and Insert are polled keys (kPolledKeys), not shortcuts, although the labels name them.
    {kit::MenuEntry::Item, "Delete\tDel", CommandId::Delete},
    {kit::MenuEntry::Item, "Insert\tIns", CommandId::Insert},
    {kit::MenuEntry::Item, "Invert", CommandId::Invert},
    {kit::MenuEntry::Item, "Reverse", CommandId::Reverse},
    {kit::MenuEntry::Item, "Clear all", CommandId::ClearAll},
    {kit::MenuEntry::Submenu, "Scroll"},
    {kit::MenuEntry::Item, "Scroll left\tCtrl+LeftArrow", CommandId::ScrollLeft, Qt::CTRL | Qt::Key_Left},
    {kit::MenuEntry::Item, "Scroll right\tCtrl+RightArrow", CommandId::ScrollRight, Qt::CTRL | Qt::Key_Right},
    {kit::MenuEntry::Item, "Scroll up\tCtrl+UpArrow", CommandId::ScrollUp, Qt::CTRL | Qt::Key_Up},
    {kit::MenuEntry::Item, "Scroll down\tctrl+DownArrow", CommandId::ScrollDown, Qt::CTRL | Qt::Key_Down},
    {kit::MenuEntry::End, ""},
    {kit::MenuEntry::Menu, "Drag Mode"},
    {kit::MenuEntry::Item, "Copy", CommandId::DragCopy, {}, kit::Check::On},
    {kit::MenuEntry::Item, "Swap", CommandId::DragSwap, {}, kit::Check::Off},
    {kit::MenuEntry::Menu, "Zoom"},
    {kit::MenuEntry::Item, "x1", CommandId::ZoomX1, {}, kit::Check::Off},
    {kit::MenuEntry::Item, "x2", CommandId::ZoomX2, {}, kit::Check::On},
    // Undo and redo reach every change of the font; Copy, Cut and Paste take the cursor glyph or
    // the run selected with Shift+click. Redo also has Ctrl+Y (kShortcuts).
    {kit::MenuEntry::Menu, "Edit"},
    {kit::MenuEntry::Item, "Undo\tCtrl+Z", CommandId::Undo, Qt::CTRL | Qt::Key_Z},
    {kit::MenuEntry::Item, "Redo\tCtrl+Shift+Z", CommandId::Redo, Qt::CTRL | Qt::SHIFT | Qt::Key_Z},
    {kit::MenuEntry::Separator, ""},
    {kit::MenuEntry::Item, "Copy\tCtrl+C", CommandId::Copy, Qt::CTRL | Qt::Key_C},
    {kit::MenuEntry::Item, "Cut\tCtrl+X", CommandId::Cut, Qt::CTRL | Qt::Key_X},
    {kit::MenuEntry::Item, "Paste\tCtrl+V", CommandId::Paste, Qt::CTRL | Qt::Key_V},
    {kit::MenuEntry::Menu, "Preview"},
    {kit::MenuEntry::Item, "Show preview\tCtrl+P", CommandId::Preview, Qt::CTRL | Qt::Key_P},
};

// Shortcuts without a menu item: the arrow keys move the cursor; Ctrl+Y redoes.
inline constexpr kit::ShortcutRow<CommandId> kShortcuts[] = {
    {Qt::Key_Left, CommandId::CursorLeft},
    {Qt::Key_Right, CommandId::CursorRight},
    {Qt::Key_Up, CommandId::CursorUp},
    {Qt::Key_Down, CommandId::CursorDown},
    // The second key of Redo, beside its menu item's Ctrl+Shift+Z.
    {Qt::CTRL | Qt::Key_Y, CommandId::Redo},
};

// Keys that act once per press that reaches this window, before the event that carries them is
// handled, as the command beside them; with any modifier held.
inline constexpr kit::ShortcutRow<CommandId> kPolledKeys[] = {
    {Qt::Key_Escape, CommandId::Quit},
    {Qt::Key_Delete, CommandId::Delete},
    {Qt::Key_Insert, CommandId::Insert},
};

// Window arithmetic, free of any widget.
[[nodiscard]] QChar codePageChar(std::uint8_t code);  // the byte as a character of code page 1251
[[nodiscard]] QString cellToolTip(int index);
[[nodiscard]] QString windowTitleFor(int cursor);
// Paints glyph `index` into a 16 x 16 RGB888 image at scale 1 or 2, blue background for the cursor
// glyph, dark blue for the other glyphs of a selected run.
void paintCellImage(QImage& image, const FontBuffer& font, int index, int scale, bool selected = false);
// Paints the cursor glyph into a 128 x 128 RGB888 image, one 15 x 15 box per pixel.
void paintZoomImage(QImage& image, const FontBuffer& font);

// Opens the font editor's window. The first of `fileArguments` (the names given on the command
// line, as bytes, relative to the working folder) loads as a file dropped on the window does, into
// glyph 0 onwards, the cursor glyph at start-up.
[[nodiscard]] std::unique_ptr<QWidget> openEditorWindow(const std::vector<std::string>& fileArguments);

struct Message;
class GlyphCell;
class ZoomView;
class PreviewWindow;

class EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit EditorWindow(QWidget* parent = nullptr);
    ~EditorWindow() override;

    // The four event handlers: menu items, shortcuts and polled keys; gadgets; drops on a gadget
    // or (nullopt) on the window, where files dropped on a gadget also land; the close request.
    void onMenu(CommandId id);
    void onGadget(GadgetId id, GadgetEvent event);
    void onDrop(std::optional<GadgetId> target, const QMimeData& mime);
    [[nodiscard]] bool onClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The gadgets report their events and set what an event needs before they call a handler.
    friend class GlyphCell;
    friend class ZoomView;
    friend std::unique_ptr<QWidget> openEditorWindow(const std::vector<std::string>& fileArguments);

    void createGadgets();
    // What cell `index` shows and what a drag of it carries.
    [[nodiscard]] const QImage& cellImage(int index) const;
    void startCellDrag(int source);
    [[nodiscard]] QMimeData* cellDragData(int source) const;
    // Whether a drop on a cell is the drag of a cell of this window that is under way.
    [[nodiscard]] bool acceptsCellDrop(const QMimeData& mime) const;
    void loadFirstOf(const std::vector<std::string>& paths);
    void deleteAtCursor();
    void checkPair(CommandId on, CommandId off);
    [[nodiscard]] bool isChecked(CommandId id) const;
    [[nodiscard]] QString requestFile();
    void loadPath(const std::string& path);  // the name as bytes, shown as text only in a message
    void saveFont(std::size_t size);
    void exportFont();
    void importSheet();
    // The glyphs Copy and Cut take: the cursor glyph, or the run from it to the Shift+clicked one.
    [[nodiscard]] int runEnd() const;
    void copyGlyphs();
    void pasteGlyphsFromClipboard();
    void importUdg();
    [[nodiscard]] std::optional<QString> importedFile(const char* title, const QString& filter);
    void showMessage(const Message& message);
    void showPreview();
    void redraw();

    FontBuffer fontBuffer;
    EditHistory history;    // every change of fontBuffer, recorded by the handlers
    int selectionEnd = -1;  // the Shift+clicked glyph; none (-1) once the cursor moves
    int dragSourceIndex = -1;
    QPoint zoomClick;  // where the click on the zoom view being handled was, in client-area coordinates
    QWidget* client = nullptr;
    std::array<GlyphCell*, kGlyphCount> cells{};
    ZoomView* zoom = nullptr;
    kit::CommandActions<CommandId> commands;  // the menu item of each command, or its shortcut
    QByteArray dragMark;
    // The preview window, made when first asked for; it follows every change of the font while shown.
    std::unique_ptr<PreviewWindow> preview;
};

}  // namespace morvane

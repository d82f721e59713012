// The font editor's window: the 16 x 16 grid of glyph cells, the zoom view, menus, shortcuts,
// polled keys, cell drags and file drops, each turned into a call of the logic modules and a redraw.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <QImage>
#include <QMainWindow>
#include <QPoint>
#include <QString>

#include "font_files.h"
#include "glyph_buffer.h"

class QAction;
class QDrag;
class QMimeData;

namespace morvane {

// Identifiers of the menu items and shortcuts. The numbers are fixed: 1 and 5 are unassigned.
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
};
inline constexpr int kCommandIdLimit = 31;

// Gadget identifiers: cells 0-255 are glyphs 0-255, 256 is the zoom view.
inline constexpr int kZoomViewId = 256;
enum class GadgetEvent { LeftClick, DragStart, Drop };

// Window geometry, in pixels of the client area below the menu bar.
inline constexpr int kClientWidth = 400;
inline constexpr int kClientHeight = 288;
inline constexpr int kCellSize = 16;
inline constexpr int kCellPitch = 17;  // one pixel of window background between cells
inline constexpr int kZoomX = 272;
inline constexpr int kZoomSize = 128;
inline constexpr int kZoomPitch = 16;  // each glyph pixel is a 15 x 15 box with a 1-pixel gap

// The boxes a message can show; titles and texts live in one switch of the window.
enum class Notice { DeleteRefused, RequesterCanceled, ReadError, WriteError };

// Window arithmetic, free of any widget.
QPoint cellPosition(int index);
QChar codePageChar(std::uint8_t code);  // the byte as a character of code page 1251
QString cellToolTip(int index);
QString windowTitleFor(int cursor);
// Paints glyph `index` into a 16 x 16 RGB888 image at scale 1 or 2, blue background for the cursor glyph.
void paintCellImage(QImage& image, const FontBuffer& font, int index, int scale);
// Paints the cursor glyph into a 128 x 128 RGB888 image, one 15 x 15 box per pixel.
void paintZoomImage(QImage& image, const FontBuffer& font);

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
    QWidget* cell(int index) const;
    QWidget* zoomView() const;
    QWidget* clientArea() const { return client; }
    const QImage& cellImage(int index) const;
    const QImage& zoomImage() const;

    // What a drag of cell `source` carries: its image and a mark that only this window accepts.
    QMimeData* cellDragData(int source) const;
    // Runs the system's drag loop for a cell drag; replaceable so that tests can drop in its place.
    void setDragRunner(std::function<void(QDrag&)> runner) { dragRunner = std::move(runner); }

    // Event handlers; each ends with a redraw.
    void onCommand(CommandId id);
    void onGadget(int gadgetId, GadgetEvent type, QPoint clientPos = {});
    void onDrop(const QMimeData& mime);
    bool acceptsCellDrop(const QMimeData& mime) const;

    void redraw();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenus();
    void buildShortcuts();
    void pollKey(int key);
    void requestQuit();
    void deleteAtCursor();
    void checkPair(CommandId on, CommandId off);
    bool isChecked(CommandId id) const;
    QString requestFile();
    void loadPath(const std::string& path);  // the name as bytes, shown as text only in a message
    void saveFont(std::size_t size);
    void showNotice(Notice notice, const QString& path = {});

    FontBuffer fontBuffer;
    int dragSourceIndex = -1;
    bool quitFlag = false;
    QWidget* client = nullptr;
    std::array<GlyphCell*, kGlyphCount> cells{};
    ZoomView* zoom = nullptr;
    std::array<QAction*, kCommandIdLimit> actions{};
    std::function<void(QDrag&)> dragRunner;
    QByteArray dragMark;
};

}  // namespace morvane

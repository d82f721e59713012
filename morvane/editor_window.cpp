// The font editor's window: gadgets, menus, event dispatch, drags and drops, and the redraw.
#include "editor_window.h"

#include <algorithm>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDrag>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "batch.h"
#include "charsets.h"
#include "font_files.h"
#include "glyph_clipboard.h"
#include "messages.h"
#include "platform/file_access.h"
#include "platform/startup.h"
#include "preview_window.h"

namespace morvane {

namespace {

// Characters 128-255 of code page 1251, the single-byte code page the title and tooltips use.
// 0x98 is unassigned there and shows as the replacement character.
constexpr std::array<char16_t, 128> kCodePage1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88-8F
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98-9F
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0-A7
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8-AF
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0-B7
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8-BF
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0-C7 А-З
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8-CF И-П
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0-D7 Р-Ч
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8-DF Ш-Я
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0-E7 а-з
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8-EF и-п
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0-F7 р-ч
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8-FF ш-я
};

// The requester's pattern list, first entry preselected. Qt's "*" stands for every file; its
// "*.*" would hide names without a dot.
constexpr const char* kFontFilters[] = {"FNT (*.fnt)", "Binary (*.bin)", "All files (*)"};

constexpr char kRequesterTitle[] = "Please choose file to load";

// The formats of "Export...", chosen by the requester's file filter; each writes what the batch mode's
// format writes with no other option (the whole font, or the glyphs the format holds).
struct ExportFilterRow {
    const char* filter;
    BatchFormat format;
};
constexpr ExportFilterRow kExportFilters[] = {
    {"Raw font, 2048 bytes (*.fnt)", BatchFormat::Raw2048},
    {"Assembler, binary DEFB (*.asm)", BatchFormat::AsmBin},
    {"Assembler, hexadecimal DEFB (*.asm)", BatchFormat::AsmHex},
    {"C array (*.c *.h)", BatchFormat::C},
    {"PNG sheet, 16 x 16 glyphs (*.png)", BatchFormat::Png},
    {"ZX UDG, glyphs 144-164 (*.udg)", BatchFormat::Udg},
    {"ZX BASIC DATA, UDGs (*.bas *.txt)", BatchFormat::BasicUdg},
    {"ZX BASIC DATA, characters 32-127 (*.bas *.txt)", BatchFormat::BasicCharset},
    {"FZX proportional font (*.fzx)", BatchFormat::Fzx},
    {"ZX tape that shows the font (*.tap)", BatchFormat::Tap},
};
constexpr char kExportTitle[] = "Export font";
constexpr char kImportTitle[] = "Import PNG sheet";
constexpr char kImportUdgTitle[] = "Import UDG";
constexpr char kCellDragFormat[] = "application/x-morvane-cell";
// The clipboard's raw form: the glyphs' bytes, 8 a glyph, as another morvane pastes them.
constexpr char kGlyphsFormat[] = "application/x-morvane-glyphs";

// Fills a size x size box of an RGB888 image, whose rows are `stride` bytes apart.
void fillBox(std::uint8_t* bits, qsizetype stride, int x, int y, int size, const std::uint8_t* rgb) {
    for (int row = y; row < y + size; ++row) {
        std::uint8_t* pixel = bits + row * stride + x * 3;
        for (int column = 0; column < size; ++column) {
            pixel[0] = rgb[0];
            pixel[1] = rgb[1];
            pixel[2] = rgb[2];
            pixel += 3;
        }
    }
}

constexpr std::uint8_t kWhite[3] = {255, 255, 255};
constexpr std::uint8_t kBlack[3] = {0, 0, 0};
constexpr std::uint8_t kBlue[3] = {0, 0, 255};
constexpr std::uint8_t kDarkBlue[3] = {0, 0, 128};

QIcon programIcon() {
    // Glyph "M" at 4x on blue, drawn like a cell of the grid.
    static constexpr std::uint8_t kRows[8] = {0x00, 0x42, 0x66, 0x5A, 0x42, 0x42, 0x42, 0x00};
    QImage image(32, 32, QImage::Format_RGB888);
    image.fill(QColor(0, 0, 255));
    for (int j = 0; j < 8; ++j) {
        for (int k = 0; k < 8; ++k) {
            if ((kRows[j] & (0x80U >> k)) != 0) {
                fillBox(image.bits(), image.bytesPerLine(), 4 * k, 4 * j, 4, kWhite);
            }
        }
    }
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace

// A widget that shows an image the window renders into; the image covers the whole widget. The
// gadget classes have their own meta-objects, so that each goes by its own class name (className,
// qobject_cast, inherits) rather than QWidget's.
class ImageView : public QWidget {
    Q_OBJECT

public:
    ImageView(int size, QWidget* parent) : QWidget(parent), image(size, size, QImage::Format_RGB888) {
        image.fill(Qt::black);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    QImage image;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    }
};

// A glyph cell: shows its image, reports clicks and drag starts, takes drops of other cells.
class GlyphCell : public ImageView {
    Q_OBJECT

public:
    GlyphCell(EditorWindow& owner, GadgetId gadget, QWidget* parent)
        : ImageView(kCellSize, parent), window(owner), id(gadget) {
        setToolTip(cellToolTip(glyphOf(id)));
        setAcceptDrops(true);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            pressed = true;
            pressPos = event->position().toPoint();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (pressed && (event->buttons() & Qt::LeftButton) &&
            (event->position().toPoint() - pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            pressed = false;
            window.onGadget(id, GadgetEvent::DragStart);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool click =
            pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        pressed = false;
        if (click) {
            window.onGadget(id, event->modifiers().testFlag(Qt::ShiftModifier) ? GadgetEvent::ShiftClick
                                                                               : GadgetEvent::LeftClick);
        }
    }
    // The second press of a double click is not a click (Qt would otherwise treat it as one).
    void mouseDoubleClickEvent(QMouseEvent*) override { pressed = false; }
    // Only a drag of one of this window's cells is taken; anything else (files, foreign images)
    // passes on to the window.
    void dragEnterEvent(QDragEnterEvent* event) override {
        kit::takeAsCopy(event, window.acceptsCellDrop(*event->mimeData()));
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        kit::takeAsCopy(event, window.acceptsCellDrop(*event->mimeData()));
    }
    void dropEvent(QDropEvent* event) override {
        if (kit::takeAsCopy(event, window.acceptsCellDrop(*event->mimeData()))) {
            window.onDrop(id, *event->mimeData());
        }
    }

private:
    EditorWindow& window;
    GadgetId id;
    bool pressed = false;
    QPoint pressPos;
};

// The zoom view: the cursor glyph 16 times enlarged; a click flips the pixel under the pointer.
class ZoomView : public ImageView {
    Q_OBJECT

public:
    ZoomView(EditorWindow& owner, QWidget* parent) : ImageView(kZoomSize, parent), window(owner) {}

protected:
    void mousePressEvent(QMouseEvent* event) override { pressed = event->button() == Qt::LeftButton; }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPoint pos = event->position().toPoint();
        const bool click = pressed && event->button() == Qt::LeftButton && rect().contains(pos);
        pressed = false;
        if (click) {
            window.zoomClick = mapToParent(pos);
            window.onGadget(GadgetId::ZoomView, GadgetEvent::LeftClick);
        }
    }
    // A double click flips the pixel once, not twice: its second press is no click.
    void mouseDoubleClickEvent(QMouseEvent*) override { pressed = false; }

private:
    EditorWindow& window;
    bool pressed = false;
};

QChar codePageChar(std::uint8_t code) {
    return code < 128 ? QChar(static_cast<char16_t>(code)) : QChar(kCodePage1251High[code - 128U]);
}

QString cellToolTip(int index) {
    const QChar shown = index < 32 ? QChar(u' ') : codePageChar(static_cast<std::uint8_t>(index));
    return QString::number(index) + QStringLiteral(",'") + shown + QLatin1Char('\'');
}

QString windowTitleFor(int cursor) {
    QString title = QStringLiteral("Morvane,char:") + QString::number(cursor);
    if (cursor >= 32) {
        title += QStringLiteral(",'") + codePageChar(static_cast<std::uint8_t>(cursor)) + QLatin1Char('\'');
    }
    return title;
}

void paintCellImage(QImage& image, const FontBuffer& font, int index, int scale, bool selected) {
    image.fill(Qt::black);
    std::uint8_t* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const std::uint8_t* background = index == font.cursor ? kBlue : selected ? kDarkBlue : kBlack;
    const std::uint8_t* rows = font.bytes.data() + static_cast<std::size_t>(index) * kGlyphRows;
    // Boxes are always 2 x 2: at scale 1 each later box covers part of the previous ones, which
    // leaves the glyph at natural size with its last column and row repeated once.
    for (int j = 0; j < kGlyphRows; ++j) {
        for (int k = 0; k < 8; ++k) {
            const bool set = (rows[j] & (0x80U >> k)) != 0;
            fillBox(bits, stride, scale * k, scale * j, 2, set ? kWhite : background);
        }
    }
}

void paintZoomImage(QImage& image, const FontBuffer& font) {
    image.fill(Qt::black);
    std::uint8_t* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const std::uint8_t* rows = font.bytes.data() + static_cast<std::size_t>(font.cursor) * kGlyphRows;
    for (int j = 0; j < kGlyphRows; ++j) {
        for (int k = 0; k < 8; ++k) {
            if ((rows[j] & (0x80U >> k)) != 0) {
                fillBox(bits, stride, kZoomPitch * k, kZoomPitch * j, kZoomPitch - 1, kWhite);
            }
        }
    }
}

EditorWindow::EditorWindow(QWidget* parent) : QMainWindow(parent) {
    // The program keeps no settings: Qt's own file dialog would write its history, last folder and
    // view state to QtProject.conf in the user's configuration folder when it closes, so that a
    // later run, and other Qt programs, would show earlier folders.
    kit::keepNoSettings();

    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Morvane 0.1a"));
    setWindowIcon(programIcon());
    dragMark = QByteArray::number(QCoreApplication::applicationPid()) + ':' +
               QByteArray::number(reinterpret_cast<quintptr>(this), 16);

    client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    createGadgets();
    setAcceptDrops(true);
    kit::buildMenuBar<CommandId>(menuBar(), kMenu, kShortcuts, this, commands);

    setFixedSize(kClientWidth, menuBar()->sizeHint().height() + kClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    redraw();

    qApp->installEventFilter(this);
}

EditorWindow::~EditorWindow() {
    qApp->removeEventFilter(this);
}

// One loop over kGadgets; a row may stand for a run of gadgets.
void EditorWindow::createGadgets() {
    for (const auto& row : kGadgets) {
        for (int k = 0; k < row.run.count; ++k) {
            const GadgetId id = kit::gadgetIdOf(row, k);
            ImageView* view = nullptr;
            switch (row.kind) {
                case GadgetKind::ZoomView:
                    zoom = new ZoomView(*this, client);
                    view = zoom;
                    break;
                case GadgetKind::Cell:
                    cells[static_cast<std::size_t>(glyphOf(id))] = new GlyphCell(*this, id, client);
                    view = cells[static_cast<std::size_t>(glyphOf(id))];
                    break;
            }
            const QString name = kit::gadgetName(row, k);
            view->setObjectName(name);
            view->setAccessibleName(name);
            view->setGeometry(kit::gadgetGeometry(row, k));
        }
    }
}

const QImage& EditorWindow::cellImage(int index) const {
    return cells[static_cast<std::size_t>(index)]->image;
}

bool EditorWindow::isChecked(CommandId id) const {
    return commands[id]->isChecked();
}

void EditorWindow::checkPair(CommandId on, CommandId off) {
    commands[on]->setChecked(true);
    commands[off]->setChecked(false);
}

// Each handler keeps the font as it was and hands both sides to the history once the command is
// done: the commands write the font themselves, and only the window knows that one ran.
void EditorWindow::onMenu(CommandId id) {
    const FontBuffer before = fontBuffer;
    switch (id) {
        case CommandId::Open: {
            const QString path = requestFile();
            if (path.isEmpty()) {
                showMessage(messageFor(Notice::RequesterCanceled));
            } else {
                loadPath(QFile::encodeName(path).toStdString());
            }
            break;
        }
        case CommandId::SaveZx:
            saveFont(kSaveZxBytes);
            break;
        case CommandId::SaveAtari:
            saveFont(kSaveAtariBytes);
            break;
        case CommandId::SaveIbm:
            saveFont(kSaveIbmBytes);
            break;
        case CommandId::Quit:  // with no question and nothing saved
            kit::closeAfterThisEvent(this);
            break;
        case CommandId::Export:
            exportFont();
            break;
        case CommandId::ImportPng:
            importSheet();
            break;
        case CommandId::ImportUdg:
            importUdg();
            break;
        case CommandId::Clear:
            clearGlyph(fontBuffer);
            break;
        case CommandId::Delete:
            deleteAtCursor();
            break;
        case CommandId::Invert:
            invertGlyph(fontBuffer);
            break;
        case CommandId::Insert:
            insertGlyph(fontBuffer);
            break;
        case CommandId::ClearAll:
            clearAll(fontBuffer);
            break;
        case CommandId::Reverse:
            reverseGlyph(fontBuffer);
            break;
        case CommandId::DragSwap:
            checkPair(CommandId::DragSwap, CommandId::DragCopy);
            break;
        case CommandId::DragCopy:
            checkPair(CommandId::DragCopy, CommandId::DragSwap);
            break;
        case CommandId::CharsetZxSpectrum:
            loadCharset(fontBuffer, Charset::ZxSpectrum);
            break;
        case CommandId::CharsetAtari:
            loadCharset(fontBuffer, Charset::Atari);
            break;
        case CommandId::CharsetVgaCp866:
            loadCharset(fontBuffer, Charset::VgaCp866);
            break;
        case CommandId::CharsetVga:
            loadCharset(fontBuffer, Charset::Vga);
            break;
        case CommandId::SaveFromBegin:
            checkPair(CommandId::SaveFromBegin, CommandId::SaveFromCursor);
            break;
        case CommandId::SaveFromCursor:
            checkPair(CommandId::SaveFromCursor, CommandId::SaveFromBegin);
            break;
        case CommandId::ZoomX1:
            checkPair(CommandId::ZoomX1, CommandId::ZoomX2);
            break;
        case CommandId::ZoomX2:
            checkPair(CommandId::ZoomX2, CommandId::ZoomX1);
            break;
        case CommandId::ScrollRight:
            scrollRight(fontBuffer);
            break;
        case CommandId::ScrollLeft:
            scrollLeft(fontBuffer);
            break;
        case CommandId::ScrollDown:
            scrollDown(fontBuffer);
            break;
        case CommandId::ScrollUp:
            scrollUp(fontBuffer);
            break;
        case CommandId::CursorUp:
            moveCursor(fontBuffer, Direction::Up);
            break;
        case CommandId::CursorDown:
            moveCursor(fontBuffer, Direction::Down);
            break;
        case CommandId::CursorLeft:
            moveCursor(fontBuffer, Direction::Left);
            break;
        case CommandId::CursorRight:
            moveCursor(fontBuffer, Direction::Right);
            break;
        case CommandId::Undo:
            history.undo(fontBuffer);
            selectionEnd = -1;
            redraw();
            return;
        case CommandId::Redo:
            history.redo(fontBuffer);
            selectionEnd = -1;
            redraw();
            return;
        case CommandId::Copy:
            copyGlyphs();
            break;
        case CommandId::Cut:
            copyGlyphs();
            clearGlyphRun(fontBuffer, fontBuffer.cursor, runEnd());
            break;
        case CommandId::Paste:
            pasteGlyphsFromClipboard();
            break;
        case CommandId::Preview:
            showPreview();
            break;
    }
    history.record(before, fontBuffer);
    if (fontBuffer.cursor != before.cursor) {
        selectionEnd = -1;
    }
    redraw();
}

void EditorWindow::onGadget(GadgetId id, GadgetEvent event) {
    const FontBuffer before = fontBuffer;
    switch (event) {
        case GadgetEvent::LeftClick:
            if (kindOf(id) == GadgetKind::ZoomView) {
                togglePixel(fontBuffer, (zoomClick.x() - kZoomX) / kZoomPitch, zoomClick.y() / kZoomPitch);
            } else {
                selectGlyph(fontBuffer, glyphOf(id));
                selectionEnd = -1;
            }
            break;
        case GadgetEvent::ShiftClick:  // on a cell
            selectionEnd = glyphOf(id);
            break;
        case GadgetEvent::DragStart:  // from a cell; the drop, inside the drag, records its change
            startCellDrag(glyphOf(id));
            return;
    }
    history.record(before, fontBuffer);
    redraw();
}

void EditorWindow::startCellDrag(int source) {
    if (source < 0 || source >= kGlyphCount) {
        return;
    }
    // The source is known before the system drag loop runs, because the drop on the target cell
    // arrives inside that loop.
    dragSourceIndex = source;
    auto* drag = new QDrag(cells[static_cast<std::size_t>(source)]);
    drag->setMimeData(cellDragData(source));
    drag->setPixmap(QPixmap::fromImage(cellImage(source)));
    drag->exec(Qt::CopyAction);
    drag->deleteLater();
    // A drag that ended anywhere but on a cell leaves no source behind for a later drop.
    dragSourceIndex = -1;
}

// What a drag of cell `source` carries: its image and a mark that only this window accepts.
QMimeData* EditorWindow::cellDragData(int source) const {
    auto* mime = new QMimeData;
    mime->setImageData(cellImage(source));
    mime->setData(QString::fromLatin1(kCellDragFormat), dragMark + ' ' + QByteArray::number(source));
    return mime;
}

bool EditorWindow::acceptsCellDrop(const QMimeData& mime) const {
    return dragSourceIndex >= 0 && mime.data(QString::fromLatin1(kCellDragFormat)) ==
                                       dragMark + ' ' + QByteArray::number(dragSourceIndex);
}

void EditorWindow::onDrop(std::optional<GadgetId> target, const QMimeData& mime) {
    const FontBuffer before = fontBuffer;
    if (!target) {
        // The names are read as the bytes the system sent: a name that is not UTF-8 would not
        // survive QUrl and QString.
        loadFirstOf(kit::droppedPaths(mime));
        history.record(before, fontBuffer);
        redraw();
        return;
    }
    switch (kindOf(*target)) {
        case GadgetKind::Cell:  // the drag of a cell, checked by the cell
            if (dragSourceIndex < 0) {
                return;
            }
            dragGlyph(fontBuffer, dragSourceIndex, glyphOf(*target),
                      isChecked(CommandId::DragSwap) ? DragMode::Swap : DragMode::Copy);
            dragSourceIndex = -1;
            break;
        case GadgetKind::ZoomView:  // takes no drop: files pass on to the window
            return;
    }
    history.record(before, fontBuffer);
    redraw();
}

// The close box, Quit and Escape end the program with no question and nothing saved.
bool EditorWindow::onClose() {
    return true;
}

// Further files are ignored.
void EditorWindow::loadFirstOf(const std::vector<std::string>& paths) {
    if (!paths.empty()) {
        loadPath(paths.front());
    }
}

std::unique_ptr<QWidget> openEditorWindow(const std::vector<std::string>& fileArguments) {
    auto window = std::make_unique<EditorWindow>();
    window->show();
    window->loadFirstOf(fileArguments);
    window->redraw();
    return window;
}

// The window takes files only; text and images dropped beside the cells are refused.
void EditorWindow::dragEnterEvent(QDragEnterEvent* event) {
    kit::takeAsCopy(event, event->mimeData()->hasUrls());
}

void EditorWindow::dragMoveEvent(QDragMoveEvent* event) {
    kit::takeAsCopy(event, event->mimeData()->hasUrls());
}

void EditorWindow::dropEvent(QDropEvent* event) {
    if (kit::takeAsCopy(event, event->mimeData()->hasUrls())) {
        onDrop(std::nullopt, *event->mimeData());
    }
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    if (onClose()) {
        // The program ends with this window: the preview does not stay behind on its own.
        if (preview != nullptr) {
            preview->close();
        }
        event->accept();
    } else {
        event->ignore();
    }
}

// Escape, Delete and Insert act once per press that reaches this window, before the key event
// itself is delivered. Key events are first sent to the window's QWindow, once per press; presses
// in a modal dialog, a popup menu or another program go to other windows and are not counted.
// Like the shortcuts, the keys count only while this window is the active one.
bool EditorWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched != nullptr && watched == windowHandle() &&
        isActiveWindow()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        for (const kit::ShortcutRow<CommandId>& row : kPolledKeys) {
            if (row.keys.key() == key->key() && !key->isAutoRepeat()) {
                onMenu(row.id);
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void EditorWindow::deleteAtCursor() {
    if (deleteGlyph(fontBuffer) == DeleteResult::RefusedAtLastGlyph) {
        showMessage(messageFor(Notice::DeleteRefused));
    }
}

// The one requester for loading and saving: opens in the working directory with no name filled
// in, takes names of files that do not exist yet and asks nothing before replacing a file.
QString EditorWindow::requestFile() {
    QStringList filters;
    for (const char* filter : kFontFilters) {
        filters << QString::fromLatin1(filter);
    }
    QFileDialog dialog(this, QString::fromLatin1(kRequesterTitle), QDir::currentPath());
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void EditorWindow::loadPath(const std::string& path) {
    switch (loadFontFile(fontBuffer, path)) {
        case LoadResult::Loaded:
        case LoadResult::TooLarge:  // silently not loaded
            break;
        case LoadResult::CannotOpen:
        case LoadResult::CannotRead:
            showMessage(messageFor(Notice::ReadError, QFile::decodeName(QByteArray::fromStdString(path))));
            break;
    }
}

void EditorWindow::saveFont(std::size_t size) {
    const QString chosen = requestFile();
    if (chosen.isEmpty()) {
        showMessage(messageFor(Notice::RequesterCanceled));
        return;
    }
    const std::string name = withFontExtension(QFile::encodeName(chosen).toStdString());
    const SaveOrigin origin =
        isChecked(CommandId::SaveFromCursor) ? SaveOrigin::FromCursor : SaveOrigin::FromBegin;
    switch (saveFontFile(fontBuffer, name, size, origin)) {
        case SaveResult::Saved:
            break;
        case SaveResult::CannotCreate:
        case SaveResult::WriteFailed:
            showMessage(messageFor(Notice::WriteError));
            break;
    }
}

// As the batch mode's export: the requester's file filter gives the format.
void EditorWindow::exportFont() {
    QStringList filters;
    for (const ExportFilterRow& row : kExportFilters) {
        filters << QString::fromLatin1(row.filter);
    }
    QFileDialog dialog(this, QString::fromLatin1(kExportTitle), QDir::currentPath());
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
    const QStringList files = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    if (files.isEmpty()) {
        showMessage(messageFor(Notice::RequesterCanceled));
        return;
    }
    BatchRequest request;
    request.format =
        kExportFilters[std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter()))].format;
    if (kit::replaceFile(QFile::encodeName(files.first()).toStdString(),
                         exportedBytes(fontBuffer, request)) != kit::ReplaceOutcome::Replaced) {
        showMessage(messageFor(Notice::WriteError));
    }
}

// The file an import requester gives, or nothing (and the box that says so) when it is canceled.
std::optional<QString> EditorWindow::importedFile(const char* title, const QString& filter) {
    QFileDialog dialog(this, QString::fromLatin1(title), QDir::currentPath());
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({filter, QStringLiteral("All files (*)")});
    const QStringList files = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    if (files.isEmpty()) {
        showMessage(messageFor(Notice::RequesterCanceled));
        return std::nullopt;
    }
    return files.first();
}

// As the batch mode's --import-png, at the cursor glyph as Open loads.
void EditorWindow::importSheet() {
    const std::optional<QString> file = importedFile(kImportTitle, QStringLiteral("PNG (*.png)"));
    if (!file) {
        return;
    }
    if (const std::optional<BatchFault> fault =
            importPngSheet(fontBuffer, QFile::encodeName(*file).toStdString(), fontBuffer.cursor,
                           kit::ReadFrom::OrdinaryFiles)) {
        showMessage(
            messageFor(*fault == BatchFault::SheetSize ? Notice::SheetRefused : Notice::ReadError, *file));
    }
}

int EditorWindow::runEnd() const {
    return selectionEnd >= 0 ? selectionEnd : fontBuffer.cursor;
}

// Two forms at once: the raw bytes for another morvane, and the text form for anything else.
void EditorWindow::copyGlyphs() {
    const std::vector<std::uint8_t> bytes = glyphRun(fontBuffer, fontBuffer.cursor, runEnd());
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kGlyphsFormat), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                                 static_cast<qsizetype>(bytes.size())));
    mime->setText(QString::fromStdString(glyphsAsText(bytes)));
    QGuiApplication::clipboard()->setMimeData(mime);
}

// The raw form first; when it is missing or not whole glyphs, the text form.
void EditorWindow::pasteGlyphsFromClipboard() {
    std::vector<std::uint8_t> bytes;
    if (const QMimeData* mime = QGuiApplication::clipboard()->mimeData()) {
        const QByteArray raw = mime->data(QString::fromLatin1(kGlyphsFormat));
        if (!raw.isEmpty() && raw.size() % kGlyphRows == 0) {
            bytes.assign(raw.begin(), raw.end());
        } else if (mime->hasText()) {
            bytes = glyphsFromText(mime->text().toStdString()).value_or(std::vector<std::uint8_t>{});
        }
    }
    switch (pasteGlyphs(fontBuffer, bytes)) {
        case PasteResult::Pasted:
            break;
        case PasteResult::NoGlyphs:
            showMessage(messageFor(Notice::PasteNoGlyphs));
            break;
        case PasteResult::DoesNotFit:
            showMessage(messageFor(Notice::PasteDoesNotFit));
            break;
    }
}

// As the batch mode's --import-udg: glyphs 144-164, wherever the cursor is.
void EditorWindow::importUdg() {
    const std::optional<QString> file = importedFile(kImportUdgTitle, QStringLiteral("UDG (*.udg)"));
    if (!file) {
        return;
    }
    if (const std::optional<BatchFault> fault =
            importUdgFile(fontBuffer, QFile::encodeName(*file).toStdString(), kit::ReadFrom::OrdinaryFiles)) {
        showMessage(
            messageFor(*fault == BatchFault::UdgSize ? Notice::UdgRefused : Notice::ReadError, *file));
    }
}

void EditorWindow::showMessage(const Message& message) {
    QMessageBox box(QMessageBox::NoIcon, message.title, message.text, QMessageBox::Ok, this);
    // A text may hold a file name, which is shown as it is: never taken for rich text, whose tags
    // would change what the box shows and could make it load images.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// A separate window, not owned by this one's widget tree, so that it is no transient of the editor
// and can stand anywhere beside it.
void EditorWindow::showPreview() {
    if (preview == nullptr) {
        preview = std::make_unique<PreviewWindow>();
        preview->setWindowIcon(windowIcon());
    }
    preview->showFont(fontBuffer.bytes);
    preview->show();
    preview->raise();
    preview->activateWindow();
}

void EditorWindow::redraw() {
    if (preview != nullptr && preview->isVisible()) {
        preview->showFont(fontBuffer.bytes);
    }
    setWindowTitle(windowTitleFor(fontBuffer.cursor));
    const int scale = isChecked(CommandId::ZoomX2) ? 2 : 1;
    const int runFirst = std::min(fontBuffer.cursor, runEnd());
    const int runLast = std::max(fontBuffer.cursor, runEnd());
    for (int i = 0; i < kGlyphCount; ++i) {
        GlyphCell* glyphCell = cells[static_cast<std::size_t>(i)];
        paintCellImage(glyphCell->image, fontBuffer, i, scale, i >= runFirst && i <= runLast);
        glyphCell->update();
    }
    paintZoomImage(zoom->image, fontBuffer);
    zoom->update();
}

}  // namespace morvane

#include "editor_window.moc"

// Tests of the font editor's window under the offscreen platform.
#include "editor_window.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QChildEvent>
#include <QClipboard>
#include <QComboBox>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>
#include <QtTest>

#include "drop_events.h"
#include "file_faults.h"
#include "modal_dialogs.h"
#include "platform/command_line.h"
#include "preview_window.h"
#include "window_checks.h"

#include <sys/stat.h>

using namespace morvane;

namespace {

constexpr char kRequesterTitle[] = "Please choose file to load";

// The requester opens in the working directory with the FNT pattern chosen, every time.
void checkRequester(kit_test::ModalDialogs& dialogs, const QFileDialog& dialog) {
    if (dialog.directory().absolutePath() != QDir::currentPath()) {
        dialogs.problems << "requester opened in " + dialog.directory().absolutePath();
    }
    if (dialog.selectedNameFilter() != QStringLiteral("FNT (*.fnt)")) {
        dialogs.problems << "requester pattern " + dialog.selectedNameFilter();
    }
}

// Chooses `name` in the requester, after moving it to `folder` first when one is given, as a user does.
void chooseInRequester(kit_test::ModalDialogs& dialogs, const QString& name, const QString& folder = {}) {
    dialogs.expectFileDialog(QString::fromLatin1(kRequesterTitle),
                             [&dialogs, name, folder](QFileDialog& dialog) {
                                 checkRequester(dialogs, dialog);
                                 if (!folder.isEmpty()) {
                                     dialog.setDirectory(folder);
                                 }
                                 dialog.selectFile(name);
                                 static_cast<QDialog&>(dialog).accept();  // QFileDialog hides its override
                             });
}

void cancelRequester(kit_test::ModalDialogs& dialogs) {
    dialogs.expectFileDialog(QString::fromLatin1(kRequesterTitle), [&dialogs](QFileDialog& dialog) {
        checkRequester(dialogs, dialog);
        dialog.reject();
    });
}

// A key typed into the requester, which must not reach the main window.
void pressInRequester(kit_test::ModalDialogs& dialogs, Qt::Key key) {
    dialogs.expectFileDialog(QString::fromLatin1(kRequesterTitle), [&dialogs, key](QFileDialog& dialog) {
        checkRequester(dialogs, dialog);
        QTest::keyClick(dialog.windowHandle(), key);
        if (dialog.isVisible()) {
            dialog.reject();
        }
    });
}

// Files by the bytes of their names, through the kit's test helpers.
QByteArray readAll(const QString& path) {
    return QByteArray::fromStdString(kit_test::readBytes(QFile::encodeName(path).toStdString()));
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    kit_test::writeBytes(QFile::encodeName(path).toStdString(), bytes.toStdString());
}

QRgb rgb(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFFU;
}

constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kBlack = 0x000000;
constexpr QRgb kBlue = 0x0000FF;

// A gadget, found by its name as a screen reader finds it.
QWidget* gadgetOf(const EditorWindow& window, GadgetId id) {
    for (const auto& row : kGadgets) {
        for (int k = 0; k < row.run.count; ++k) {
            if (kit::gadgetIdOf(row, k) == id) {
                return window.centralWidget()->findChild<QWidget*>(kit::gadgetName(row, k),
                                                                   Qt::FindDirectChildrenOnly);
            }
        }
    }
    return nullptr;
}

QWidget* cellOf(const EditorWindow& window, int glyph) {
    return gadgetOf(window, cellId(glyph));
}

// What the zoom view and a cell show on screen.
QImage zoomImage(const EditorWindow& window) {
    return gadgetOf(window, GadgetId::ZoomView)->grab().toImage();
}

QImage cellShown(const EditorWindow& window, int glyph) {
    return cellOf(window, glyph)->grab().toImage();
}

// The cursor glyph, as the title names it: "Morvane,char:N", then the character from N = 32 on.
int cursorShown(const EditorWindow& window) {
    return window.windowTitle().section(QLatin1Char(':'), 1).section(QLatin1Char(','), 0, 0).toInt();
}

// A command's menu item, or for a command that has none, its shortcut on the window: what a user
// chooses or presses.
QAction* commandAction(const EditorWindow& window, CommandId id) {
    std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) -> QAction* {
        for (QAction* action : actions) {
            if (action->menu() != nullptr) {
                if (QAction* item = find(action->menu()->actions())) {
                    return item;
                }
            } else if (action->data().isValid() && action->data().toInt() == static_cast<int>(id)) {
                return action;
            }
        }
        return nullptr;
    };
    QAction* item = find(window.menuBar()->actions());
    return item != nullptr ? item : find(window.actions());
}

// A drag from another program onto `target`, offering a copy; whether the drop was taken.
bool dropped(QWidget* target, const QMimeData& mime, QPoint at = {4, 4}) {
    return kit_test::sendDrop(target, at, mime, Qt::CopyAction).dropped;
}

// The rows of glyph `index` as its cell shows them: a pixel is set where the cell is white. At zoom
// x2 glyph pixel (k, j) is the 2 x 2 box at (2k, 2j); at x1 it is the image pixel (k, j).
GlyphRows glyphShown(const EditorWindow& window, int index) {
    const int scale = commandAction(window, CommandId::ZoomX2)->isChecked() ? 2 : 1;
    const QImage image = cellShown(window, index);
    GlyphRows rows{};
    for (int j = 0; j < kGlyphRows; ++j) {
        for (int k = 0; k < 8; ++k) {
            if (rgb(image, scale * k, scale * j) == kWhite) {
                rows[static_cast<std::size_t>(j)] =
                    static_cast<std::uint8_t>(rows[static_cast<std::size_t>(j)] | (0x80 >> k));
            }
        }
    }
    return rows;
}

// Bytes `start` to `start + size` of the font as the cells show it.
QByteArray fontBytes(const EditorWindow& window, std::size_t start, std::size_t size) {
    QByteArray shown;
    for (std::size_t index = start / 8; index * 8 < start + size; ++index) {
        const GlyphRows rows = glyphShown(window, static_cast<int>(index));
        shown.append(reinterpret_cast<const char*>(rows.data()), kGlyphRows);
    }
    return shown.mid(static_cast<qsizetype>(start % 8), static_cast<qsizetype>(size));
}

// The whole font, and byte `at` of it, as the cells show them.
QByteArray fontShown(const EditorWindow& window) {
    return fontBytes(window, 0, kFontBytes);
}

std::uint8_t byteShown(const EditorWindow& window, std::size_t at) {
    return static_cast<std::uint8_t>(fontBytes(window, at, 1).at(0));
}

// Puts `bytes` into the font from glyph `first` on as a user does: a font file that holds them,
// written in `folder`, dropped on the window while the cursor is on that glyph; then the cursor
// goes back where it was. Whether all of that happened.
bool loadAt(EditorWindow& window, int first, const QByteArray& bytes, const QString& folder) {
    const int cursor = cursorShown(window);
    const QString path = folder + QStringLiteral("/typed-in.fnt");
    writeBytes(path, bytes);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});
    QTest::mouseClick(cellOf(window, first), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    const bool taken = dropped(window.centralWidget(), files, QPoint(300, 200));
    QTest::mouseClick(cellOf(window, cursor), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    return taken && cursorShown(window) == cursor && QFile::remove(path);
}

bool setGlyph(EditorWindow& window, int index, GlyphRows rows, const QString& folder) {
    return loadAt(window, index, QByteArray(reinterpret_cast<const char*>(rows.data()), kGlyphRows), folder);
}

// What a drag of a cell showed the system.
struct CellDrag {
    std::unique_ptr<QMimeData> carried;  // a copy of its data; null when no drag began
    Qt::DropActions actions;
    QImage image;  // what follows the pointer
};

// Runs `action` when the watched cell gets a child: the drag object that the window makes.
class DragWatch : public QObject {
public:
    explicit DragWatch(std::function<void()> action) : whileDragging(std::move(action)) {}

    QPointer<QObject> drag;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded && drag.isNull()) {
            drag = static_cast<QChildEvent*>(event)->child();
            if (whileDragging) {
                whileDragging();
            }
        }
        return false;
    }

private:
    std::function<void()> whileDragging;
};

// Drags cell `from` the way a user does: the left button pressed on it, moved past the drag
// distance and released. The offscreen platform's system drag returns at once, without the nested
// loop in which a desktop delivers the drop; `whileDragging` runs in its place, once the window has
// made the drag object and knows the source, and gets what the drag carries (learned from an
// earlier drag of the same cell, which carries the same).
CellDrag dragCell(EditorWindow& window, int from,
                  const std::function<void(const QMimeData&)>& whileDragging = {}) {
    CellDrag earlier;
    std::function<void()> action;
    if (whileDragging) {
        earlier = dragCell(window, from);
        if (earlier.carried == nullptr) {
            return earlier;
        }
        action = [&] {
            whileDragging(*earlier.carried);
        };
    }
    QWidget* source = cellOf(window, from);
    DragWatch watch(action);
    source->installEventFilter(&watch);
    QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(14, 14), source->mapToGlobal(QPointF(14, 14)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(source, &move);
    source->removeEventFilter(&watch);
    CellDrag seen;
    if (const auto* drag = qobject_cast<QDrag*>(watch.drag.data())) {
        seen.carried = std::make_unique<QMimeData>();
        for (const QString& format : drag->mimeData()->formats()) {
            seen.carried->setData(format, drag->mimeData()->data(format));
        }
        seen.actions = drag->supportedActions();
        seen.image = drag->pixmap().toImage();
    }
    QTest::mouseRelease(source, Qt::LeftButton, Qt::NoModifier, QPoint(14, 14));
    return seen;
}

}  // namespace

class EditorWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsBlankWithItsDefaults();
    void gadgetsStandWhereTheirTableSays();
    void menuBarMatchesItsTable();
    void shortcutsOfTheTablesAreWindowActions();
    void togglesCheckOneItemOfTheirPair();
    void commandsActOnTheCursorGlyph_data();
    void commandsActOnTheCursorGlyph();
    void titleAndTooltipTexts();
    void codePageAgreesWithTheSystemDecoder();
    void shortcutsRaiseTheirCommands();
    void polledKeysActOncePerPressOnThisWindowOnly();
    void escapeInTheRequesterDoesNotQuit();
    void quitPaths_data();
    void quitPaths();
    void clickSelectsACell();
    void clickInTheZoomViewFlipsThePixel();
    void cellDragCopiesOrSwaps();
    void foreignOrStaleImageDropsAreIgnored();
    void fileDropLoadsTheFirstFileAtTheCursor();
    void dropsAreTakenAsCopiesOnly_data();
    void dropsAreTakenAsCopiesOnly();
    void fileDropWithANameThatIsNotUtf8Loads();
    void startupLoadsTheFirstFontNamed_data();
    void startupLoadsTheFirstFontNamed();
    void requesterCancelledShowsInformation();
    void loadThroughTheRequester();
    void exportWritesTheFormatOfTheChosenFilter();
    void importPngReadsASheetAtTheCursor();
    void importUdgPutsTheExportedUdgsBackAt144();
    void namesInMessageBoxesAreNotRichText();
    void unreadableFilesShowTheirPath();
    void saveAddsTheExtensionAndCutsAtTheEnd();
    void failedSaveShowsTheErrorBox();
    void requestersLeaveNoSettingsBehind();
    void charsetItemsLoadTheirTables();
    void cellPixelsAtBothScales();
    void zoomViewPixels();
    void undoAndRedoRestoreTheFontAndTheCursor();
    void copyAndPasteThroughTheClipboard();
    void pasteThatDoesNotFitIsRefused();
    void previewShowsTypedTextInTheFontAndFollowsEdits();

private:
    EditorWindow* window = nullptr;
    QTemporaryDir configDir;
    QTemporaryDir tempDir;
};

// Qt's file dialog keeps its settings in the configuration folder that the process's first
// QSettings finds; starting from a fresh, empty one shows whether anything is written there.
void EditorWindowTest::initTestCase() {
    QVERIFY(configDir.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configDir.path()));
}

void EditorWindowTest::init() {
    window = new EditorWindow;
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void EditorWindowTest::cleanup() {
    delete window;
    window = nullptr;
}

void EditorWindowTest::startsBlankWithItsDefaults() {
    QCOMPARE(kit_test::fixedWindowProblems(*window, QStringLiteral("Morvane,char:0"),
                                           QSize(400, window->menuBar()->height() + 288)),
             QStringList());
    QCOMPARE(window->centralWidget()->size(), QSize(400, 288));
    QCOMPARE(window->centralWidget()->mapTo(window, QPoint(0, 0)).y(), window->menuBar()->height());
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window->acceptDrops());

    const QImage cursorCell = cellShown(*window, 0);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            QCOMPARE(rgb(cursorCell, x, y), kBlue);
        }
    }
    for (int i : {1, 100, 255}) {
        QCOMPARE(rgb(cellShown(*window, i), 8, 8), kBlack);
    }
    const QImage zoom = zoomImage(*window);
    QCOMPARE(zoom.size(), QSize(128, 128));
    QVERIFY(zoom.convertToFormat(QImage::Format_RGB32) == [] {
        QImage black(128, 128, QImage::Format_RGB32);
        black.fill(Qt::black);
        return black;
    }());

    for (int i : {0, 17, 255}) {
        QCOMPARE(cellOf(*window, i)->geometry(), QRect((i % 16) * 17, (i / 16) * 17, 16, 16));
        QCOMPARE(cellOf(*window, i)->objectName(), QString::number(i));
    }
    QCOMPARE(gadgetOf(*window, GadgetId::ZoomView)->geometry(), QRect(272, 0, 128, 128));
}

// Every gadget is created by the table's loop, in the table's order, with its name, accessible name,
// class and geometry; neither kind takes the keyboard focus.
void EditorWindowTest::gadgetsStandWhereTheirTableSays() {
    const auto classOf = [](GadgetKind kind) {
        switch (kind) {
            case GadgetKind::ZoomView:
                return "morvane::ZoomView";
            case GadgetKind::Cell:
                return "morvane::GlyphCell";
        }
        return "";
    };
    QList<QWidget*> made;
    QCOMPARE(kit_test::gadgetProblems(*window, kGadgets, classOf, &made), QStringList());
    QCOMPARE(made, window->centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    for (const QWidget* gadget : std::as_const(made)) {
        QCOMPARE(gadget->focusPolicy(), Qt::NoFocus);
    }
    for (const auto& row : kGadgets) {
        for (int k = 0; k < row.run.count; ++k) {
            QCOMPARE(kindOf(kit::gadgetIdOf(row, k)), row.kind);
        }
    }

    // The table's numbers, as the window shows them.
    QCOMPARE(kit::gadgetGeometry(kGadgets[0], 0), QRect(272, 0, 128, 128));
    QCOMPARE(kit::gadgetGeometry(kGadgets[1], 0), QRect(0, 0, 16, 16));
    QCOMPARE(kit::gadgetGeometry(kGadgets[1], 17), QRect(17, 17, 16, 16));
    QCOMPARE(kit::gadgetGeometry(kGadgets[1], 255), QRect(255, 255, 16, 16));
    QCOMPARE(gadgetOf(*window, GadgetId::ZoomView)->accessibleName(), QStringLiteral("zoom view"));
    QCOMPARE(cellOf(*window, 65)->accessibleName(), QStringLiteral("65"));
}

void EditorWindowTest::menuBarMatchesItsTable() {
    // One line per entry: nesting by "/", "-" for a separator, "[x]" / "[ ]" for check marks.
    const QStringList expected = {
        "File",
        "File/Open\tCtrl+O #0",
        "File/Save",
        "File/Save/ZX 96 chars(768bytes) #2",
        "File/Save/Atari 128 chars(1024bytes) #3",
        "File/Save/IBM 256 chars(2048bytes) #4",
        "File/Save/-",
        "File/Save/save from begin #19 [x]",
        "File/Save/save from cursor #20 [ ]",
        "File/-",
        "File/Charset",
        "File/Charset/ZX Spectrum #15",
        "File/Charset/Atari #16",
        "File/Charset/MS-DOS VGA #18",
        "File/Charset/MS-DOS VGA cp866(rus) #17",
        "File/-",
        "File/Quit\tCtrl+Q #6",
        "File/Export... #31",
        "File/Import PNG... #32",
        "File/Import UDG... #40",
        "Character",
        "Character/Clear #7",
        "Character/Delete\tDel #8",
        "Character/Insert\tIns #10",
        "Character/Invert #9",
        "Character/Reverse #12",
        "Character/Clear all #11",
        "Character/Scroll",
        "Character/Scroll/Scroll left\tCtrl+LeftArrow #24",
        "Character/Scroll/Scroll right\tCtrl+RightArrow #23",
        "Character/Scroll/Scroll up\tCtrl+UpArrow #26",
        "Character/Scroll/Scroll down\tctrl+DownArrow #25",
        "Drag Mode",
        "Drag Mode/Copy #14 [x]",
        "Drag Mode/Swap #13 [ ]",
        "Zoom",
        "Zoom/x1 #21 [ ]",
        "Zoom/x2 #22 [x]",
        "Edit",
        "Edit/Undo\tCtrl+Z #33",
        "Edit/Redo\tCtrl+Shift+Z #34",
        "Edit/-",
        "Edit/Copy\tCtrl+C #35",
        "Edit/Cut\tCtrl+X #36",
        "Edit/Paste\tCtrl+V #37",
        "Preview",
        "Preview/Show preview\tCtrl+P #39",
    };
    QStringList actual;
    std::function<void(const QString&, const QList<QAction*>&)> walk = [&](const QString& prefix,
                                                                           const QList<QAction*>& items) {
        for (QAction* action : items) {
            if (action->isSeparator()) {
                actual << prefix + "-";
            } else if (action->menu() != nullptr) {
                actual << prefix + action->text();
                walk(prefix + action->text() + "/", action->menu()->actions());
            } else {
                QString line = prefix + action->text() + " #" + QString::number(action->data().toInt());
                if (action->isCheckable()) {
                    line += action->isChecked() ? " [x]" : " [ ]";
                }
                actual << line;
                QVERIFY2(action->shortcut().isEmpty(), qPrintable(line));  // shortcuts live on the window
            }
        }
    };
    walk({}, window->menuBar()->actions());
    QCOMPARE(actual, expected);
}

// Every shortcut of the tables, a menu item's or one without an item, is an action of the window
// with its command's number, so that it works while the menus are closed; there are no others.
void EditorWindowTest::shortcutsOfTheTablesAreWindowActions() {
    std::vector<kit::ShortcutRow<CommandId>> expected(std::begin(kShortcuts), std::end(kShortcuts));
    for (const auto& row : kMenu) {
        if (row.entry == kit::MenuEntry::Item && row.shortcut != QKeyCombination()) {
            expected.push_back({row.shortcut, row.id});
        }
    }
    const QList<QAction*> actions = window->actions();
    for (const auto& row : expected) {
        const bool found = std::any_of(actions.begin(), actions.end(), [&](const QAction* action) {
            return action->shortcut() == QKeySequence(row.keys) && action->data().toInt() == int(row.id);
        });
        QVERIFY2(found, qPrintable(QKeySequence(row.keys).toString()));
    }
    QCOMPARE(actions.size(), qsizetype(expected.size()));
}

void EditorWindowTest::togglesCheckOneItemOfTheirPair() {
    const std::pair<CommandId, CommandId> pairs[] = {{CommandId::ZoomX2, CommandId::ZoomX1},
                                                     {CommandId::DragCopy, CommandId::DragSwap},
                                                     {CommandId::SaveFromBegin, CommandId::SaveFromCursor}};
    for (auto [on, off] : pairs) {
        // Choosing the checked item keeps it checked.
        commandAction(*window, on)->trigger();
        QVERIFY(commandAction(*window, on)->isChecked());
        QVERIFY(!commandAction(*window, off)->isChecked());
        commandAction(*window, off)->trigger();
        QVERIFY(commandAction(*window, off)->isChecked());
        QVERIFY(!commandAction(*window, on)->isChecked());
        commandAction(*window, off)->trigger();
        QVERIFY(commandAction(*window, off)->isChecked());
        QVERIFY(!commandAction(*window, on)->isChecked());
    }
}

void EditorWindowTest::commandsActOnTheCursorGlyph_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("glyph17");  // the cursor glyph, 0xC1 0x03 0x0F 0 0 0 0x40 0x80 before
    QTest::addColumn<QByteArray>("glyph18");  // the glyph after it, 0x18 0x3C 0 0 0 0 0 0 before
    QTest::addColumn<int>("cursor");
    const QByteArray a("\xC1\x03\x0F\0\0\0\x40\x80", 8);
    const QByteArray b("\x18\x3C\0\0\0\0\0\0", 8);
    const QByteArray blank(8, '\0');
    QTest::newRow("Clear") << int(CommandId::Clear) << blank << b << 17;
    QTest::newRow("Delete") << int(CommandId::Delete) << b << blank << 17;
    QTest::newRow("Invert") << int(CommandId::Invert) << QByteArray("\x3E\xFC\xF0\xFF\xFF\xFF\xBF\x7F", 8)
                            << b << 17;
    QTest::newRow("Insert") << int(CommandId::Insert) << blank << a << 17;
    QTest::newRow("Clear all") << int(CommandId::ClearAll) << blank << blank << 17;
    QTest::newRow("Reverse") << int(CommandId::Reverse) << QByteArray("\x83\xC0\xF0\0\0\0\x02\x01", 8) << b
                             << 17;
    QTest::newRow("Scroll right") << int(CommandId::ScrollRight)
                                  << QByteArray("\xE0\x81\x87\0\0\0\x20\x40", 8) << b << 17;
    QTest::newRow("Scroll left") << int(CommandId::ScrollLeft) << QByteArray("\x83\x06\x1E\0\0\0\x80\x01", 8)
                                 << b << 17;
    QTest::newRow("Scroll down") << int(CommandId::ScrollDown) << QByteArray("\x80\xC1\x03\x0F\0\0\0\x40", 8)
                                 << b << 17;
    QTest::newRow("Scroll up") << int(CommandId::ScrollUp) << QByteArray("\x03\x0F\0\0\0\x40\x80\xC1", 8) << b
                               << 17;
    QTest::newRow("Cursor up") << int(CommandId::CursorUp) << a << b << 1;
    QTest::newRow("Cursor down") << int(CommandId::CursorDown) << a << b << 33;
    QTest::newRow("Cursor left") << int(CommandId::CursorLeft) << a << b << 16;
    QTest::newRow("Cursor right") << int(CommandId::CursorRight) << a << b << 18;
}

// Each command's menu item (or, for the cursor, its shortcut) reaches its operation.
void EditorWindowTest::commandsActOnTheCursorGlyph() {
    QFETCH(int, command);
    QFETCH(QByteArray, glyph17);
    QFETCH(QByteArray, glyph18);
    QFETCH(int, cursor);
    QVERIFY(setGlyph(*window, 17, {0xC1, 0x03, 0x0F, 0, 0, 0, 0x40, 0x80}, tempDir.path()));
    QVERIFY(setGlyph(*window, 18, {0x18, 0x3C, 0, 0, 0, 0, 0, 0}, tempDir.path()));
    window->onGadget(cellId(17), GadgetEvent::LeftClick);
    commandAction(*window, static_cast<CommandId>(command))->trigger();
    QCOMPARE(fontBytes(*window, 17 * 8, 8), glyph17);
    QCOMPARE(fontBytes(*window, 18 * 8, 8), glyph18);
    QCOMPARE(cursorShown(*window), cursor);
}

void EditorWindowTest::titleAndTooltipTexts() {
    QCOMPARE(windowTitleFor(0), QStringLiteral("Morvane,char:0"));
    QCOMPARE(windowTitleFor(10), QStringLiteral("Morvane,char:10"));
    QCOMPARE(windowTitleFor(31), QStringLiteral("Morvane,char:31"));
    QCOMPARE(windowTitleFor(32), QStringLiteral("Morvane,char:32,' '"));
    QCOMPARE(windowTitleFor(65), QStringLiteral("Morvane,char:65,'A'"));
    QCOMPARE(windowTitleFor(192), QString::fromUtf8("Morvane,char:192,'\u0410'"));  // Cyrillic A
    QCOMPARE(cellToolTip(65), QStringLiteral("65,'A'"));
    QCOMPARE(cellToolTip(7), QStringLiteral("7,' '"));
    QCOMPARE(cellToolTip(0), QStringLiteral("0,' '"));
    QCOMPARE(cellToolTip(255), QString::fromUtf8("255,'\u044F'"));
    QCOMPARE(cellOf(*window, 65)->toolTip(), QStringLiteral("65,'A'"));
    QVERIFY(gadgetOf(*window, GadgetId::ZoomView)->toolTip().isEmpty());

    window->onGadget(cellId(65), GadgetEvent::LeftClick);
    QCOMPARE(window->windowTitle(), QStringLiteral("Morvane,char:65,'A'"));
}

void EditorWindowTest::codePageAgreesWithTheSystemDecoder() {
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid()) {
        QSKIP("no windows-1251 decoder in this Qt");
    }
    for (int code = 1; code < 256; ++code) {
        if (code == 0x98) {
            continue;  // unassigned in code page 1251
        }
        const char byte = static_cast<char>(code);
        const QString decoded = decoder.decode(QByteArrayView(&byte, 1));
        QCOMPARE(QString(codePageChar(static_cast<std::uint8_t>(code))), decoded);
    }
}

void EditorWindowTest::shortcutsRaiseTheirCommands() {
    QWindow* handle = window->windowHandle();
    window->onGadget(cellId(17), GadgetEvent::LeftClick);
    QTest::keyClick(handle, Qt::Key_Left);
    QCOMPARE(cursorShown(*window), 16);
    QTest::keyClick(handle, Qt::Key_Left);  // no wrap to the previous grid row
    QCOMPARE(cursorShown(*window), 16);
    QTest::keyClick(handle, Qt::Key_Up);
    QCOMPARE(cursorShown(*window), 0);
    QTest::keyClick(handle, Qt::Key_Up);
    QCOMPARE(cursorShown(*window), 0);
    QTest::keyClick(handle, Qt::Key_Right);
    QTest::keyClick(handle, Qt::Key_Down);
    QCOMPARE(cursorShown(*window), 17);
    QCOMPARE(window->windowTitle(), QStringLiteral("Morvane,char:17"));

    QVERIFY(setGlyph(*window, 17, {0x81, 0x01, 0, 0, 0, 0, 0, 0x80}, tempDir.path()));
    QTest::keyClick(handle, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(glyphShown(*window, 17), (GlyphRows{0x03, 0x02, 0, 0, 0, 0, 0, 0x01}));
    QTest::keyClick(handle, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(handle, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(glyphShown(*window, 17), (GlyphRows{0xC0, 0x80, 0, 0, 0, 0, 0, 0x40}));
    QTest::keyClick(handle, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(glyphShown(*window, 17), (GlyphRows{0x80, 0, 0, 0, 0, 0, 0x40, 0xC0}));
    QTest::keyClick(handle, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(glyphShown(*window, 17), (GlyphRows{0xC0, 0x80, 0, 0, 0, 0, 0, 0x40}));
    QCOMPARE(cursorShown(*window), 17);
    QVERIFY(rgb(cellShown(*window, 17), 0, 0) == kWhite);  // redrawn after the command

    kit_test::ModalDialogs dialogs;
    cancelRequester(dialogs);
    dialogs.expectMessage("Information", "The requester was canceled.");
    QTest::keyClick(handle, Qt::Key_O, Qt::ControlModifier);
    QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    QVERIFY(window->isVisible());
}

void EditorWindowTest::polledKeysActOncePerPressOnThisWindowOnly() {
    QWindow* handle = window->windowHandle();
    QByteArray numbered(2048, '\0');  // glyph g: g in its top and bottom rows
    for (int g = 0; g < 256; ++g) {
        numbered[g * 8] = numbered[g * 8 + 7] = char(g);
    }
    QVERIFY(loadAt(*window, 0, numbered, tempDir.path()));

    window->onGadget(cellId(10), GadgetEvent::LeftClick);
    QTest::keyClick(handle, Qt::Key_Delete);
    QCOMPARE(byteShown(*window, 80), 11);  // glyph 10 now holds what glyph 11 held
    QCOMPARE(byteShown(*window, 88), 12);
    QCOMPARE(cursorShown(*window), 10);
    QTest::keyClick(handle, Qt::Key_Insert);
    QCOMPARE(glyphShown(*window, 10), GlyphRows{});
    QCOMPARE(byteShown(*window, 88), 11);

    // A held key repeating does not act again.
    QTest::keyPress(handle, Qt::Key_Insert);
    QTest::simulateEvent(handle, true, Qt::Key_Insert, Qt::NoModifier, QString(), true);
    QTest::keyRelease(handle, Qt::Key_Insert);
    QCOMPARE(byteShown(*window, 96), 11);  // moved up exactly once more
    QCOMPARE(byteShown(*window, 104), 12);

    // At the last glyph Delete is refused with a box, Insert only clears.
    window->onGadget(cellId(255), GadgetEvent::LeftClick);
    const QByteArray before = fontShown(*window);
    kit_test::ModalDialogs dialogs;
    dialogs.expectMessage("Oops!", "delete last char!");
    QTest::keyClick(handle, Qt::Key_Delete);
    QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    QCOMPARE(fontShown(*window), before);
    // The offscreen platform does not hand activation back after a modal box; a desktop does.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(handle, Qt::Key_Insert);
    QCOMPARE(glyphShown(*window, 255), GlyphRows{});
    QCOMPARE(fontBytes(*window, 254 * 8, 8), before.mid(254 * 8, 8));

    // Keys typed into another window are none of this window's business, and neither are keys
    // that reach this window while another one is active.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(handle, Qt::Key_Insert);
    const QByteArray snapshot = fontShown(*window);
    QTest::keyClick(other.windowHandle(), Qt::Key_Insert);
    QTest::keyClick(other.windowHandle(), Qt::Key_Delete);
    QTest::keyClick(other.windowHandle(), Qt::Key_Escape);
    QCOMPARE(fontShown(*window), snapshot);
    QVERIFY(window->isVisible());
}

void EditorWindowTest::escapeInTheRequesterDoesNotQuit() {
    kit_test::ModalDialogs dialogs;
    pressInRequester(dialogs, Qt::Key_Escape);
    dialogs.expectMessage("Information", "The requester was canceled.");
    commandAction(*window, CommandId::Open)->trigger();
    QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    QTest::qWait(20);
    QVERIFY(window->isVisible());
}

void EditorWindowTest::quitPaths_data() {
    QTest::addColumn<int>("path");
    QTest::newRow("Escape") << 0;
    QTest::newRow("Ctrl+Q") << 1;
    QTest::newRow("Quit item") << 2;
    QTest::newRow("close box") << 3;
}

void EditorWindowTest::quitPaths() {
    QFETCH(int, path);
    window->onGadget(cellId(3), GadgetEvent::LeftClick);
    QTest::keyClick(window->windowHandle(), Qt::Key_Insert);  // an unsaved change asks nothing
    switch (path) {
        case 0: {
            // Closed once the key event is done, not from inside it.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(window->windowHandle(), &press);
            QVERIFY(window->isVisible());
            break;
        }
        case 1:
            QTest::keyClick(window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
            break;
        case 2:
            commandAction(*window, CommandId::Quit)->trigger();
            break;
        default:
            window->close();
            break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 2000);
    QVERIFY(QApplication::activeModalWidget() == nullptr);  // no question asked
}

void EditorWindowTest::clickSelectsACell() {
    QTest::mouseClick(cellOf(*window, 65), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QCOMPARE(cursorShown(*window), 65);
    QCOMPARE(window->windowTitle(), QStringLiteral("Morvane,char:65,'A'"));
    QCOMPARE(rgb(cellShown(*window, 65), 8, 8), kBlue);
    QCOMPARE(rgb(cellShown(*window, 0), 8, 8), kBlack);
    QTest::mouseClick(cellOf(*window, 200), Qt::RightButton, Qt::NoModifier, QPoint(8, 8));
    QCOMPARE(cursorShown(*window), 65);
}

void EditorWindowTest::clickInTheZoomViewFlipsThePixel() {
    window->onGadget(cellId(9), GadgetEvent::LeftClick);
    QWidget* zoom = gadgetOf(*window, GadgetId::ZoomView);
    struct Click {
        QPoint at;
        int row;
        std::uint8_t mask;
    };
    // QTest takes the point (0, 0) for "the middle of the widget", so the corner is probed at (1, 1).
    for (Click c : {Click{{1, 1}, 0, 0x80}, Click{{15, 15}, 0, 0x80}, Click{{127, 127}, 7, 0x01},
                    Click{{16, 0}, 0, 0x40}, Click{{40, 100}, 6, 0x20}}) {
        const std::uint8_t before = byteShown(*window, 72 + static_cast<std::size_t>(c.row));
        QTest::mouseClick(zoom, Qt::LeftButton, Qt::NoModifier, c.at);
        QCOMPARE(byteShown(*window, 72 + static_cast<std::size_t>(c.row)), std::uint8_t(before ^ c.mask));
    }
    QCOMPARE(rgb(zoomImage(*window), 100, 100), kBlack);
    QCOMPARE(rgb(zoomImage(*window), 120, 120), kWhite);
    // A double click counts as one click.
    const std::uint8_t row3 = byteShown(*window, 75);
    QTest::mouseClick(zoom, Qt::LeftButton, Qt::NoModifier, QPoint(8, 56));
    QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(8, 56), zoom->mapToGlobal(QPointF(8, 56)),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zoom, &second);
    QTest::mouseRelease(zoom, Qt::LeftButton, Qt::NoModifier, QPoint(8, 56));
    QCOMPARE(byteShown(*window, 75), std::uint8_t(row3 ^ 0x80));
    // Released outside the view: no click.
    const QByteArray before = fontShown(*window);
    QTest::mousePress(zoom, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(zoom, Qt::LeftButton, Qt::NoModifier, QPoint(140, 5));
    QCOMPARE(fontShown(*window), before);
}

void EditorWindowTest::cellDragCopiesOrSwaps() {
    QVERIFY(setGlyph(*window, 65, {0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00}, tempDir.path()));
    QVERIFY(setGlyph(*window, 66, {0x7C, 0x66, 0x66, 0x7C, 0x66, 0x66, 0x7C, 0x00}, tempDir.path()));
    const GlyphRows a = glyphShown(*window, 65);
    const GlyphRows b = glyphShown(*window, 66);

    // The drag shows the system the cell's image and offers a copy only; dropped nowhere, it
    // changes nothing.
    const CellDrag seen = dragCell(*window, 65);
    QVERIFY(seen.carried != nullptr);
    QCOMPARE(seen.actions, Qt::DropActions(Qt::CopyAction));
    QCOMPARE(seen.image.convertToFormat(QImage::Format_RGB32),
             cellShown(*window, 65).convertToFormat(QImage::Format_RGB32));
    QCOMPARE(glyphShown(*window, 66), b);

    int target = 66;
    bool accepted = false;
    const auto dropOnTarget = [&](const QMimeData& carried) {
        accepted = dropped(cellOf(*window, target), carried);
    };

    // The source is known while the drag runs, and forgotten once it has ended.
    dragCell(*window, 65, dropOnTarget);
    QVERIFY(accepted);
    QCOMPARE(glyphShown(*window, 66), a);
    QCOMPARE(glyphShown(*window, 65), a);
    QVERIFY(!dropped(cellOf(*window, 67), *seen.carried));
    QCOMPARE(cursorShown(*window), 0);
    QCOMPARE(rgb(cellShown(*window, 66), 6, 0), kWhite);  // redrawn: row 0 of A is 0x18

    QVERIFY(setGlyph(*window, 66, b, tempDir.path()));
    commandAction(*window, CommandId::DragSwap)->trigger();
    dragCell(*window, 65, dropOnTarget);
    QCOMPARE(glyphShown(*window, 66), a);
    QCOMPARE(glyphShown(*window, 65), b);

    // Onto itself, in either mode, nothing changes.
    target = 65;
    const QByteArray before = fontShown(*window);
    dragCell(*window, 65, dropOnTarget);
    commandAction(*window, CommandId::DragCopy)->trigger();
    dragCell(*window, 65, dropOnTarget);
    QCOMPARE(fontShown(*window), before);
}

void EditorWindowTest::foreignOrStaleImageDropsAreIgnored() {
    QVERIFY(setGlyph(*window, 65, {1, 2, 3, 4, 5, 6, 7, 8}, tempDir.path()));
    const QByteArray before = fontShown(*window);

    // A bitmap from another program.
    QMimeData foreign;
    foreign.setImageData(QImage(16, 16, QImage::Format_RGB888));
    QVERIFY(!dropped(cellOf(*window, 66), foreign));

    // A drag of cell 65 that ended outside the cells leaves nothing behind for a later drop.
    const CellDrag stale = dragCell(*window, 65);
    QVERIFY(stale.carried != nullptr);
    QVERIFY(!dropped(cellOf(*window, 66), *stale.carried));

    // The mark of another window's drag, whether that window is dragging a cell or not.
    EditorWindow second;
    QVERIFY(!dropped(cellOf(second, 66), *stale.carried));
    bool takenDuringDrag = true;
    dragCell(second, 65,
             [&](const QMimeData&) { takenDuringDrag = dropped(cellOf(second, 66), *stale.carried); });
    QVERIFY(!takenDuringDrag);
    QCOMPARE(fontShown(*window), before);
}

void EditorWindowTest::fileDropLoadsTheFirstFileAtTheCursor() {
    const QString first = tempDir.filePath("first.fnt");
    const QString second = tempDir.filePath("second.fnt");
    const QString third = tempDir.filePath("third.fnt");
    writeBytes(first, QByteArray(16, '\x11'));
    writeBytes(second, QByteArray(16, '\x22'));
    writeBytes(third, QByteArray(16, '\x33'));
    window->onGadget(cellId(40), GadgetEvent::LeftClick);

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second), QUrl::fromLocalFile(third)});
    QVERIFY(dropped(cellOf(*window, 5), files));  // a cell passes files on to the window
    QCOMPARE(fontBytes(*window, 320, 16), QByteArray(16, '\x11'));
    QCOMPARE(fontBytes(*window, 336, 8), QByteArray(8, '\0'));
    QCOMPARE(fontBytes(*window, 0, 320), QByteArray(320, '\0'));
    QCOMPARE(cursorShown(*window), 40);
    QCOMPARE(rgb(cellShown(*window, 40), 6, 0), kWhite);  // 0x11 row 0: column 3 set

    // Too large for the room after the cursor: silently not loaded.
    window->onGadget(cellId(255), GadgetEvent::LeftClick);
    QVERIFY(dropped(gadgetOf(*window, GadgetId::ZoomView), files));
    QCOMPARE(glyphShown(*window, 255), GlyphRows{});

    // Plain text is not a file drop.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QVERIFY(!dropped(cellOf(*window, 5), text));
}

void EditorWindowTest::dropsAreTakenAsCopiesOnly_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("keys");
    QTest::addColumn<bool>("taken");
    for (const char* target : {"cell", "zoom view", "window", "glyph drag onto a cell"}) {
        for (const kit_test::DropOffer& o : kit_test::kDropOffers) {
            QTest::addRow("%s, %s", target, o.name)
                << QString::fromLatin1(target) << int(o.actions) << int(o.keys) << o.taken;
        }
    }
}

// A drop never costs the source its data: whatever the source proposes, it is told to copy.
void EditorWindowTest::dropsAreTakenAsCopiesOnly() {
    QFETCH(QString, target);
    QFETCH(int, offered);
    QFETCH(int, keys);
    QFETCH(bool, taken);
    const Qt::DropActions actions(offered);
    const Qt::KeyboardModifiers modifiers(keys);

    kit_test::DropOutcome outcome;
    if (target == QStringLiteral("glyph drag onto a cell")) {
        QVERIFY(setGlyph(*window, 65, {1, 2, 3, 4, 5, 6, 7, 8}, tempDir.path()));
        dragCell(*window, 65, [&](const QMimeData& carried) {
            outcome = kit_test::sendDrop(cellOf(*window, 66), {4, 4}, carried, actions, modifiers);
        });
        QCOMPARE(glyphShown(*window, 66), taken ? glyphShown(*window, 65) : GlyphRows{});
    } else {
        const QString path = tempDir.filePath("dropped.fnt");
        writeBytes(path, QByteArray(8, '\x44'));
        QMimeData files;
        files.setData(QStringLiteral("text/uri-list"),
                      kit_test::uriListOf({QFile::encodeName(path).toStdString()}));
        QWidget* widget = window->centralWidget();  // its blank part belongs to the window
        QPoint at(300, 200);
        if (target == QStringLiteral("cell")) {
            widget = cellOf(*window, 5);
            at = {4, 4};
        } else if (target == QStringLiteral("zoom view")) {
            widget = gadgetOf(*window, GadgetId::ZoomView);
            at = {4, 4};
        }
        outcome = kit_test::sendDrop(widget, at, files, actions, modifiers);
        QCOMPARE(fontBytes(*window, 0, 8), taken ? QByteArray(8, '\x44') : QByteArray(8, '\0'));
        QVERIFY(QFile::exists(path));
    }
    QCOMPARE(outcome.entered, taken);
    QCOMPARE(outcome.dropped, taken);
    QCOMPARE(outcome.action, taken ? Qt::CopyAction : Qt::IgnoreAction);
}

void EditorWindowTest::fileDropWithANameThatIsNotUtf8Loads() {
    const std::string path =
        QFile::encodeName(tempDir.path()).toStdString() + '/' + kit_test::kNonUtf8Name + ".fnt";
    kit_test::writeBytes(path, std::string(8, '\x55'));
    // QTemporaryDir removes what it can name as text only: this file goes by its bytes.
    const auto removeFile = qScopeGuard([&] { std::filesystem::remove(path); });
    window->onGadget(cellId(3), GadgetEvent::LeftClick);
    QMimeData files;
    files.setData(QStringLiteral("text/uri-list"), kit_test::uriListOf({path}));
    kit_test::ModalDialogs dialogs;  // an "Error!" box would mean the name lost its bytes on the way
    QVERIFY(dropped(cellOf(*window, 0), files));
    QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    QCOMPARE(fontBytes(*window, 24, 8), QByteArray(8, '\x55'));
}

void EditorWindowTest::startupLoadsTheFirstFontNamed_data() {
    QTest::addColumn<QByteArrayList>("arguments");  // argv once QApplication has taken its options
    QTest::addColumn<QByteArray>("loaded");         // the first 16 font bytes afterwards
    QTest::addColumn<QString>("error");             // the text of the "Error!" box, if one shows

    const QByteArray blank(16, '\0');
    const QByteArray first(16, '\x11');
    QTest::newRow("no font") << QByteArrayList{"morvane"} << blank << QString();
    QTest::newRow("one font") << QByteArrayList{"morvane", "first.fnt"} << first << QString();
    QTest::newRow("the first of several")
        << QByteArrayList{"morvane", "first.fnt", "second.fnt"} << first << QString();
    QTest::newRow("a name like an option, after --")
        << QByteArrayList{"morvane", "--", "-dash.fnt", "first.fnt"} << QByteArray(16, '\x33') << QString();
    QTest::newRow("X11 options left on another platform")
        << QByteArrayList{"morvane", "-display", ":0", "--name", "n", "-sync", "first.fnt"} << first
        << QString();
    QTest::newRow("a name that is not UTF-8")
        << QByteArrayList{"morvane", QByteArray(kit_test::kNonUtf8Name) + ".fnt"} << QByteArray(16, '\x55')
        << QString();
    QTest::newRow("unreadable") << QByteArrayList{"morvane", "missing.fnt", "first.fnt"} << blank
                                << QStringLiteral("error reading file:\nmissing.fnt");
    QTest::newRow("too large, silently") << QByteArrayList{"morvane", "large.fnt"} << blank << QString();
}

// A font named on the command line loads as a dropped file does: at glyph 0, the cursor glyph at
// start-up, and only the first; names are taken as the bytes given, relative to the working folder.
void EditorWindowTest::startupLoadsTheFirstFontNamed() {
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, loaded);
    QFETCH(QString, error);
    const QString folder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(tempDir.path()));
    const auto restore = qScopeGuard([&] {
        // QTemporaryDir removes what it can name as text only: this file goes by its bytes.
        std::filesystem::remove(std::string(kit_test::kNonUtf8Name) + ".fnt");
        QDir::setCurrent(folder);
    });
    writeBytes(QStringLiteral("first.fnt"), QByteArray(16, '\x11'));
    writeBytes(QStringLiteral("second.fnt"), QByteArray(16, '\x22'));
    writeBytes(QStringLiteral("-dash.fnt"), QByteArray(16, '\x33'));
    writeBytes(QStringLiteral("large.fnt"), QByteArray(2049, '\x44'));
    kit_test::writeBytes(std::string(kit_test::kNonUtf8Name) + ".fnt", std::string(16, '\x55'));

    std::vector<std::string> argv;
    for (const QByteArray& argument : std::as_const(arguments)) {
        argv.push_back(argument.toStdString());
    }
    kit_test::ModalDialogs dialogs;
    if (!error.isEmpty()) {
        dialogs.expectMessage("Error!", error);
    }
    // As the kit's start-up does once QApplication has taken out Qt's own options.
    const std::unique_ptr<QWidget> opened = openEditorWindow(kit::windowFileArguments(argv));
    QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    const auto* started = qobject_cast<EditorWindow*>(opened.get());
    QVERIFY(started != nullptr);
    QVERIFY(started->isVisible());
    QCOMPARE(fontBytes(*started, 0, 16), loaded);
    QCOMPARE(fontBytes(*started, 16, 2032), QByteArray(2032, '\0'));
    QCOMPARE(cursorShown(*started), 0);
    QCOMPARE(rgb(cellShown(*started, 0), 6, 2), loaded.at(1) != 0 ? kWhite : kBlue);  // row 1, column 3
}

void EditorWindowTest::requesterCancelledShowsInformation() {
    for (CommandId id : {CommandId::Open, CommandId::SaveZx, CommandId::SaveAtari, CommandId::SaveIbm}) {
        const QStringList filesBefore = QDir(tempDir.path()).entryList(QDir::Files);
        kit_test::ModalDialogs dialogs;
        cancelRequester(dialogs);
        dialogs.expectMessage("Information", "The requester was canceled.");
        commandAction(*window, id)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
        QCOMPARE(QDir(tempDir.path()).entryList(QDir::Files), filesBefore);
    }
}

void EditorWindowTest::loadThroughTheRequester() {
    const QString path = tempDir.filePath("zx.bin");
    QByteArray content(768, '\0');
    for (int i = 0; i < 768; ++i) {
        content[i] = char(i % 200 + 1);
    }
    writeBytes(path, content);
    window->onGadget(cellId(32), GadgetEvent::LeftClick);
    kit_test::ModalDialogs dialogs;
    chooseInRequester(dialogs, path);
    commandAction(*window, CommandId::Open)->trigger();
    QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    QCOMPARE(fontBytes(*window, 256, 768), content);
    QCOMPARE(fontBytes(*window, 0, 256), QByteArray(256, '\0'));
    QCOMPARE(fontBytes(*window, 1024, 1024), QByteArray(1024, '\0'));
}

// Chooses `filter` and `path` in the export requester.
void chooseExport(kit_test::ModalDialogs& dialogs, const QString& filter, const QString& path) {
    dialogs.expectFileDialog(QStringLiteral("Export font"), [filter, path](QFileDialog& dialog) {
        dialog.selectNameFilter(filter);
        dialog.selectFile(path);
        static_cast<QDialog&>(dialog).accept();
    });
}

void EditorWindowTest::exportWritesTheFormatOfTheChosenFilter() {
    QVERIFY(loadAt(*window, 65, QByteArray("\x18\x3C\x66\x7E\x66\x66\x00\xFF", 8), tempDir.path()));
    struct Row {
        const char* filter;
        QByteArray expected;  // a line of the file, or its first bytes
    };
    const Row rows[] = {
        {"Raw font, 2048 bytes (*.fnt)", fontBytes(*window, 0, 2048)},
        {"Assembler, binary DEFB (*.asm)",
         "\tDEFB\t%00011000,%00111100,%01100110,%01111110,%01100110,%01100110,%00000000,%11111111\t; glyph "
         "65 'A'\n"},
        {"Assembler, hexadecimal DEFB (*.asm)", "\tDEFB\t$18,$3C,$66,$7E,$66,$66,$00,$FF\t; glyph 65 'A'\n"},
        {"C array (*.c *.h)", "    0x18, 0x3C, 0x66, 0x7E, 0x66, 0x66, 0x00, 0xFF,  /* glyph 65 'A' */\n"},
        {"ZX UDG, glyphs 144-164 (*.udg)", fontBytes(*window, 144 * 8, 168)},
        {"ZX BASIC DATA, UDGs (*.bas *.txt)", "10 FOR i=0 TO 167: READ b: POKE USR \"a\"+i,b: NEXT i\n"},
        {"ZX BASIC DATA, characters 32-127 (*.bas *.txt)", "430 DATA 24,60,102,126,102,102,0,255\n"},
        {"FZX proportional font (*.fzx)", QByteArray("\x08\x01\xFF", 3)},
        {"ZX tape that shows the font (*.tap)", QByteArray("\x13\x00\x00\x00morvane", 11)},
        // The PNG sheet last: its file is read again after the loop.
        {"PNG sheet, 16 x 16 glyphs (*.png)", "\x89PNG"},
    };
    for (const Row& row : rows) {
        const QString path = tempDir.filePath(QStringLiteral("export.out"));
        QFile::remove(path);
        kit_test::ModalDialogs dialogs;
        chooseExport(dialogs, QString::fromLatin1(row.filter), path);
        commandAction(*window, CommandId::Export)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
        QVERIFY2(readAll(path).contains(row.expected), row.filter);
    }
    QCOMPARE(QImage(tempDir.filePath(QStringLiteral("export.out"))).size(), QSize(128, 128));
    for (const char* title : {"Export font", "Import PNG sheet"}) {
        kit_test::ModalDialogs dialogs;
        dialogs.cancelFileDialog(QString::fromLatin1(title));
        dialogs.expectMessage("Information", "The requester was canceled.");
        commandAction(*window, title[0] == 'E' ? CommandId::Export : CommandId::ImportPng)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }
}

void EditorWindowTest::importPngReadsASheetAtTheCursor() {
    QByteArray font(2048, '\0');
    for (int i = 0; i < 2048; ++i) {
        font[i] = char(i * 7 + i / 256);
    }
    QVERIFY(loadAt(*window, 0, font, tempDir.path()));
    QCOMPARE(fontShown(*window), font);
    const QString sheet = tempDir.filePath(QStringLiteral("sheet.png"));
    {
        kit_test::ModalDialogs dialogs;
        chooseExport(dialogs, QStringLiteral("PNG sheet, 16 x 16 glyphs (*.png)"), sheet);
        commandAction(*window, CommandId::Export)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }
    QVERIFY(loadAt(*window, 0, QByteArray(2048, '\0'), tempDir.path()));
    {
        kit_test::ModalDialogs dialogs;
        dialogs.chooseFile(QStringLiteral("Import PNG sheet"), sheet);
        commandAction(*window, CommandId::ImportPng)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }
    QCOMPARE(fontBytes(*window, 0, 2048), font);

    // One row of glyphs at scale 2 loads at the cursor glyph; a sheet of another shape is refused.
    QImage row(256, 16, QImage::Format_RGB32);
    row.fill(Qt::black);
    QVERIFY(row.save(sheet, "PNG"));
    window->onGadget(cellId(16), GadgetEvent::LeftClick);
    {
        kit_test::ModalDialogs dialogs;
        dialogs.chooseFile(QStringLiteral("Import PNG sheet"), sheet);
        commandAction(*window, CommandId::ImportPng)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }
    QCOMPARE(fontBytes(*window, 128, 128), QByteArray(128, '\xFF'));
    QCOMPARE(fontBytes(*window, 256, 8), font.mid(256, 8));
    QVERIFY(row.copy(0, 0, 250, 16).save(sheet, "PNG"));
    {
        kit_test::ModalDialogs dialogs;
        dialogs.chooseFile(QStringLiteral("Import PNG sheet"), sheet);
        dialogs.expectMessage(
            "Error!", sheet + ":\nthe sheet must be 16 cells of 8 x 8 pixels per row (times a scale)");
        commandAction(*window, CommandId::ImportPng)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }
}

// An exported .udg, imported into a changed font with the cursor elsewhere, restores glyphs 144-164
// only; a file of another size is refused and changes nothing.
void EditorWindowTest::importUdgPutsTheExportedUdgsBackAt144() {
    QByteArray font(2048, '\0');
    for (int i = 0; i < 2048; ++i) {
        font[i] = char(i * 7 + i / 256);
    }
    QVERIFY(loadAt(*window, 0, font, tempDir.path()));
    const QString udg = tempDir.filePath(QStringLiteral("font.udg"));
    {
        kit_test::ModalDialogs dialogs;
        chooseExport(dialogs, QStringLiteral("ZX UDG, glyphs 144-164 (*.udg)"), udg);
        commandAction(*window, CommandId::Export)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }
    QCOMPARE(readAll(udg), font.mid(144 * 8, 168));
    const QByteArray other(2048, '\x5A');
    QVERIFY(loadAt(*window, 0, other, tempDir.path()));
    window->onGadget(cellId(3), GadgetEvent::LeftClick);
    {
        kit_test::ModalDialogs dialogs;
        dialogs.chooseFile(QStringLiteral("Import UDG"), udg);
        commandAction(*window, CommandId::ImportUdg)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }
    const QByteArray expected = other.left(144 * 8) + font.mid(144 * 8, 168) + other.mid(165 * 8);
    QCOMPARE(fontShown(*window), expected);

    const QString odd = tempDir.filePath(QStringLiteral("odd.udg"));
    QFile file(odd);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(QByteArray(167, '\x01')) == 167);
    file.close();
    {
        kit_test::ModalDialogs dialogs;
        dialogs.chooseFile(QStringLiteral("Import UDG"), odd);
        dialogs.expectMessage("Error!", odd + ":\na .udg file must be 168 bytes: the 21 glyphs 144-164");
        commandAction(*window, CommandId::ImportUdg)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }
    QCOMPARE(fontShown(*window), expected);
}

// A file name with tags in it shows as the characters it has: the tags are neither markup nor a
// reason to load an image.
void EditorWindowTest::namesInMessageBoxesAreNotRichText() {
    const QString folder = tempDir.filePath(QStringLiteral("<h1>x<"));
    QVERIFY(QDir().mkpath(folder));
    const QString sheet = folder + QStringLiteral("/h1><img src=cat.png>");
    QImage odd(250, 16, QImage::Format_Mono);
    odd.fill(0);
    QVERIFY(odd.save(sheet, "PNG"));
    kit_test::ModalDialogs dialogs;
    dialogs.chooseFile(QStringLiteral("Import PNG sheet"), sheet);
    dialogs.expect(
        QStringLiteral("QMessageBox"), QStringLiteral("Error!"), [&dialogs, sheet](QWidget& widget) {
            auto& box = static_cast<QMessageBox&>(widget);
            const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            // What QLabel takes for rich text: told so, or left to guess and finding a tag on the first line.
            const bool rich = label == nullptr || label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            if (rich || !label->text().startsWith(sheet + QStringLiteral(":\n"))) {
                dialogs.problems << QStringLiteral("the name is not shown as plain text");
            }
            box.button(QMessageBox::Ok)->click();
        });
    commandAction(*window, CommandId::ImportPng)->trigger();
    QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
}

void EditorWindowTest::unreadableFilesShowTheirPath() {
    QVERIFY(loadAt(*window, 0, QByteArray(2048, '\x5A'), tempDir.path()));
    const QByteArray before = fontShown(*window);
    const QString missing = tempDir.filePath("missing.fnt");
    {
        kit_test::ModalDialogs dialogs;
        chooseInRequester(dialogs, missing);
        dialogs.expectMessage("Error!", "error reading file:\n" + missing);
        commandAction(*window, CommandId::Open)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }
    {
        // A folder opens but cannot be read.
        const QString folder = tempDir.filePath("folder");
        QVERIFY(QDir().mkpath(folder));
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(folder)});
        kit_test::ModalDialogs dialogs;
        dialogs.expectMessage("Error!", "error reading file:\n" + folder);
        QVERIFY(dropped(cellOf(*window, 0), files));
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }
    {
        // A named pipe is refused by Import PNG too, without waiting for a writer.
        const QString pipe = tempDir.filePath("pipe.png");
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        kit_test::ModalDialogs dialogs;
        dialogs.chooseFile(QStringLiteral("Import PNG sheet"), pipe);
        dialogs.expectMessage("Error!", "error reading file:\n" + pipe);
        commandAction(*window, CommandId::ImportPng)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }
    QCOMPARE(fontShown(*window), before);
}

void EditorWindowTest::saveAddsTheExtensionAndCutsAtTheEnd() {
    QByteArray font(2048, '\0');
    for (int i = 0; i < 2048; ++i) {
        font[i] = char(i * 3 + 1);
    }
    QVERIFY(loadAt(*window, 0, font, tempDir.path()));
    struct Save {
        CommandId command;
        bool fromCursor;
        int cursor;
        const char* chosen;
        const char* written;
        std::size_t start;
        std::size_t size;
    };
    const Save saves[] = {
        {CommandId::SaveZx, false, 32, "font.bin", "font.bin.fnt", 0, 768},
        {CommandId::SaveZx, true, 32, "FONT.Fnt", "FONT.Fnt", 256, 768},
        {CommandId::SaveIbm, true, 200, "my.font v", "my.font v.fnt", 1600, 448},
        {CommandId::SaveAtari, true, 129, "atari", "atari.fnt", 1032, 1016},
        {CommandId::SaveIbm, false, 7, "full.fnt", "full.fnt", 0, 2048},
    };
    for (const Save& s : saves) {
        commandAction(*window, s.fromCursor ? CommandId::SaveFromCursor : CommandId::SaveFromBegin)
            ->trigger();
        window->onGadget(cellId(s.cursor), GadgetEvent::LeftClick);
        kit_test::ModalDialogs dialogs;
        chooseInRequester(dialogs, tempDir.filePath(s.chosen));
        commandAction(*window, s.command)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
        QCOMPARE(readAll(tempDir.filePath(s.written)), fontBytes(*window, s.start, s.size));
    }
    QVERIFY(!QFile::exists(tempDir.filePath("font.bin")));
}

void EditorWindowTest::failedSaveShowsTheErrorBox() {
    const QString inMissingFolder = tempDir.filePath("no/such/folder/font.fnt");
    {
        kit_test::ModalDialogs dialogs;
        chooseInRequester(dialogs, inMissingFolder);
        dialogs.expectMessage("Error", "Error writing file.try again");
        commandAction(*window, CommandId::SaveIbm)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }
    QVERIFY(!QFile::exists(inMissingFolder));

    // A name that leads to a device through a link is not written to: the same box.
    const QString full = tempDir.filePath("disk-full.fnt");
    if (QFile::exists("/dev/full")) {
        QVERIFY(QFile::link("/dev/full", full));
        kit_test::ModalDialogs dialogs;
        chooseInRequester(dialogs, full);
        dialogs.expectMessage("Error", "Error writing file.try again");
        commandAction(*window, CommandId::SaveZx)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }

    // The disk fills up part-way through a full font saved over a 768-byte one: the old font stays
    // as it was, and no temporary file is left beside it.
    const QString folder = tempDir.filePath("filling-disk");
    QVERIFY(QDir().mkpath(folder));
    const QString old = folder + QStringLiteral("/zx.fnt");
    writeBytes(old, QByteArray(768, '\x77'));
    QVERIFY(loadAt(*window, 0, QByteArray(2048, '\x11'), tempDir.path()));
    {
        const kit_test::FileSizeLimit diskFull(1000);
        kit_test::ModalDialogs dialogs;
        chooseInRequester(dialogs, old);
        dialogs.expectMessage("Error", "Error writing file.try again");
        commandAction(*window, CommandId::SaveIbm)->trigger();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }
    QCOMPARE(readAll(old), QByteArray(768, '\x77'));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"zx.fnt"});
}

// The program keeps no settings: after the requester has been used to load from another folder, to
// save there and been cancelled, the configuration folder is as empty as it was.
void EditorWindowTest::requestersLeaveNoSettingsBehind() {
    const QString elsewhere = tempDir.filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    writeBytes(elsewhere + QStringLiteral("/in.fnt"), QByteArray(8, '\x66'));
    kit_test::ModalDialogs dialogs;
    chooseInRequester(dialogs, "in.fnt", elsewhere);
    chooseInRequester(dialogs, "out.fnt", elsewhere);
    cancelRequester(dialogs);
    dialogs.expectMessage("Information", "The requester was canceled.");
    commandAction(*window, CommandId::Open)->trigger();
    commandAction(*window, CommandId::SaveZx)->trigger();
    commandAction(*window, CommandId::Open)->trigger();
    QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    QCOMPARE(fontBytes(*window, 0, 8), QByteArray(8, '\x66'));
    QCOMPARE(readAll(elsewhere + QStringLiteral("/out.fnt")).size(), 768);

    const QStringList left =
        QDir(configDir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
}

void EditorWindowTest::charsetItemsLoadTheirTables() {
    window->onGadget(cellId(77), GadgetEvent::LeftClick);
    QVERIFY(loadAt(*window, 0, QByteArray(2048, '\xAA'), tempDir.path()));
    commandAction(*window, CommandId::CharsetZxSpectrum)->trigger();
    QCOMPARE(glyphShown(*window, 65), (GlyphRows{0x00, 0x3C, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x00}));
    QCOMPARE(glyphShown(*window, 200), GlyphRows{});
    QCOMPARE(cursorShown(*window), 77);
    commandAction(*window, CommandId::CharsetAtari)->trigger();
    QCOMPARE(glyphShown(*window, 33), (GlyphRows{0x00, 0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x00}));
    QCOMPARE(glyphShown(*window, 129), (GlyphRows{0x0F, 0x0F, 0x0F, 0x0F, 0x00, 0x00, 0x00, 0x00}));
    commandAction(*window, CommandId::CharsetVga)->trigger();
    QCOMPARE(glyphShown(*window, 0), (GlyphRows{0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF}));
    commandAction(*window, CommandId::CharsetVgaCp866)->trigger();
    QCOMPARE(glyphShown(*window, 0), GlyphRows{});
    QCOMPARE(glyphShown(*window, 224), (GlyphRows{0x00, 0x00, 0xDC, 0x66, 0x66, 0x7C, 0x60, 0xF0}));
    QCOMPARE(cursorShown(*window), 77);
}

void EditorWindowTest::cellPixelsAtBothScales() {
    // Glyph 3: row 0 = 0x81 (columns 0 and 7), row 7 = 0x80 (column 0); glyph 3 is the cursor.
    QVERIFY(setGlyph(*window, 3, {0x81, 0, 0, 0, 0, 0, 0, 0x80}, tempDir.path()));
    QVERIFY(setGlyph(*window, 4, {0x81, 0, 0, 0, 0, 0, 0, 0x80}, tempDir.path()));
    window->onGadget(cellId(3), GadgetEvent::LeftClick);

    commandAction(*window, CommandId::ZoomX2)->trigger();
    const QImage x2 = cellShown(*window, 3);
    QCOMPARE(x2.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool ink = (y < 2 && (x < 2 || x >= 14)) || (y >= 14 && x < 2);
            QCOMPARE(rgb(x2, x, y), ink ? kWhite : kBlue);
        }
    }
    QCOMPARE(rgb(cellShown(*window, 4), 15, 0), kWhite);
    QCOMPARE(rgb(cellShown(*window, 4), 5, 5), kBlack);

    commandAction(*window, CommandId::ZoomX1)->trigger();
    const QImage cursorX1 = cellShown(*window, 3);
    const QImage otherX1 = cellShown(*window, 4);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Natural size in the top-left 8 x 8, column 7 repeated in column 8, row 7 in row 8.
            const int column = std::min(x, 8) == 8 ? 7 : x;
            const int row = std::min(y, 8) == 8 ? 7 : y;
            const bool inside = x <= 8 && y <= 8;
            const bool ink =
                inside && ((row == 0 && (column == 0 || column == 7)) || (row == 7 && column == 0));
            QCOMPARE(rgb(cursorX1, x, y), ink ? kWhite : (inside ? kBlue : kBlack));
            QCOMPARE(rgb(otherX1, x, y), ink ? kWhite : kBlack);
        }
    }
}

void EditorWindowTest::zoomViewPixels() {
    QVERIFY(setGlyph(*window, 0, {0x80, 0, 0, 0, 0, 0, 0, 0x01}, tempDir.path()));
    window->onGadget(cellId(0), GadgetEvent::LeftClick);  // redraws
    const QImage zoom = zoomImage(*window);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const bool topLeft = x < 15 && y < 15;
            const bool bottomRight = x >= 112 && x < 127 && y >= 112 && y < 127;
            QCOMPARE(rgb(zoom, x, y), (topLeft || bottomRight) ? kWhite : kBlack);
        }
    }
}

void EditorWindowTest::undoAndRedoRestoreTheFontAndTheCursor() {
    QWindow* handle = window->windowHandle();
    const GlyphRows a{0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00};
    const GlyphRows inverted{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    QVERIFY(setGlyph(*window, 65, a, tempDir.path()));  // a file dropped while the cursor is on 65
    window->onGadget(cellId(66), GadgetEvent::LeftClick);
    commandAction(*window, CommandId::Invert)->trigger();
    bool accepted = false;
    dragCell(*window, 65,
             [&](const QMimeData& carried) { accepted = dropped(cellOf(*window, 67), carried); });
    QVERIFY(accepted);
    QCOMPARE(glyphShown(*window, 67), a);
    window->onGadget(cellId(100), GadgetEvent::LeftClick);  // a cursor move is no step

    // Back step by step, each with the cursor its command started on; then nothing is left.
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(glyphShown(*window, 67), GlyphRows{});
    QCOMPARE(cursorShown(*window), 66);
    commandAction(*window, CommandId::Undo)->trigger();
    QCOMPARE(glyphShown(*window, 66), GlyphRows{});
    QCOMPARE(cursorShown(*window), 66);
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(fontShown(*window), QByteArray(2048, '\0'));
    QCOMPARE(cursorShown(*window), 65);
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(fontShown(*window), QByteArray(2048, '\0'));

    // Forward again with either key, and a new change drops what could still be redone.
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(glyphShown(*window, 65), a);
    QTest::keyClick(handle, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(glyphShown(*window, 66), inverted);
    QCOMPARE(cursorShown(*window), 66);
    QCOMPARE(rgb(cellShown(*window, 66), 0, 0), kWhite);  // redrawn
    commandAction(*window, CommandId::Clear)->trigger();
    QTest::keyClick(handle, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(glyphShown(*window, 67), GlyphRows{});
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(glyphShown(*window, 66), inverted);
}

void EditorWindowTest::copyAndPasteThroughTheClipboard() {
    QWindow* handle = window->windowHandle();
    QClipboard* clipboard = QGuiApplication::clipboard();
    const GlyphRows a{0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00};
    const GlyphRows b{0x7C, 0x66, 0x66, 0x7C, 0x66, 0x66, 0x7C, 0x00};
    QVERIFY(setGlyph(*window, 65, a, tempDir.path()));
    QVERIFY(setGlyph(*window, 66, b, tempDir.path()));

    // Shift+click takes the run from the cursor to the clicked glyph, shown in dark blue.
    window->onGadget(cellId(66), GadgetEvent::LeftClick);
    QTest::mouseClick(cellOf(*window, 65), Qt::LeftButton, Qt::ShiftModifier, QPoint(8, 8));
    QCOMPARE(cursorShown(*window), 66);
    QCOMPARE(rgb(cellShown(*window, 65), 0, 0), 0x000080U);
    QCOMPARE(rgb(cellShown(*window, 64), 0, 0), kBlack);
    QTest::keyClick(handle, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->mimeData()->data("application/x-morvane-glyphs"),
             QByteArray("\x18\x3C\x66\x66\x7E\x66\x66\x00\x7C\x66\x66\x7C\x66\x66\x7C\x00", 16));
    QVERIFY(clipboard->text().startsWith("...##...\n..####..\n.##..##.\n"));
    QVERIFY(clipboard->text().endsWith("\n.#####..\n........\nDEFB $7C,$66,$66,$7C,$66,$66,$7C,$00\n"));

    // Pasted at the cursor, as one step.
    window->onGadget(cellId(200), GadgetEvent::LeftClick);
    QCOMPARE(rgb(cellShown(*window, 65), 0, 0), kBlack);  // the run ends with the move
    QTest::keyClick(handle, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(glyphShown(*window, 200), a);
    QCOMPARE(glyphShown(*window, 201), b);
    QCOMPARE(cursorShown(*window), 200);
    commandAction(*window, CommandId::Undo)->trigger();
    QCOMPARE(fontBytes(*window, 200 * 8, 16), QByteArray(16, '\0'));

    // The text form alone, as another program copies it: the DEFB lines or the rows.
    clipboard->setText(QStringLiteral("  DEFB 1,2,3,4,5,6,7,8 ; from a source\n"));
    QTest::keyClick(handle, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(glyphShown(*window, 200), (GlyphRows{1, 2, 3, 4, 5, 6, 7, 8}));
    clipboard->setText(
        QStringLiteral("#.......\n.#......\n..#.....\n...#....\n....#...\n.....#..\n"
                       "......#.\n.......#\n"));
    QTest::keyClick(handle, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(glyphShown(*window, 200), (GlyphRows{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}));

    // Cut copies the cursor glyph, then clears it; undone, it is back.
    window->onGadget(cellId(65), GadgetEvent::LeftClick);
    QTest::keyClick(handle, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(glyphShown(*window, 65), GlyphRows{});
    QCOMPARE(glyphShown(*window, 66), b);
    QCOMPARE(clipboard->mimeData()->data("application/x-morvane-glyphs"),
             QByteArray("\x18\x3C\x66\x66\x7E\x66\x66\x00", 8));
    QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(glyphShown(*window, 65), a);
}

void EditorWindowTest::pasteThatDoesNotFitIsRefused() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* two = new QMimeData;
    two->setData("application/x-morvane-glyphs", QByteArray(16, '\x55'));
    clipboard->setMimeData(two);
    window->onGadget(cellId(255), GadgetEvent::LeftClick);
    kit_test::ModalDialogs dialogs;
    dialogs.expectMessage("Oops!", "paste does not fit before the end of the font!");
    commandAction(*window, CommandId::Paste)->trigger();
    QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    QCOMPARE(fontShown(*window), QByteArray(2048, '\0'));

    window->onGadget(cellId(254), GadgetEvent::LeftClick);
    commandAction(*window, CommandId::Paste)->trigger();
    QCOMPARE(fontBytes(*window, 254 * 8, 16), QByteArray(16, '\x55'));

    clipboard->setText(QStringLiteral("hello"));
    dialogs.expectMessage("Oops!", "nothing to paste: the clipboard holds no glyphs");
    commandAction(*window, CommandId::Paste)->trigger();
    QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    QCOMPARE(fontBytes(*window, 254 * 8, 16), QByteArray(16, '\x55'));
}

// The preview opens from its menu item and its shortcut, draws what is typed in the font, follows
// every edit of the font, also while it was closed, and closes with the main window.
void EditorWindowTest::previewShowsTypedTextInTheFontAndFollowsEdits() {
    const auto previewWindow = [] {
        PreviewWindow* found = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* preview = qobject_cast<PreviewWindow*>(widget);
                preview != nullptr && preview->isVisible()) {
                found = preview;
            }
        }
        return found;
    };
    const auto screenShown = [](PreviewWindow* preview) {
        return preview->findChild<QScrollArea*>(QStringLiteral("screen"))->widget()->grab().toImage();
    };
    constexpr QRgb kInk = 0x000000;
    constexpr QRgb kPaper = 0xD7D7D7;

    QVERIFY(setGlyph(*window, 65, {0x80, 0, 0, 0, 0, 0, 0, 0x01}, tempDir.path()));
    QVERIFY(previewWindow() == nullptr);
    QTest::keyClick(window->windowHandle(), Qt::Key_P, Qt::ControlModifier);
    PreviewWindow* preview = previewWindow();
    QVERIFY(preview != nullptr);
    QCOMPARE(preview->windowTitle(), QStringLiteral("Preview"));
    const auto classOf = [](PreviewGadgetKind kind) {
        switch (kind) {
            case PreviewGadgetKind::TextBox:
                return "QPlainTextEdit";
            case PreviewGadgetKind::Selector:
                return "QComboBox";
            case PreviewGadgetKind::CheckBox:
                return "QCheckBox";
            case PreviewGadgetKind::ScreenView:
                return "QScrollArea";
        }
        return "";
    };
    QCOMPARE(kit_test::gadgetProblems(*preview, kPreviewGadgets, classOf), QStringList());

    // Typed "AB" at x2, black on white: A's top left and bottom right pixels as 2 x 2 boxes, B blank.
    auto* text = preview->findChild<QPlainTextEdit*>(QStringLiteral("text"));
    text->clear();
    QTest::keyClicks(text, QStringLiteral("AB"));
    QImage screen = screenShown(preview);
    QCOMPARE(screen.size(), QSize(512, 384));
    QCOMPARE(rgb(screen, 1, 1), kInk);
    QCOMPARE(rgb(screen, 2, 0), kPaper);
    QCOMPARE(rgb(screen, 15, 15), kInk);
    QCOMPARE(rgb(screen, 17, 1), kPaper);

    // An edit in the main window shows at once.
    window->onGadget(cellId(65), GadgetEvent::LeftClick);
    commandAction(*window, CommandId::Invert)->trigger();
    screen = screenShown(preview);
    QCOMPARE(rgb(screen, 1, 1), kPaper);
    QCOMPARE(rgb(screen, 2, 0), kInk);

    // Bright red ink on bright blue paper at x3.
    preview->findChild<QComboBox*>(QStringLiteral("ink"))->setCurrentIndex(2);
    preview->findChild<QComboBox*>(QStringLiteral("paper"))->setCurrentIndex(1);
    preview->findChild<QCheckBox*>(QStringLiteral("bright"))->setChecked(true);
    preview->findChild<QComboBox*>(QStringLiteral("scale"))->setCurrentIndex(2);
    screen = screenShown(preview);
    QCOMPARE(screen.size(), QSize(768, 576));
    QCOMPARE(rgb(screen, 2, 2), QRgb(0x0000FF));
    QCOMPARE(rgb(screen, 3, 0), QRgb(0xFF0000));
    QVERIFY(preview->width() >= 776 && preview->height() >= 92 + 576);

    // Closed, it still shows the font as it is when opened again from the menu.
    preview->close();
    commandAction(*window, CommandId::Invert)->trigger();
    commandAction(*window, CommandId::Preview)->trigger();
    QCOMPARE(previewWindow(), preview);
    QCOMPARE(rgb(screenShown(preview), 3, 0), QRgb(0x0000FF));

    window->close();
    QVERIFY(!preview->isVisible());
}

QTEST_MAIN(EditorWindowTest)
#include "editor_window_test.moc"

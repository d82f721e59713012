// The window skeleton: gadget runs laid out from one row, menus and shortcuts built from tables and
// reaching onMenu with their ids, drops taken as copies, dropped names kept as bytes.
#include "platform/window_tables.h"

#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRect>
#include <QTest>
#include <QWidget>

namespace {

// Cell starts at 10, so its run of six gadgets takes the numbers 10 to 15: gadgetIdOf adds the
// gadget's index to the row's id.
enum class GadgetId { Title = 0, Cell = 10 };
enum class GadgetKind { Label, Button };
using Row = kit::GadgetRow<GadgetId, GadgetKind>;

// Six cells in rows of three, 17 pixels apart across and 20 down.
constexpr Row kCells{GadgetId::Cell, GadgetKind::Button, 5, 7, 16, 16, "", "", {6, 3, 17, 20}};
// No run is given, so the default GadgetRun (count 1, one column, no pitch) makes this row a
// single gadget at its own place.
constexpr Row kTitle{GadgetId::Title, GadgetKind::Label, 40, 2, 100, 20, "Title", "title"};

// CommandActions keeps its actions in a vector indexed by these values, so each command's value is
// also its slot there.
enum class Command { Open, RecentOne, RecentTwo, Exit, Grid, Zoom, Plain, Undo, Copy, Paste, Never };
using kit::Check;
using kit::MenuEntry;
using MenuRow = kit::MenuRow<Command>;

// The rows are read top to bottom. Menu opens a menu on the bar, Submenu nests until End goes back
// to that menu, and Item and Separator rows go into whichever menu is current. Open has a
// shortcut, so buildMenuBar also gives the window an action for it; the "\tCtrl+O" in the label is
// only the hint shown. The last label checks UTF-8 text outside Latin.
const MenuRow kMenu[] = {
    {MenuEntry::Menu, "&File"},
    {MenuEntry::Item, "&Open...\tCtrl+O", Command::Open, Qt::CTRL | Qt::Key_O},
    {MenuEntry::Separator, ""},
    {MenuEntry::Submenu, "&Recent"},
    {MenuEntry::Item, "One", Command::RecentOne},
    {MenuEntry::Item, "Two", Command::RecentTwo},
    {MenuEntry::End, ""},
    {MenuEntry::Item, "E&xit", Command::Exit},
    {MenuEntry::Menu, "&View"},
    {MenuEntry::Item, "&Grid", Command::Grid, {}, Check::On},
    {MenuEntry::Item, "&Zoom", Command::Zoom, {}, Check::Off},
    {MenuEntry::Item, "&Простой", Command::Plain},
};
// Undo has no menu item, so the window action made for this shortcut is the one CommandActions
// keeps for Undo.
const kit::ShortcutRow<Command> kShortcuts[] = {{Qt::CTRL | Qt::Key_Z, Command::Undo}};

// A popup table holds only Item and Separator rows; buildPopupMenu skips every other kind of
// entry.
const MenuRow kPopup[] = {
    {MenuEntry::Item, "&Copy", Command::Copy},
    {MenuEntry::Separator, ""},
    {MenuEntry::Item, "&Paste", Command::Paste},
};

// A window as the kit's windows are: every command reaches onMenu.
class Window : public QWidget {
public:
    // Each call appends the id, so a test sees both the order of the commands and how many times
    // each one arrived.
    void onMenu(Command id) { reached.push_back(id); }
    std::vector<Command> reached;
};

// A separator's action has empty text, so it shows up here as "".
QStringList textsOf(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions) {
        texts << action->text();
    }
    return texts;
}

}  // namespace

// QTEST_MAIN runs each private slot as a test. A slot ending in _data supplies rows that QFETCH
// reads in the slot of the same name.
class WindowTablesTest : public QObject {
    Q_OBJECT

private slots:
    void gadgetRunIsLaidOutInRows_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<int>("id");
        QTest::newRow("first") << 0 << QRect(5, 7, 16, 16) << 10;
        QTest::newRow("second across") << 1 << QRect(22, 7, 16, 16) << 11;
        QTest::newRow("last of the first row") << 2 << QRect(39, 7, 16, 16) << 12;
        QTest::newRow("first of the second row") << 3 << QRect(5, 27, 16, 16) << 13;
        QTest::newRow("last") << 5 << QRect(39, 27, 16, 16) << 15;
    }
    void gadgetRunIsLaidOutInRows() {
        QFETCH(int, index);
        QFETCH(QRect, geometry);
        QFETCH(int, id);
        QCOMPARE(kit::gadgetGeometry(kCells, index), geometry);
        QCOMPARE(static_cast<int>(kit::gadgetIdOf(kCells, index)), id);
    }

    // With one column and no pitch, index 0 is the row's own rectangle and its id is the row's id.
    void aRowWithoutARunIsOneGadget() {
        QCOMPARE(kit::gadgetGeometry(kTitle, 0), QRect(40, 2, 100, 20));
        QCOMPARE(kit::gadgetIdOf(kTitle, 0), GadgetId::Title);
        QCOMPARE(kTitle.run.count, 1);
    }

    void menuBarIsBuiltFromTheTable() {
        Window window;
        QMenuBar bar(&window);
        kit::CommandActions<Command> actions;
        kit::buildMenuBar<Command>(&bar, kMenu, kShortcuts, &window, actions);

        QCOMPARE(textsOf(bar.actions()), (QStringList{"&File", "&View"}));
        QMenu* file = bar.actions()[0]->menu();
        QVERIFY(file != nullptr);
        // The item keeps its "\t" hint in its text as written, and the separator reads as "".
        QCOMPARE(textsOf(file->actions()), (QStringList{"&Open...\tCtrl+O", "", "&Recent", "E&xit"}));
        QVERIFY(file->actions()[1]->isSeparator());
        QMenu* recent = file->actions()[2]->menu();
        QVERIFY(recent != nullptr);
        QCOMPARE(textsOf(recent->actions()), (QStringList{"One", "Two"}));
        QMenu* view = bar.actions()[1]->menu();
        QVERIFY(view != nullptr);
        QCOMPARE(textsOf(view->actions()), (QStringList{"&Grid", "&Zoom", QString::fromUtf8("&Простой")}));

        // Check marks as the table gives them; an item without one cannot be checked.
        QVERIFY(view->actions()[0]->isCheckable() && view->actions()[0]->isChecked());
        QVERIFY(view->actions()[1]->isCheckable() && !view->actions()[1]->isChecked());
        QVERIFY(!view->actions()[2]->isCheckable());

        // Each item reaches onMenu with its own id, once.
        for (QAction* item :
             {file->actions()[0], recent->actions()[0], recent->actions()[1], file->actions()[3],
              view->actions()[0], view->actions()[1], view->actions()[2]}) {
            // trigger emits triggered, and the lambda that CommandActions::connect attached turns
            // that into onMenu with the item's id.
            item->trigger();
        }
        QCOMPARE(window.reached,
                 (std::vector<Command>{Command::Open, Command::RecentOne, Command::RecentTwo, Command::Exit,
                                       Command::Grid, Command::Zoom, Command::Plain}));

        // A command's action is its menu item; a shortcut without an item is an action of the window.
        QCOMPARE(actions[Command::Open], file->actions()[0]);
        QCOMPARE(actions[Command::Grid], view->actions()[0]);
        // Undo was added by addShortcut as an action of the window, so no menu holds it.
        QVERIFY(actions[Command::Undo] != nullptr);
        QCOMPARE(actions[Command::Undo]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QVERIFY(window.actions().contains(actions[Command::Undo]));
        QVERIFY(actions[Command::Copy] == nullptr);   // in no table
        // Undo (7) is the highest id connected, so the vector has 8 slots. Copy (8) and Never (10)
        // both fall past its end, and operator[] returns null for them.
        QVERIFY(actions[Command::Never] == nullptr);  // beyond every id that was connected
    }

    // An item's shortcut is an action of the window itself, so it works while the menu is closed;
    // the item only shows the hint, or the two would be an ambiguous shortcut that does nothing.
    void shortcutsReachOnMenuOnceWithTheMenuClosed() {
        Window window;
        // The bar is made on the heap with the window as its parent, so the window deletes it.
        auto* bar = new QMenuBar(&window);
        kit::CommandActions<Command> actions;
        kit::buildMenuBar<Command>(bar, kMenu, kShortcuts, &window, actions);
        // Ctrl+O belongs to the window's separate action, not to the item.
        QVERIFY(actions[Command::Open]->shortcut().isEmpty());
        window.show();
        window.activateWindow();
        // Qt::WindowShortcut only fires in the active window, so the key clicks must wait for
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window.reached, (std::vector<Command>{Command::Open, Command::Undo}));
    }

    void popupMenuIsBuiltFromItsTable() {
        Window window;
        QMenu popup(&window);
        kit::CommandActions<Command> actions;
        kit::buildPopupMenu<Command>(&popup, kPopup, &window, actions);
        QCOMPARE(textsOf(popup.actions()), (QStringList{"&Copy", "", "&Paste"}));
        QVERIFY(popup.actions()[1]->isSeparator());
        // The items are triggered in the reverse of table order, so the recorded order follows the
        // triggering, not the table.
        popup.actions()[2]->trigger();
        popup.actions()[0]->trigger();
        QCOMPARE(window.reached, (std::vector<Command>{Command::Paste, Command::Copy}));
        QCOMPARE(actions[Command::Paste], popup.actions()[2]);
    }

    void dropsAreTakenAsCopies_data() {
        // Each row gives what the drag offers, the keys held, the action Qt is expected to
        // propose, whether the target wants the drop, and whether takeAsCopy should take it.
        QTest::addColumn<Qt::DropActions>("offered");
        QTest::addColumn<Qt::KeyboardModifiers>("keys");
        QTest::addColumn<Qt::DropAction>("proposed");
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<bool>("taken");
        const Qt::KeyboardModifiers none;
        QTest::newRow("copy") << Qt::DropActions(Qt::CopyAction) << none << Qt::CopyAction << true << true;
        // Shift makes a file manager propose a move, and delete the source once it is accepted.
        QTest::newRow("move proposed")
            << (Qt::CopyAction | Qt::MoveAction) << Qt::KeyboardModifiers(Qt::ShiftModifier) << Qt::MoveAction
            << true << true;
        // The drag offers no copy, so the drop is refused even though the target wants it.
        QTest::newRow("only a move offered")
            << Qt::DropActions(Qt::MoveAction) << none << Qt::MoveAction << true << false;
        QTest::newRow("not wanted") << Qt::DropActions(Qt::CopyAction) << none << Qt::CopyAction << false
                                    << false;
    }
    void dropsAreTakenAsCopies() {
        QFETCH(Qt::DropActions, offered);
        QFETCH(Qt::KeyboardModifiers, keys);
        QFETCH(Qt::DropAction, proposed);
        QFETCH(bool, wanted);
        QFETCH(bool, taken);
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), "file:///tmp/a.bin\r\n");
        QDropEvent event(QPointF(1, 1), offered, &mime, Qt::LeftButton, keys);
        // Checking the proposal first confirms that each row reaches takeAsCopy with the situation
        // it names, such as Shift turning copy-or-move into a proposed move.
        QCOMPARE(event.proposedAction(), proposed);
        QCOMPARE(kit::takeAsCopy(&event, wanted), taken);
        QCOMPARE(event.isAccepted(), taken);
        // Only a taken drop has its action forced to copy; a move proposal is overridden.
        if (taken) {
            QCOMPARE(event.dropAction(), Qt::CopyAction);
        }
    }

    void droppedPathsAreTheBytesOfTheUriList() {
        QMimeData mime;
        // The percent escapes come back as the raw bytes 0xE0 and 0xE1, not as replacement
        // characters. Plain text without a uri-list gives no paths.
        mime.setData(QStringLiteral("text/uri-list"), "file:///tmp/%E0.bin\r\nfile:///tmp/%E1.bin\r\n");
        QCOMPARE(kit::droppedPaths(mime), (std::vector<std::string>{"/tmp/\xE0.bin", "/tmp/\xE1.bin"}));

        QMimeData text;
        text.setText(QStringLiteral("/tmp/a.bin"));
        QCOMPARE(kit::droppedPaths(text), std::vector<std::string>{});
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WindowTablesTest)
#include "window_tables_test.moc"

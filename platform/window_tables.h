// The skeleton every window of the kit is built on: gadget and menu tables of one shape, built by
// one loop each, every menu item and shortcut reaching the window's onMenu(CommandId).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include <QAction>
#include <QDropEvent>
#include <QKeyCombination>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QMimeData>
#include <QRect>
#include <QString>
#include <QWidget>

#include "platform/file_access.h"

namespace kit {

// A row of a gadget table may stand for a run of gadgets, numbered on from the row's id and laid
// out in rows of `columns`, `pitchX` apart across and `pitchY` apart down.
struct GadgetRun {
    int count = 1;
    int columns = 1;
    int pitchX = 0;
    int pitchY = 0;
};

// One row of a window's `kGadgets`, in creation order (which is also the focus order).
template <typename GadgetId, typename GadgetKind>
struct GadgetRow {
    GadgetId id;
    GadgetKind kind;
    int x, y, width, height;  // on the client area, of the first gadget of a run
    const char* caption;      // UTF-8; the initial text
    const char* name;         // objectName and accessible name; empty: the gadget's number
    GadgetRun run = {};
    const char* toolTip = "";  // UTF-8; empty: none
};

// The place of gadget `index` of a row's run.
template <typename Row>
[[nodiscard]] constexpr QRect gadgetGeometry(const Row& row, int index) {
    const int column = index % row.run.columns;
    const int line = index / row.run.columns;
    return {row.x + column * row.run.pitchX, row.y + line * row.run.pitchY, row.width, row.height};
}

// The name of gadget `index` of a row's run: its objectName and accessible name. A row without a
// name gives each gadget its number.
template <typename Row>
[[nodiscard]] QString gadgetName(const Row& row, int index) {
    return *row.name != '\0' ? QString::fromUtf8(row.name)
                             : QString::number(static_cast<int>(row.id) + index);
}

// The number of gadget `index` of a row's run.
template <typename Row>
[[nodiscard]] constexpr auto gadgetIdOf(const Row& row, int index) {
    return static_cast<decltype(row.id)>(static_cast<int>(row.id) + index);
}

enum class MenuEntry {
    Menu,       // a menu of the menu bar; the rows after it fill it
    Submenu,    // a submenu of the current menu, filled until End
    End,        // back from a submenu to its menu
    Item,       // a command
    Separator,  // a line in the current menu
};

enum class Check { None, On, Off };

// One row of a window's `kMenu` (or of a popup menu's table), top to bottom.
template <typename CommandId>
struct MenuRow {
    MenuEntry entry;
    const char* label;           // UTF-8; "\t" puts a shortcut's hint at the right
    CommandId id{};              // Item rows only
    QKeyCombination shortcut{};  // Item rows: none when empty
    Check check = Check::None;
};

// A shortcut that has no menu item.
template <typename CommandId>
struct ShortcutRow {
    QKeyCombination keys;
    CommandId id;
};

// The actions of a window's commands, by number: a command's menu item, or its shortcut where it
// has no item.
template <typename CommandId>
class CommandActions {
public:
    [[nodiscard]] QAction* operator[](CommandId id) const {
        const auto index = static_cast<std::size_t>(id);
        return index < actions.size() ? actions[index] : nullptr;
    }

    // Connects `action` to `onMenu(id)` on `window` and keeps it when the command has none yet.
    template <typename Window>
    void connect(QAction* action, CommandId id, Window* window) {
        action->setData(static_cast<int>(id));
        QObject::connect(action, &QAction::triggered, window, [window, id] { window->onMenu(id); });
        const auto index = static_cast<std::size_t>(id);
        if (actions.size() <= index) {
            actions.resize(index + 1, nullptr);
        }
        if (actions[index] == nullptr) {
            actions[index] = action;
        }
    }

private:
    std::vector<QAction*> actions;
};

// Fills `menu` from rows of Item and Separator entries (a popup menu's table); an item is checkable
// as its row's check says.
template <typename CommandId, typename Window>
void buildPopupMenu(QMenu* menu, std::span<const MenuRow<CommandId>> rows, Window* window,
                    CommandActions<CommandId>& actions) {
    for (const MenuRow<CommandId>& row : rows) {
        if (row.entry == MenuEntry::Separator) {
            menu->addSeparator();
        } else if (row.entry == MenuEntry::Item) {
            QAction* item = menu->addAction(QString::fromUtf8(row.label));
            item->setCheckable(row.check != Check::None);
            item->setChecked(row.check == Check::On);
            actions.connect(item, row.id, window);
        }
    }
}

// Builds the menu bar from `menuRows` and the window's shortcuts from `shortcutRows`. An item's
// shortcut is an action of the window itself, so that it works while the menu is closed and the
// item shows its hint from the label.
template <typename CommandId, typename Window>
void buildMenuBar(QMenuBar* bar, std::span<const MenuRow<CommandId>> menuRows,
                  std::span<const ShortcutRow<CommandId>> shortcutRows, Window* window,
                  CommandActions<CommandId>& actions) {
    const auto addShortcut = [&](QKeyCombination keys, CommandId id) {
        auto* shortcut = new QAction(window);
        shortcut->setShortcut(QKeySequence(keys));
        shortcut->setShortcutContext(Qt::WindowShortcut);
        window->addAction(shortcut);
        actions.connect(shortcut, id, window);
    };
    QMenu* menu = nullptr;
    QMenu* current = nullptr;
    for (const MenuRow<CommandId>& row : menuRows) {
        switch (row.entry) {
            case MenuEntry::Menu:
                menu = current = bar->addMenu(QString::fromUtf8(row.label));
                break;
            case MenuEntry::Submenu:
                current = menu->addMenu(QString::fromUtf8(row.label));
                break;
            case MenuEntry::End:
                current = menu;
                break;
            case MenuEntry::Separator:
                current->addSeparator();
                break;
            case MenuEntry::Item: {
                QAction* item = current->addAction(QString::fromUtf8(row.label));
                item->setCheckable(row.check != Check::None);
                item->setChecked(row.check == Check::On);
                actions.connect(item, row.id, window);
                if (row.shortcut != QKeyCombination()) {
                    addShortcut(row.shortcut, row.id);
                }
                break;
            }
        }
    }
    for (const ShortcutRow<CommandId>& row : shortcutRows) {
        addShortcut(row.keys, row.id);
    }
}

// Every drop is taken as a copy, whatever the source proposes: a file manager deletes the source
// of an accepted move (Shift held during the drag). A drag that offers no copy, or that the target
// does not want, is refused. True when taken.
inline bool takeAsCopy(QDropEvent* event, bool wanted) {
    if (wanted && event->possibleActions().testFlag(Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }
    event->ignore();
    return false;
}

// The local files of a drop, named by the bytes the system sent: a name that is not UTF-8 would
// not survive QUrl and QString.
[[nodiscard]] inline std::vector<std::string> droppedPaths(const QMimeData& mime) {
    return pathsFromUriList(mime.data(QStringLiteral("text/uri-list")).toStdString());
}

// Closes the window once the event being handled is done: a quit key acts from inside the key
// event of the window's own native window, and the rest of that event (the filters after ours,
// the key's delivery) still finds the window open rather than half torn down.
inline void closeAfterThisEvent(QWidget* window) {
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
}

}  // namespace kit

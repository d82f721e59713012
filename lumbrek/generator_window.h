// The generator window: gadgets from one table, the lists' popup menus and drops, "GO!" running the engine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QListWidget>
#include <QPoint>
#include <QWidget>

#include "generation_engine.h"
#include "item_lists.h"
#include "platform/window_tables.h"

class QCloseEvent;
class QMenu;
class QMimeData;
class QsciScintilla;
class QsciScintillaBase;

namespace lumbrek {

struct Message;

// Gadget numbers name the gadgets in events and objectNames; they are part of the design:
// do not renumber. 7 to 12 are unused.
enum class GadgetId : int {
    SlotSelector1 = 0,
    SlotSelector2 = 1,
    SlotSelector3 = 2,
    SlotSelector4 = 3,
    SlotSelector5 = 4,
    SlotSelector6 = 5,
    SlotSelector7 = 6,
    SlotField1 = 13,
    SlotField2 = 14,
    SlotField3 = 15,
    SlotField4 = 16,
    SlotField5 = 17,
    SlotField6 = 18,
    SlotField7 = 19,
    OutputField = 20,
    ListLabel1 = 21,
    ListLabel2 = 22,
    ListLabel3 = 23,
    CopyButton1To2 = 24,
    CopyButton1To3 = 25,
    CopyButton2To1 = 26,
    CopyButton2To3 = 27,
    CopyButton3To1 = 28,
    CopyButton3To2 = 29,
    GoButton = 30,
    List1 = 31,
    List2 = 32,
    List3 = 33,
    Counter1Begin = 34,
    Counter1End = 35,
    Counter1Step = 36,
    Counter2Begin = 37,
    Counter2End = 38,
    Counter2Step = 39,
    Counter3Begin = 40,
    Counter3End = 41,
    Counter3Step = 42,
    AddEolBox = 43,
    ClearBeforeBox = 44,
    FormatSelector1 = 45,
    FormatSelector2 = 46,
    FormatSelector3 = 47,
    OptionField1 = 48,
    OptionField2 = 49,
    OptionField3 = 50,
};

// One past the largest gadget number.
inline constexpr std::size_t kGadgetIdLimit = 51;

// The commands of the lists' popup menus; the numbers are the menu identifiers: do not renumber.
enum class CommandId : int {
    ClearList1 = 0,
    ClearList2 = 1,
    ClearList3 = 2,
    DeleteItemList1 = 3,
    DeleteItemList2 = 4,
    DeleteItemList3 = 5,
    SortList1 = 6,
    SortList2 = 7,
    SortList3 = 8,
};

enum class GadgetEvent { LeftClick, RightClick, DragStart };

enum class GadgetKind {
    List,      // an item list: takes drops, opens its popup menu, starts drags
    Label,     // plain text: "1&2" shows its ampersand
    Field,     // a one-line text field
    Selector,  // a drop-down list that cannot be typed in
    Output,    // the output field
    Button,
    CheckBox,
};

// In creation order, which is also the keyboard focus order. A field's tool tip is its only
// label; every gadget is named by its number.
inline constexpr kit::GadgetRow<GadgetId, GadgetKind> kGadgets[] = {
    // id, kind, x, y, width, height, caption, name, run, tool tip
    // The three lists, each with the label above it.
    {GadgetId::List1, GadgetKind::List, 10, 410, 150, 160, "", ""},
    {GadgetId::ListLabel1, GadgetKind::Label, 10, 392, 150, 20, "1.Drop text here", ""},
    {GadgetId::List2, GadgetKind::List, 170, 410, 150, 160, "", ""},
    {GadgetId::ListLabel2, GadgetKind::Label, 170, 392, 150, 20, "2.Drop files here", ""},
    {GadgetId::List3, GadgetKind::List, 330, 410, 150, 160, "", ""},
    {GadgetId::ListLabel3, GadgetKind::Label, 330, 392, 150, 20, "3.Mix items 1&2", ""},
    // Counter 1's fields, then the format selector and option field of each counter.
    {GadgetId::Counter1Begin, GadgetKind::Field, 10, 0, 40, 20, "", "", {}, "Counter#1 begin"},
    {GadgetId::Counter1End, GadgetKind::Field, 60, 0, 40, 20, "", "", {}, "Counter#1 end"},
    {GadgetId::Counter1Step, GadgetKind::Field, 110, 0, 40, 20, "", "", {}, "Counter#1 step"},
    {GadgetId::FormatSelector1, GadgetKind::Selector, 180, 0, 160, 20, "", ""},
    {GadgetId::OptionField1,
     GadgetKind::Field,
     350,
     0,
     80,
     20,
     "",
     "",
     {},
     "For counter 1:type $ for hexadecimal, % for binary, Number for fill 0"},
    {GadgetId::FormatSelector2, GadgetKind::Selector, 180, 20, 160, 20, "", ""},
    {GadgetId::OptionField2,
     GadgetKind::Field,
     350,
     20,
     80,
     20,
     "",
     "",
     {},
     "For counter 2:type $ for hexadecimal, % for binary, Number for fill 0"},
    {GadgetId::FormatSelector3, GadgetKind::Selector, 180, 40, 160, 20, "", ""},
    {GadgetId::OptionField3,
     GadgetKind::Field,
     350,
     40,
     80,
     20,
     "",
     "",
     {},
     "For counter 3:type $ for hexadecimal, % for binary, Number for fill 0"},
    // The fields of counters 2 and 3, each row 10 pixels further right than the one above.
    {GadgetId::Counter2Begin, GadgetKind::Field, 20, 25, 40, 20, "", "", {}, "Counter#2 begin"},
    {GadgetId::Counter2End, GadgetKind::Field, 70, 25, 40, 20, "", "", {}, "Counter#2 end"},
    {GadgetId::Counter2Step, GadgetKind::Field, 120, 25, 40, 20, "", "", {}, "Counter#2 step"},
    {GadgetId::Counter3Begin, GadgetKind::Field, 30, 50, 40, 20, "", "", {}, "Counter#3 begin"},
    {GadgetId::Counter3End, GadgetKind::Field, 80, 50, 40, 20, "", "", {}, "Counter#3 end"},
    {GadgetId::Counter3Step, GadgetKind::Field, 130, 50, 40, 20, "", "", {}, "Counter#3 step"},
    // The slot selectors of slots 1 to 7 (0 to 6), then their text fields (13 to 19), 25 pixels apart.
    {GadgetId::SlotSelector1, GadgetKind::Selector, 10, 80, 210, 20, "", "", {kSlotCount, 1, 0, 25}},
    {GadgetId::SlotField1, GadgetKind::Field, 230, 80, 210, 20, "", "", {kSlotCount, 1, 0, 25}},
    {GadgetId::OutputField, GadgetKind::Output, 450, 0, 630, 390, "", ""},
    // The copy buttons: "source->target".
    {GadgetId::CopyButton1To2, GadgetKind::Button, 490, 400, 110, 30, "1->2", ""},
    {GadgetId::CopyButton1To3, GadgetKind::Button, 490, 440, 110, 30, "1->3", ""},
    {GadgetId::CopyButton2To1, GadgetKind::Button, 610, 400, 110, 30, "2->1", ""},
    {GadgetId::CopyButton2To3, GadgetKind::Button, 610, 440, 110, 30, "2->3", ""},
    {GadgetId::CopyButton3To1, GadgetKind::Button, 730, 400, 110, 30, "3->1", ""},
    {GadgetId::CopyButton3To2, GadgetKind::Button, 730, 440, 110, 30, "3->2", ""},
    {GadgetId::AddEolBox, GadgetKind::CheckBox, 490, 470, 140, 20, "add EOL after New line", ""},
    {GadgetId::ClearBeforeBox, GadgetKind::CheckBox, 490, 490, 160, 20, "Clear text before generation", ""},
    {GadgetId::GoButton, GadgetKind::Button, 0, 640, 1090, 30, "GO!", ""},
};

// The popup menu of each list, lists 1 to 3. They are the window's only menus: there is no menu
// bar and there are no shortcuts.
inline constexpr kit::MenuRow<CommandId> kListMenus[kListCount][4] = {
    {
        {kit::MenuEntry::Item, "Clear", CommandId::ClearList1},
        {kit::MenuEntry::Item, "Delete Item", CommandId::DeleteItemList1},
        {kit::MenuEntry::Separator, ""},
        {kit::MenuEntry::Item, "sort", CommandId::SortList1},
    },
    {
        {kit::MenuEntry::Item, "Clear", CommandId::ClearList2},
        {kit::MenuEntry::Item, "Delete Item", CommandId::DeleteItemList2},
        {kit::MenuEntry::Separator, ""},
        {kit::MenuEntry::Item, "sort", CommandId::SortList2},
    },
    {
        {kit::MenuEntry::Item, "Clear", CommandId::ClearList3},
        {kit::MenuEntry::Item, "Delete Item", CommandId::DeleteItemList3},
        {kit::MenuEntry::Separator, ""},
        {kit::MenuEntry::Item, "sort", CommandId::SortList3},
    },
};

// The output limit for this machine: kDefaultOutputLimit, or a sixteenth of the
// physical memory where that is smaller.
[[nodiscard]] std::uint64_t machineOutputLimit();

// What a generation may cost: the largest new text in bytes, and how long a run goes
// on before its progress dialog shows. Start-up gives the machine's output limit.
struct GenerationLimits {
    std::uint64_t outputBytes = kDefaultOutputLimit;
    int progressDelayMs = 1000;
};

class GeneratorWindow;

// Opens lumbrek's window, shown, with the machine's output limit. The window opens no files: the
// names given on the command line are left alone.
[[nodiscard]] std::unique_ptr<QWidget> openGeneratorWindow(const std::vector<std::string>& fileArguments);

// Starts the process again, before its window, with glibc's malloc asking for huge pages (see
// generator_window.cpp); returns when it cannot or need not. `argv` as the program was given it.
void restartWithHugePages(char* argv[]);

// A list gadget: hands drops, right clicks and drag starts to the window, and keeps
// a right click from moving the selection.
class ItemListBox : public QListWidget {
    Q_OBJECT

public:
    ItemListBox(GeneratorWindow& generatorWindow, GadgetId id, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    GeneratorWindow& owner;
    GadgetId gadgetId;
    QPoint pressPos;
    bool leftPressed = false;
};

class GeneratorWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 1090;
    static constexpr int kClientHeight = 670;

    explicit GeneratorWindow(const GenerationLimits& limits);
    ~GeneratorWindow() override;

    // Every event of the window reaches one of these four: the popup menus' items; the
    // gadgets; a drop on a list (nullopt: on the window outside any gadget, which takes none);
    // the close request, which answers whether the window may close now (a request during a
    // generation is kept and carried out when the run ends, since the run is inside a handler of
    // this window).
    void onMenu(CommandId id);
    void onGadget(GadgetId id, GadgetEvent event);
    void onDrop(std::optional<GadgetId> target, const QMimeData& mime);
    [[nodiscard]] bool onClose();

    // Whether gadget `id` takes what a drag holds: a list takes its kind of drop only.
    [[nodiscard]] bool acceptsDrop(GadgetId id, const QMimeData& mime) const;

    [[nodiscard]] const ItemList& list(int number) const {
        return lists[static_cast<std::size_t>(number - 1)];
    }
    [[nodiscard]] QMenu* popupMenu(int number) const { return popups[static_cast<std::size_t>(number - 1)]; }
    [[nodiscard]] QsciScintilla* outputField() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The gadget with this number, as the class that kGadgets creates for it.
    template <typename T>
    T* gadget(GadgetId id) const {
        return static_cast<T*>(gadgets[static_cast<std::size_t>(id)]);
    }
    ItemListBox* boxOf(int number) const;

    void createGadgets();
    [[nodiscard]] QWidget* makeGadget(GadgetKind kind, GadgetId id, const QString& caption,
                                      const QString& toolTip);
    void fillSelectors();
    void createPopupMenus();
    void onListEvent(int number, GadgetEvent event);
    // Adds items to list `number` with `add` and shows the new ones.
    void addToList(int number, const std::function<void(ItemList&)>& add);
    void copyList(int source, int target);
    void clearList(int number);
    void deleteSelectedItemOf(int number);
    void sortList(int number);
    [[nodiscard]] QString dragText(int number) const;
    void generate();
    [[nodiscard]] GenerationInput snapshot() const;
    void showMessage(const Message& message);
    void readSelection(int number);
    void showAppended(int number, std::size_t firstNew);
    void showAll(int number);

    GenerationLimits limits;
    std::array<QWidget*, kGadgetIdLimit> gadgets{};  // by gadget number
    std::array<ItemList, kListCount> lists;
    std::array<QMenu*, kListCount> popups{};
    kit::CommandActions<CommandId> commands;
    bool running = false;
    bool closeRequested = false;
    // Fills the document of a run's new text out of sight; made once, since making an
    // editor costs more than a small run.
    std::unique_ptr<QsciScintillaBase> documentFiller;
};

}  // namespace lumbrek

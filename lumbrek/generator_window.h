// The generator window: gadgets from one table, the lists' popup menus and drops, "GO!" running the engine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <QListWidget>
#include <QPoint>
#include <QWidget>

#include "generation_engine.h"
#include "item_lists.h"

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

// Popup menu commands; the numbers are the menu identifiers: do not renumber.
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

    void onGadget(GadgetId id, GadgetEvent type);
    [[nodiscard]] bool acceptsDrop(GadgetId id, const QMimeData& mime) const;
    void onDrop(GadgetId id, const QMimeData& mime);

    [[nodiscard]] const ItemList& list(int number) const {
        return lists[static_cast<std::size_t>(number - 1)];
    }
    [[nodiscard]] QMenu* popupMenu(int number) const { return popups[static_cast<std::size_t>(number - 1)]; }
    [[nodiscard]] QsciScintilla* outputField() const;
    [[nodiscard]] QByteArray outputText() const;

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
    void createPopupMenus();
    void onMenu(CommandId command);
    // Whether the window may close now: a request during a generation is kept and
    // carried out when the run ends, since the run is inside a handler of this window.
    [[nodiscard]] bool onClose();
    void onListEvent(int number, GadgetEvent type);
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
    bool running = false;
    bool closeRequested = false;
    // Fills the document of a run's new text out of sight; made once, since making an
    // editor costs more than a small run.
    std::unique_ptr<QsciScintillaBase> documentFiller;
};

}  // namespace lumbrek

// The generator window: gadgets at fixed places, the three item lists with their
// popup menus and drops, and "GO!" handing a snapshot to the generation engine.
#pragma once

#include <array>
#include <cstdint>

#include <QListWidget>
#include <QPoint>
#include <QWidget>

#include "generation_engine.h"
#include "item_lists.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QsciScintilla;

namespace lumbrek {

// Gadget identifiers: they name the gadgets in events and objectNames; do not renumber.
namespace gadget {
inline constexpr int firstSlotSelector = 0;  // 0..6, one per slot
inline constexpr int firstSlotField = 13;    // 13..19
inline constexpr int output = 20;
inline constexpr int firstListLabel = 21;   // 21..23
inline constexpr int firstCopyButton = 24;  // 24..29
inline constexpr int go = 30;
inline constexpr int firstList = 31;          // 31..33: list 1, 2, 3
inline constexpr int firstCounterField = 34;  // 34..42: begin, end, step of counters 1..3
inline constexpr int addEol = 43;
inline constexpr int clearBefore = 44;
inline constexpr int firstFormatSelector = 45;  // 45..47
inline constexpr int firstOptionField = 48;     // 48..50
}  // namespace gadget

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

// Plain texts of the window, kept testable without a window.
QString formatEntryText(int counter, CounterFormat format);
QString counterFieldTooltip(int counter, int field);  // field 0 begin, 1 end, 2 step
QString optionFieldTooltip(int counter);
QString slotKindText(SlotKind kind);

// The output limit for this machine: defaultOutputLimit, or a sixteenth of the
// physical memory where that is smaller.
std::uint64_t machineOutputLimit();

class GeneratorWindow;

// A list gadget: hands drops, right clicks and drag starts to the window, and keeps
// a right click from moving the selection.
class ItemListBox : public QListWidget {
    Q_OBJECT
public:
    ItemListBox(GeneratorWindow& window, int gadgetId, QWidget* parent);
    void enableDrops();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    GeneratorWindow& window_;
    int gadgetId_;
    QPoint pressPos_;
    bool leftPressed_ = false;
};

class GeneratorWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int clientWidth = 1090;
    static constexpr int clientHeight = 670;

    GeneratorWindow();

    void onMenu(CommandId command);
    void onGadget(int gadgetId, GadgetEvent type);
    bool acceptsDrop(int gadgetId, const QMimeData& data) const;
    void onDrop(int gadgetId, const QMimeData& data);

    // The text a drag out of list 1 or 2 offers; empty when nothing may be dragged.
    QString dragText(int gadgetId) const;

    const ItemList& list(int number) const { return lists_[static_cast<std::size_t>(number - 1)]; }
    QMenu* popupMenu(int number) const { return popups_[static_cast<std::size_t>(number - 1)]; }
    QsciScintilla* outputField() const { return output_; }
    QByteArray outputText() const;

    // Seams for tests and the benchmark: the size limit and how long a generation
    // runs before the progress dialog shows.
    void setOutputLimit(std::uint64_t bytes) { outputLimit_ = bytes; }
    void setProgressDelay(int milliseconds) { progressDelayMs_ = milliseconds; }

protected:
    // A close request during a generation is kept and carried out when the run ends.
    void closeEvent(QCloseEvent* event) override;

private:
    void createGadgets();
    void createPopupMenus();
    QLineEdit* addField(int id, int x, int y, int w, const QString& tooltip = {});
    ItemListBox* addList(int number, int x);
    void generate();
    GenerationInput snapshot() const;
    void setOutputText(std::string_view utf8);
    void showInfo(const QString& text);
    ItemList& listOf(int gadgetId) { return lists_[static_cast<std::size_t>(gadgetId - gadget::firstList)]; }
    ItemListBox* boxOf(int number) const { return boxes_[static_cast<std::size_t>(number - 1)]; }
    void readSelection(int number);
    void showAppended(int number, std::size_t firstNew);
    void showAll(int number);

    std::array<ItemList, listCount> lists_;
    std::array<ItemListBox*, listCount> boxes_{};
    std::array<QMenu*, listCount> popups_{};
    std::array<QComboBox*, slotCount> slotSelectors_{};
    std::array<QLineEdit*, slotCount> slotFields_{};
    std::array<QLineEdit*, 3 * counterCount> counterFields_{};
    std::array<QComboBox*, counterCount> formatSelectors_{};
    std::array<QLineEdit*, counterCount> optionFields_{};
    QCheckBox* addEol_ = nullptr;
    QCheckBox* clearBefore_ = nullptr;
    QsciScintilla* output_ = nullptr;
    std::uint64_t outputLimit_ = machineOutputLimit();
    int progressDelayMs_ = 1000;
    bool running_ = false;
    bool closeRequested_ = false;
};

}  // namespace lumbrek

// The generator window: gadgets from one table, the lists' popup menus and drops, "GO!" running the engine.
#include "generator_window.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>
#include <Qsci/qsciscintilla.h>

#include "file_access.h"
#include "messages.h"

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace lumbrek {

namespace {

enum class GadgetKind { List, Label, Field, Selector, Output, Button, CheckBox };

struct GadgetRow {
    GadgetId id;
    GadgetKind kind;
    int x, y, width, height;
    const char* caption;  // the text of a label, button or check box
    const char* tooltip;  // a field's only label
    const char* name;     // objectName and accessible name: the gadget's number
};

// In creation order, which is also the keyboard focus order.
constexpr std::array<GadgetRow, 45> kGadgets{{
    // The three lists, each with the label above it.
    {GadgetId::List1, GadgetKind::List, 10, 410, 150, 160, "", "", "31"},
    {GadgetId::ListLabel1, GadgetKind::Label, 10, 392, 150, 20, "1.Drop text here", "", "21"},
    {GadgetId::List2, GadgetKind::List, 170, 410, 150, 160, "", "", "32"},
    {GadgetId::ListLabel2, GadgetKind::Label, 170, 392, 150, 20, "2.Drop files here", "", "22"},
    {GadgetId::List3, GadgetKind::List, 330, 410, 150, 160, "", "", "33"},
    {GadgetId::ListLabel3, GadgetKind::Label, 330, 392, 150, 20, "3.Mix items 1&2", "", "23"},
    // Counter 1's fields, then the format selector and option field of each counter.
    {GadgetId::Counter1Begin, GadgetKind::Field, 10, 0, 40, 20, "", "Counter#1 begin", "34"},
    {GadgetId::Counter1End, GadgetKind::Field, 60, 0, 40, 20, "", "Counter#1 end", "35"},
    {GadgetId::Counter1Step, GadgetKind::Field, 110, 0, 40, 20, "", "Counter#1 step", "36"},
    {GadgetId::FormatSelector1, GadgetKind::Selector, 180, 0, 160, 20, "", "", "45"},
    {GadgetId::OptionField1, GadgetKind::Field, 350, 0, 80, 20, "",
     "For counter 1:type $ for hexadecimal, % for binary, Number for fill 0", "48"},
    {GadgetId::FormatSelector2, GadgetKind::Selector, 180, 20, 160, 20, "", "", "46"},
    {GadgetId::OptionField2, GadgetKind::Field, 350, 20, 80, 20, "",
     "For counter 2:type $ for hexadecimal, % for binary, Number for fill 0", "49"},
    {GadgetId::FormatSelector3, GadgetKind::Selector, 180, 40, 160, 20, "", "", "47"},
    {GadgetId::OptionField3, GadgetKind::Field, 350, 40, 80, 20, "",
     "For counter 3:type $ for hexadecimal, % for binary, Number for fill 0", "50"},
    // The fields of counters 2 and 3, each row 10 pixels further right than the one above.
    {GadgetId::Counter2Begin, GadgetKind::Field, 20, 25, 40, 20, "", "Counter#2 begin", "37"},
    {GadgetId::Counter2End, GadgetKind::Field, 70, 25, 40, 20, "", "Counter#2 end", "38"},
    {GadgetId::Counter2Step, GadgetKind::Field, 120, 25, 40, 20, "", "Counter#2 step", "39"},
    {GadgetId::Counter3Begin, GadgetKind::Field, 30, 50, 40, 20, "", "Counter#3 begin", "40"},
    {GadgetId::Counter3End, GadgetKind::Field, 80, 50, 40, 20, "", "Counter#3 end", "41"},
    {GadgetId::Counter3Step, GadgetKind::Field, 130, 50, 40, 20, "", "Counter#3 step", "42"},
    // The slot selectors of slots 1 to 7, then their text fields, 25 pixels apart.
    {GadgetId::SlotSelector1, GadgetKind::Selector, 10, 80, 210, 20, "", "", "0"},
    {GadgetId::SlotSelector2, GadgetKind::Selector, 10, 105, 210, 20, "", "", "1"},
    {GadgetId::SlotSelector3, GadgetKind::Selector, 10, 130, 210, 20, "", "", "2"},
    {GadgetId::SlotSelector4, GadgetKind::Selector, 10, 155, 210, 20, "", "", "3"},
    {GadgetId::SlotSelector5, GadgetKind::Selector, 10, 180, 210, 20, "", "", "4"},
    {GadgetId::SlotSelector6, GadgetKind::Selector, 10, 205, 210, 20, "", "", "5"},
    {GadgetId::SlotSelector7, GadgetKind::Selector, 10, 230, 210, 20, "", "", "6"},
    {GadgetId::SlotField1, GadgetKind::Field, 230, 80, 210, 20, "", "", "13"},
    {GadgetId::SlotField2, GadgetKind::Field, 230, 105, 210, 20, "", "", "14"},
    {GadgetId::SlotField3, GadgetKind::Field, 230, 130, 210, 20, "", "", "15"},
    {GadgetId::SlotField4, GadgetKind::Field, 230, 155, 210, 20, "", "", "16"},
    {GadgetId::SlotField5, GadgetKind::Field, 230, 180, 210, 20, "", "", "17"},
    {GadgetId::SlotField6, GadgetKind::Field, 230, 205, 210, 20, "", "", "18"},
    {GadgetId::SlotField7, GadgetKind::Field, 230, 230, 210, 20, "", "", "19"},
    {GadgetId::OutputField, GadgetKind::Output, 450, 0, 630, 390, "", "", "20"},
    // The copy buttons: "source->target".
    {GadgetId::CopyButton1To2, GadgetKind::Button, 490, 400, 110, 30, "1->2", "", "24"},
    {GadgetId::CopyButton1To3, GadgetKind::Button, 490, 440, 110, 30, "1->3", "", "25"},
    {GadgetId::CopyButton2To1, GadgetKind::Button, 610, 400, 110, 30, "2->1", "", "26"},
    {GadgetId::CopyButton2To3, GadgetKind::Button, 610, 440, 110, 30, "2->3", "", "27"},
    {GadgetId::CopyButton3To1, GadgetKind::Button, 730, 400, 110, 30, "3->1", "", "28"},
    {GadgetId::CopyButton3To2, GadgetKind::Button, 730, 440, 110, 30, "3->2", "", "29"},
    {GadgetId::AddEolBox, GadgetKind::CheckBox, 490, 470, 140, 20, "add EOL after New line", "", "43"},
    {GadgetId::ClearBeforeBox, GadgetKind::CheckBox, 490, 490, 160, 20, "Clear text before generation", "",
     "44"},
    {GadgetId::GoButton, GadgetKind::Button, 0, 640, 1090, 30, "GO!", "", "30"},
}};

// The gadgets that make up the snapshot, by slot, counter and list.
constexpr std::array<GadgetId, kSlotCount> kSlotSelectors{
    GadgetId::SlotSelector1, GadgetId::SlotSelector2, GadgetId::SlotSelector3, GadgetId::SlotSelector4,
    GadgetId::SlotSelector5, GadgetId::SlotSelector6, GadgetId::SlotSelector7};
constexpr std::array<GadgetId, kSlotCount> kSlotFields{
    GadgetId::SlotField1, GadgetId::SlotField2, GadgetId::SlotField3, GadgetId::SlotField4,
    GadgetId::SlotField5, GadgetId::SlotField6, GadgetId::SlotField7};
struct CounterGadgets {
    GadgetId begin, end, step, format, option;
};
constexpr std::array<CounterGadgets, kCounterCount> kCounterGadgets{{
    {GadgetId::Counter1Begin, GadgetId::Counter1End, GadgetId::Counter1Step, GadgetId::FormatSelector1,
     GadgetId::OptionField1},
    {GadgetId::Counter2Begin, GadgetId::Counter2End, GadgetId::Counter2Step, GadgetId::FormatSelector2,
     GadgetId::OptionField2},
    {GadgetId::Counter3Begin, GadgetId::Counter3End, GadgetId::Counter3Step, GadgetId::FormatSelector3,
     GadgetId::OptionField3},
}};
constexpr std::array<GadgetId, kListCount> kLists{GadgetId::List1, GadgetId::List2, GadgetId::List3};

struct PopupRow {
    int list;  // the popup menu of list 1, 2 or 3
    const char* label;
    CommandId command;
    bool separatorAfter;
};

// The three popup menus in order, each row one menu item.
constexpr std::array<PopupRow, 9> kPopupMenus{{
    {1, "Clear", CommandId::ClearList1, false},
    {1, "Delete Item", CommandId::DeleteItemList1, true},
    {1, "sort", CommandId::SortList1, false},
    {2, "Clear", CommandId::ClearList2, false},
    {2, "Delete Item", CommandId::DeleteItemList2, true},
    {2, "sort", CommandId::SortList2, false},
    {3, "Clear", CommandId::ClearList3, false},
    {3, "Delete Item", CommandId::DeleteItemList3, true},
    {3, "sort", CommandId::SortList3, false},
}};

// Entries of the slot selectors, in SlotKind order.
constexpr std::array<const char*, kSlotKindCount> kSlotKindTexts{
    "None", "String", "Counter 1", "Counter 2", "Counter 3", "List 1", "List 2", "List 3"};

// Entry suffixes of the format selectors, in CounterFormat order: "counter 2 binary".
constexpr std::array<const char*, kCounterFormatCount> kFormatSuffixes{" decimal", " hexadecimal", " binary",
                                                                       " fill with 00", " roman"};

// What a gadget takes from a drop.
enum class DropKind {
    Nothing,
    TextLines,  // text, split into items at its line ends
    Files,      // local files, one item per name
    WholeText,  // text, one item
};

DropKind dropKindOf(GadgetId id) {
    switch (id) {
        case GadgetId::List1:
            return DropKind::TextLines;
        case GadgetId::List2:
            return DropKind::Files;
        case GadgetId::List3:
            return DropKind::WholeText;
        case GadgetId::SlotSelector1:
        case GadgetId::SlotSelector2:
        case GadgetId::SlotSelector3:
        case GadgetId::SlotSelector4:
        case GadgetId::SlotSelector5:
        case GadgetId::SlotSelector6:
        case GadgetId::SlotSelector7:
        case GadgetId::SlotField1:
        case GadgetId::SlotField2:
        case GadgetId::SlotField3:
        case GadgetId::SlotField4:
        case GadgetId::SlotField5:
        case GadgetId::SlotField6:
        case GadgetId::SlotField7:
        case GadgetId::OutputField:
        case GadgetId::ListLabel1:
        case GadgetId::ListLabel2:
        case GadgetId::ListLabel3:
        case GadgetId::CopyButton1To2:
        case GadgetId::CopyButton1To3:
        case GadgetId::CopyButton2To1:
        case GadgetId::CopyButton2To3:
        case GadgetId::CopyButton3To1:
        case GadgetId::CopyButton3To2:
        case GadgetId::GoButton:
        case GadgetId::Counter1Begin:
        case GadgetId::Counter1End:
        case GadgetId::Counter1Step:
        case GadgetId::Counter2Begin:
        case GadgetId::Counter2End:
        case GadgetId::Counter2Step:
        case GadgetId::Counter3Begin:
        case GadgetId::Counter3End:
        case GadgetId::Counter3Step:
        case GadgetId::AddEolBox:
        case GadgetId::ClearBeforeBox:
        case GadgetId::FormatSelector1:
        case GadgetId::FormatSelector2:
        case GadgetId::FormatSelector3:
        case GadgetId::OptionField1:
        case GadgetId::OptionField2:
        case GadgetId::OptionField3:
            break;
    }
    return DropKind::Nothing;
}

// An item as text, only to show or offer it: a file name byte that is not UTF-8
// shows as a replacement character, while the item keeps the byte.
QString toQString(const std::string& item) {
    return QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size()));
}

// Line breaks inside an item would make its row several lines tall; the list
// shows a line feed as a return arrow and a carriage return as a pilcrow (symbols
// the common fonts carry). The item keeps its real text.
QString displayText(const std::string& item) {
    QString text = toQString(item);
    text.replace(QChar(u'\r'), QChar(u'\u00B6'));
    text.replace(QChar(u'\n'), QChar(u'\u21B5'));
    return text;
}

// The raw bytes of a file drop: QMimeData::urls() would turn a name that is not
// UTF-8 into replacement characters.
std::vector<std::string> droppedPaths(const QMimeData& mime) {
    const QByteArray list = mime.data(QStringLiteral("text/uri-list"));
    return pathsFromUriList(std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
}

// The output field moves the focus on with Tab and Shift+Tab like every other
// gadget, instead of taking a tab character: otherwise the keyboard could not
// leave it.
class OutputField : public QsciScintilla {
public:
    using QsciScintilla::QsciScintilla;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

OutputField* createOutputField(QWidget* parent) {
    auto* output = new OutputField(parent);
    // A document without style bytes: the field shows plain text in one style, and
    // a large output then costs one byte per character instead of two. Code page
    // and line ends belong to the document, so they are set after the swap.
    const long plainDocument =
        output->SendScintilla(QsciScintillaBase::SCI_CREATEDOCUMENT, 0UL,
                              static_cast<long>(QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE));
    output->SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, plainDocument);
    output->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, plainDocument);
    output->setUtf8(true);
    output->setWrapMode(QsciScintilla::WrapNone);
    output->setEolMode(QsciScintilla::EolWindows);
    output->setFont(QFont(QStringLiteral("Monospace"), 10));
    for (int margin = 0; margin < 5; ++margin) {
        output->setMarginWidth(margin, 0);
    }
    output->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    output->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
    output->SendScintilla(QsciScintillaBase::SCI_SETVSCROLLBAR, 1);
    output->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, 1);
    output->setAcceptDrops(false);
    output->viewport()->setAcceptDrops(false);
    return output;
}

// The old text of the output field is copied into a new document in pieces of this
// size, with the progress updated and Cancel read between them.
constexpr std::size_t kCopyPieceBytes = std::size_t{4} << 20;

// `length` bytes of the field's text from `position`, read in place.
std::string_view rangeOf(QsciScintilla& field, std::size_t position, std::size_t length) {
    const long pointer = field.SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                             static_cast<unsigned long>(position), static_cast<long>(length));
    return {reinterpret_cast<const char*>(pointer), length};
}

// A document like the output field's (no style bytes) filled in pieces by an editor
// that is never shown, while the field goes on showing its own: dropping it leaves
// the field as it was, and a finished one is swapped in whole, with no repaint of a
// half-filled field. The filling editor reports no modifications: each report
// would copy the inserted text twice (once as UTF-16 for accessibility) for nobody.
class OutputDocument {
public:
    // Room for `capacity` bytes is taken at once, so appending never moves the text.
    // The code page and line end mode, which belong to a document, are the field's.
    OutputDocument(QsciScintillaBase& fillingEditor, QsciScintilla& field, std::uint64_t capacity)
        : filler(fillingEditor) {
        filler.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
        try {
            const long document = filler.SendScintilla(
                QsciScintillaBase::SCI_CREATEDOCUMENT, static_cast<unsigned long>(capacity),
                static_cast<long>(QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE));
            if (document == 0) {
                return;
            }
            filler.SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, document);
            filler.SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, document);
            filler.SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(capacity));
            filler.SendScintilla(
                QsciScintillaBase::SCI_SETCODEPAGE,
                static_cast<unsigned long>(field.SendScintilla(QsciScintillaBase::SCI_GETCODEPAGE)));
            filler.SendScintilla(
                QsciScintillaBase::SCI_SETEOLMODE,
                static_cast<unsigned long>(field.SendScintilla(QsciScintillaBase::SCI_GETEOLMODE)));
        } catch (const std::bad_alloc&) {
            return;
        }
        // A fresh text has no undo history, as before; collecting one would double
        // the memory of a large output.
        filler.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
        created = filler.SendScintilla(QsciScintillaBase::SCI_GETSTATUS) == 0;
    }
    // The editor lets go of the document (the field keeps a finished one); an empty
    // one of its own takes its place.
    ~OutputDocument() {
        filler.SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, 0L);
        filler.SendScintilla(QsciScintillaBase::SCI_SETSTATUS, 0UL);
    }
    OutputDocument(const OutputDocument&) = delete;
    OutputDocument& operator=(const OutputDocument&) = delete;

    [[nodiscard]] bool ready() const { return created; }

    // Appends the bytes with their length (a zero byte would end a C string); false
    // when the memory for them could not be had.
    [[nodiscard]] bool append(std::string_view bytes) {
        try {
            filler.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()),
                                 bytes.data());
        } catch (const std::bad_alloc&) {
            return false;
        }
        return filler.SendScintilla(QsciScintillaBase::SCI_GETSTATUS) == 0;
    }

    // Makes the document the field's; the field then shows its start, with the caret
    // there and nothing selected, as after clearing it.
    void moveInto(QsciScintilla& field) {
        const long document = filler.SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER);
        field.SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, document);
        field.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1UL);
        field.SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 0UL);
    }

private:
    QsciScintillaBase& filler;
    bool created = false;
};

// While a generation runs and its progress dialog takes events, user input to any
// other window is dropped, as a modal dialog would drop it: a click on "GO!" or a
// drop on a list must not reach the window whose lists the engine is reading. The
// dialog is not modal itself so that a request to close the main window still
// reaches it and is not lost.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget* progressDialog) : dialog(progressDialog) {
        QApplication::instance()->installEventFilter(this);
    }
    ~InputBlocker() override { QApplication::instance()->removeEventFilter(this); }
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() == dialog) {
            return false;
        }
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::ContextMenu:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
            case QEvent::InputMethod:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletMove:
            case QEvent::TabletRelease:
                return true;
            default:
                return false;
        }
    }

private:
    QWidget* dialog;
};

QString formatEntryText(int counter, CounterFormat format) {
    return QStringLiteral("counter ") + QString::number(counter) +
           QString::fromLatin1(kFormatSuffixes[static_cast<std::size_t>(format)]);
}

}  // namespace

std::uint64_t machineOutputLimit() {
    std::uint64_t limit = kDefaultOutputLimit;
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGE_SIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) {
        // At its peak a generation holds the new text about four times over (the
        // engine's buffer, the editor's text with its gap and its line index; 3.3 GB
        // measured for 808 MB of short lines); a sixteenth of the memory as the
        // limit keeps that peak near a quarter of it.
        const std::uint64_t physical =
            static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
        limit = std::min(limit, physical / 16U);
    }
#endif
    return limit;
}

// ---------------------------------------------------------------------------
// ItemListBox

ItemListBox::ItemListBox(GeneratorWindow& generatorWindow, GadgetId id, QWidget* parent)
    : QListWidget(parent), owner(generatorWindow), gadgetId(id) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUniformItemSizes(true);
    setSortingEnabled(false);
    setDragEnabled(false);                    // drags out are started by the window
    setContextMenuPolicy(Qt::NoContextMenu);  // the popup comes on the right button's release
    // Drag events reach a list view through its viewport.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}
void ItemListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The right button must not move the selection: Delete Item removes the
        // selected item, not the one under the pointer.
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        leftPressed = true;
        pressPos = event->position().toPoint();
    }
    QListWidget::mousePressEvent(event);
}

void ItemListBox::mouseMoveEvent(QMouseEvent* event) {
    const bool dragSource = gadgetId != GadgetId::List3;
    if (leftPressed && dragSource && (event->buttons() & Qt::LeftButton)) {
        if ((event->position().toPoint() - pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            leftPressed = false;
            owner.onGadget(gadgetId, GadgetEvent::DragStart);
        }
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

void ItemListBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        owner.onGadget(gadgetId, GadgetEvent::RightClick);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        leftPressed = false;
    }
    QListWidget::mouseReleaseEvent(event);
}

void ItemListBox::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

// Entering and moving over the list answer alike: a copy is offered only for data the list takes.
void ItemListBox::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData() != nullptr && (event->possibleActions() & Qt::CopyAction) &&
        owner.acceptsDrop(gadgetId, *event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ItemListBox::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
}

void ItemListBox::dropEvent(QDropEvent* event) {
    if (event->mimeData() == nullptr || !(event->possibleActions() & Qt::CopyAction) ||
        !owner.acceptsDrop(gadgetId, *event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    owner.onDrop(gadgetId, *event->mimeData());
}

// ---------------------------------------------------------------------------
// GeneratorWindow

GeneratorWindow::GeneratorWindow(const GenerationLimits& generationLimits)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      limits(generationLimits) {
    setWindowTitle(QStringLiteral("Lumbrek"));
    setFixedSize(kClientWidth, kClientHeight);
    move(0, 0);
    setAcceptDrops(false);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // The gadget sizes are laid out for an 8-point dialog font: at the toolkit's
    // larger default the check box captions would be cut off.
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    createGadgets();
    createPopupMenus();
}

GeneratorWindow::~GeneratorWindow() = default;

void GeneratorWindow::createGadgets() {
    // The two check box captions are a little wider than their boxes in the common
    // sans fonts: a condensed face keeps them whole at the given sizes.
    QFont condensed = font();
    condensed.setStretch(QFont::SemiCondensed);
    for (const GadgetRow& row : kGadgets) {
        const QString caption = QString::fromLatin1(row.caption);
        const GadgetId id = row.id;
        QWidget* created = nullptr;
        switch (row.kind) {
            case GadgetKind::List:
                created = new ItemListBox(*this, id, this);
                break;
            case GadgetKind::Label: {
                auto* label = new QLabel(caption, this);
                label->setTextFormat(Qt::PlainText);  // "1&2" shows its ampersand
                created = label;
                break;
            }
            case GadgetKind::Field: {
                auto* field = new QLineEdit(this);
                field->setAcceptDrops(false);
                field->setToolTip(QString::fromLatin1(row.tooltip));
                created = field;
                break;
            }
            case GadgetKind::Selector: {
                auto* selector = new QComboBox(this);
                selector->setEditable(false);
                created = selector;
                break;
            }
            case GadgetKind::Output:
                created = createOutputField(this);
                break;
            case GadgetKind::Button: {
                auto* button = new QPushButton(caption, this);
                connect(button, &QPushButton::clicked, this,
                        [this, id] { onGadget(id, GadgetEvent::LeftClick); });
                created = button;
                break;
            }
            case GadgetKind::CheckBox: {
                auto* box = new QCheckBox(caption, this);
                box->setFont(condensed);
                created = box;
                break;
            }
        }
        const QString name = QString::fromLatin1(row.name);
        created->setObjectName(name);
        created->setAccessibleName(name);
        created->setGeometry(row.x, row.y, row.width, row.height);
        gadgets[static_cast<std::size_t>(id)] = created;
    }

    for (int counter = 1; counter <= kCounterCount; ++counter) {
        auto* selector = gadget<QComboBox>(kCounterGadgets[static_cast<std::size_t>(counter - 1)].format);
        for (int format = 0; format < kCounterFormatCount; ++format) {
            selector->addItem(formatEntryText(counter, static_cast<CounterFormat>(format)));
        }
        selector->setCurrentIndex(0);
    }
    for (const GadgetId id : kSlotSelectors) {
        auto* selector = gadget<QComboBox>(id);
        for (const char* text : kSlotKindTexts) {
            selector->addItem(QString::fromLatin1(text));
        }
        selector->setCurrentIndex(0);
    }
}

void GeneratorWindow::createPopupMenus() {
    for (const PopupRow& row : kPopupMenus) {
        QMenu*& menu = popups[static_cast<std::size_t>(row.list - 1)];
        if (menu == nullptr) {
            menu = new QMenu(this);
            menu->setObjectName(QStringLiteral("popup%1").arg(row.list));
        }
        const CommandId command = row.command;
        QAction* action = menu->addAction(QString::fromLatin1(row.label));
        action->setData(static_cast<int>(command));
        connect(action, &QAction::triggered, this, [this, command] { onMenu(command); });
        if (row.separatorAfter) {
            menu->addSeparator();
        }
    }
}

ItemListBox* GeneratorWindow::boxOf(int number) const {
    return gadget<ItemListBox>(kLists[static_cast<std::size_t>(number - 1)]);
}

QsciScintilla* GeneratorWindow::outputField() const {
    return gadget<QsciScintilla>(GadgetId::OutputField);
}

void GeneratorWindow::onMenu(CommandId command) {
    switch (command) {
        case CommandId::ClearList1:
            clearList(1);
            break;
        case CommandId::ClearList2:
            clearList(2);
            break;
        case CommandId::ClearList3:
            clearList(3);
            break;
        case CommandId::DeleteItemList1:
            deleteSelectedItemOf(1);
            break;
        case CommandId::DeleteItemList2:
            deleteSelectedItemOf(2);
            break;
        case CommandId::DeleteItemList3:
            deleteSelectedItemOf(3);
            break;
        case CommandId::SortList1:
            sortList(1);
            break;
        case CommandId::SortList2:
            sortList(2);
            break;
        case CommandId::SortList3:
            sortList(3);
            break;
    }
}

void GeneratorWindow::onGadget(GadgetId id, GadgetEvent type) {
    switch (id) {
        case GadgetId::CopyButton1To2:
            copyList(1, 2);
            break;
        case GadgetId::CopyButton1To3:
            copyList(1, 3);
            break;
        case GadgetId::CopyButton2To1:
            copyList(2, 1);
            break;
        case GadgetId::CopyButton2To3:
            copyList(2, 3);
            break;
        case GadgetId::CopyButton3To1:
            copyList(3, 1);
            break;
        case GadgetId::CopyButton3To2:
            copyList(3, 2);
            break;
        case GadgetId::GoButton:
            generate();
            break;
        case GadgetId::List1:
            onListEvent(1, type);
            break;
        case GadgetId::List2:
            onListEvent(2, type);
            break;
        case GadgetId::List3:
            onListEvent(3, type);
            break;
        // Typing, choices and check marks need no handling: "GO!" reads them.
        case GadgetId::SlotSelector1:
        case GadgetId::SlotSelector2:
        case GadgetId::SlotSelector3:
        case GadgetId::SlotSelector4:
        case GadgetId::SlotSelector5:
        case GadgetId::SlotSelector6:
        case GadgetId::SlotSelector7:
        case GadgetId::SlotField1:
        case GadgetId::SlotField2:
        case GadgetId::SlotField3:
        case GadgetId::SlotField4:
        case GadgetId::SlotField5:
        case GadgetId::SlotField6:
        case GadgetId::SlotField7:
        case GadgetId::OutputField:
        case GadgetId::ListLabel1:
        case GadgetId::ListLabel2:
        case GadgetId::ListLabel3:
        case GadgetId::Counter1Begin:
        case GadgetId::Counter1End:
        case GadgetId::Counter1Step:
        case GadgetId::Counter2Begin:
        case GadgetId::Counter2End:
        case GadgetId::Counter2Step:
        case GadgetId::Counter3Begin:
        case GadgetId::Counter3End:
        case GadgetId::Counter3Step:
        case GadgetId::AddEolBox:
        case GadgetId::ClearBeforeBox:
        case GadgetId::FormatSelector1:
        case GadgetId::FormatSelector2:
        case GadgetId::FormatSelector3:
        case GadgetId::OptionField1:
        case GadgetId::OptionField2:
        case GadgetId::OptionField3:
            break;
    }
}

bool GeneratorWindow::acceptsDrop(GadgetId id, const QMimeData& mime) const {
    switch (dropKindOf(id)) {
        case DropKind::Nothing:
            return false;
        case DropKind::TextLines:
        case DropKind::WholeText:
            // A file drop also counts as text in Qt, so the text targets refuse URLs.
            return mime.hasText() && !mime.hasUrls();
        case DropKind::Files: {
            const QList<QUrl> urls = mime.urls();
            const bool allLocal =
                std::all_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); });
            return !urls.isEmpty() && allLocal && !droppedPaths(mime).empty();
        }
    }
    return false;
}

void GeneratorWindow::onDrop(GadgetId id, const QMimeData& mime) {
    if (!acceptsDrop(id, mime)) {
        return;
    }
    // Gadgets 31 to 33 are lists 1 to 3.
    const int number = static_cast<int>(id) - static_cast<int>(GadgetId::List1) + 1;
    ItemList& target = lists[static_cast<std::size_t>(number - 1)];
    const std::size_t firstNew = target.items.size();
    switch (dropKindOf(id)) {
        case DropKind::Nothing:
            return;
        case DropKind::TextLines:
            addDroppedText(target, toUtf8(mime.text().toStdU16String()));
            break;
        case DropKind::Files:
            addDroppedFiles(target, droppedPaths(mime));
            break;
        case DropKind::WholeText:
            addMixedItem(target, toUtf8(mime.text().toStdU16String()));
            break;
    }
    showAppended(number, firstNew);
}

bool GeneratorWindow::onClose() {
    if (running) {
        closeRequested = true;
        return false;
    }
    return true;
}

void GeneratorWindow::closeEvent(QCloseEvent* event) {
    if (!onClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void GeneratorWindow::onListEvent(int number, GadgetEvent type) {
    switch (type) {
        case GadgetEvent::LeftClick:
            break;  // selecting needs no handling
        case GadgetEvent::RightClick:
            popupMenu(number)->popup(QCursor::pos() - QPoint(1, 1));
            break;
        case GadgetEvent::DragStart: {
            const QString text = dragText(number);
            if (!text.isEmpty()) {
                auto* drag = new QDrag(boxOf(number));
                auto* mime = new QMimeData;
                mime->setText(text);
                drag->setMimeData(mime);
                drag->exec(Qt::CopyAction);
            }
            break;
        }
    }
}

// The text a drag out of list 1 or 2 offers; empty when nothing may be dragged.
QString GeneratorWindow::dragText(int number) const {
    if (number == 3) {
        return {};  // list 3 is no drag source
    }
    const QModelIndexList rows = boxOf(number)->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return {};
    }
    const ItemList& items = list(number);
    const auto row = static_cast<std::size_t>(rows.first().row());
    return row < items.items.size() ? toQString(items.items[row]) : QString();
}

void GeneratorWindow::copyList(int source, int target) {
    ItemList& to = lists[static_cast<std::size_t>(target - 1)];
    const std::size_t firstNew = to.items.size();
    copyItems(lists[static_cast<std::size_t>(source - 1)], to);
    showAppended(target, firstNew);
}

void GeneratorWindow::clearList(int number) {
    clearItems(lists[static_cast<std::size_t>(number - 1)]);
    showAll(number);
}

void GeneratorWindow::deleteSelectedItemOf(int number) {
    readSelection(number);
    ItemList& items = lists[static_cast<std::size_t>(number - 1)];
    const int row = items.selected;
    deleteSelectedItem(items);
    if (row >= 0) {
        delete boxOf(number)->takeItem(row);
        boxOf(number)->clearSelection();
    }
}

void GeneratorWindow::sortList(int number) {
    ItemList& items = lists[static_cast<std::size_t>(number - 1)];
    if (items.items.size() >= 2) {
        sortItems(items);
        showAll(number);
    }
}

void GeneratorWindow::readSelection(int number) {
    const QModelIndexList rows = boxOf(number)->selectionModel()->selectedRows();
    lists[static_cast<std::size_t>(number - 1)].selected = rows.isEmpty() ? -1 : rows.first().row();
}

void GeneratorWindow::showAppended(int number, std::size_t firstNew) {
    ItemListBox* box = boxOf(number);
    const ItemList& items = list(number);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(items.items.size() - firstNew));
    for (std::size_t i = firstNew; i < items.items.size(); ++i) {
        texts.append(displayText(items.items[i]));
    }
    box->addItems(texts);
}

void GeneratorWindow::showAll(int number) {
    boxOf(number)->clear();
    showAppended(number, 0);
}

QByteArray GeneratorWindow::outputText() const {
    QsciScintilla* output = outputField();
    const auto length = output->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    QByteArray text(static_cast<qsizetype>(length) + 1, Qt::Uninitialized);
    output->SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length) + 1,
                          text.data());
    text.resize(static_cast<qsizetype>(length));
    return text;
}

GenerationInput GeneratorWindow::snapshot() const {
    GenerationInput input;
    for (std::size_t s = 0; s < kSlotCount; ++s) {
        input.lineSlots[s].kind = static_cast<SlotKind>(gadget<QComboBox>(kSlotSelectors[s])->currentIndex());
        input.lineSlots[s].text = gadget<QLineEdit>(kSlotFields[s])->text().toStdU16String();
    }
    for (std::size_t c = 0; c < kCounterCount; ++c) {
        const CounterGadgets& fields = kCounterGadgets[c];
        CounterFields& counter = input.counters[c];
        counter.begin = gadget<QLineEdit>(fields.begin)->text().toStdU16String();
        counter.end = gadget<QLineEdit>(fields.end)->text().toStdU16String();
        counter.step = gadget<QLineEdit>(fields.step)->text().toStdU16String();
        counter.format = static_cast<CounterFormat>(gadget<QComboBox>(fields.format)->currentIndex());
        counter.option = gadget<QLineEdit>(fields.option)->text().toStdU16String();
    }
    for (std::size_t l = 0; l < kListCount; ++l) {
        input.lists[l] = lists[l].items;
    }
    input.addEol = gadget<QCheckBox>(GadgetId::AddEolBox)->isChecked();
    input.clearBefore = gadget<QCheckBox>(GadgetId::ClearBeforeBox)->isChecked();
    input.maxOutputBytes = limits.outputBytes;
    return input;
}

void GeneratorWindow::generate() {
    GenerationInput input = snapshot();
    QsciScintilla* output = outputField();
    // Checks and the size limit first: a refusal must not wait for a large old text
    // to be copied out of the editor, which is only needed when new lines follow it.
    const auto currentSize =
        static_cast<std::size_t>(output->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    GenerationResult check = checkGeneration(input, currentSize);
    if (check.outcome != GenerationOutcome::Text) {
        showMessage(messageFor(check));
        return;
    }

    // A generation runs on this thread; past the delay a progress dialog shows, and
    // events are taken only while it updates so Cancel can be pressed. Past 2^64 - 1
    // lines the share done stays at zero for any run that ends: the bar then only
    // shows that the run is busy.
    const QString total = QString::fromStdString(check.lineCountText);
    const bool countable = check.lineCount != std::numeric_limits<std::uint64_t>::max();
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProgressDialog> dialog;
    std::unique_ptr<InputBlocker> blocker;
    qint64 lastUpdate = -1;
    QString label;       // what the dialog shows next
    double share = 0.0;  // of the stage that the label names
    // Shows `label` and `share` if an update is due and takes the events that waited;
    // false once Cancel has been pressed.
    auto update = [&] {
        const qint64 now = clock.elapsed();
        if (now < limits.progressDelayMs) {
            return true;
        }
        if (dialog && now - lastUpdate < 50) {
            return !dialog->wasCanceled();
        }
        const bool first = !dialog;
        if (first) {
            dialog =
                std::make_unique<QProgressDialog>(QStringLiteral("Generating lines..."),
                                                  QStringLiteral("Cancel"), 0, countable ? 1000 : 0, this);
            dialog->setWindowTitle(QStringLiteral("Lumbrek"));
            dialog->setMinimumDuration(0);
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
            blocker = std::make_unique<InputBlocker>(dialog.get());
        }
        lastUpdate = now;
        dialog->setLabelText(label);
        if (countable) {
            dialog->setValue(static_cast<int>(share * 1000.0));
        }
        if (first) {
            dialog->show();
        }
        QApplication::processEvents();
        return !dialog->wasCanceled();
    };
    auto progress = [&](std::uint64_t done, std::uint64_t lines) {
        label = QStringLiteral("Generating lines... %1 of %2")
                    .arg(QString::fromStdString(groupedNumber(done)), total);
        share = static_cast<double>(done) / static_cast<double>(lines);
        return update();
    };

    QApplication::setOverrideCursor(Qt::WaitCursor);
    running = true;
    // The new text goes into a document of its own while the field goes on showing
    // the old one: a cancelled or failed run leaves the field exactly as it was.
    if (!documentFiller) {
        documentFiller = std::make_unique<QsciScintillaBase>();
    }
    auto document = std::make_unique<OutputDocument>(*documentFiller, *output, check.textSize);
    bool stored = document->ready();
    bool cancelled = false;
    if (stored && !input.clearBefore && currentSize != 0) {
        // The old text first, in pieces, so that a large one keeps the progress
        // moving and can be cancelled too.
        const QString totalBytes = QString::fromStdString(groupedNumber(currentSize));
        for (std::size_t copied = 0;;) {
            label = QStringLiteral("Copying the old text... %1 of %2 bytes")
                        .arg(QString::fromStdString(groupedNumber(copied)), totalBytes);
            share = static_cast<double>(copied) / static_cast<double>(currentSize);
            if (!update()) {
                cancelled = true;
                break;
            }
            if (copied == currentSize || !stored) {
                break;
            }
            const std::size_t piece = std::min(kCopyPieceBytes, currentSize - copied);
            stored = document->append(rangeOf(*output, copied, piece));
            copied += piece;
        }
    }
    GenerationOutcome outcome = GenerationOutcome::Cancelled;
    if (stored && !cancelled) {
        // The lines are appended as the engine makes them, a chunk at a time; once
        // the engine has reported progress, the chunks also keep events flowing when
        // lines are long and its reports are rare.
        label.clear();
        const GenerationResult result = streamLines(
            input,
            [&](std::string_view chunk) {
                stored = document->append(chunk);
                return stored && (label.isEmpty() || update());
            },
            progress);
        outcome = result.outcome;
    }
    if (!stored) {
        outcome = GenerationOutcome::NotEnoughMemory;
    }
    running = false;
    blocker.reset();
    dialog.reset();
    // A close request taken during the run is carried out now; the new text would
    // be lost with the window, so it is not put into the output field first.
    const bool closing = std::exchange(closeRequested, false);
    if (outcome == GenerationOutcome::Text && !closing) {
        document->moveInto(*output);
    }
    document.reset();
    QApplication::restoreOverrideCursor();
    if (closing) {
        close();
        return;
    }
    // The check holds the line count and the size of the whole new text that a
    // message names.
    check.outcome = outcome;
    showMessage(messageFor(check));
}

// Shows the message box, if the message has one: no icon, one OK button.
void GeneratorWindow::showMessage(const Message& message) {
    if (message.text.empty()) {
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(message.title),
                    QString::fromStdString(message.text), QMessageBox::Ok, this);
    box.exec();
}

}  // namespace lumbrek

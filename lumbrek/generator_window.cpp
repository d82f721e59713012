// The generator window: gadgets from one table, the lists' popup menus and drops, "GO!" running the engine.
#include "generator_window.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <span>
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

#include "messages.h"

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace lumbrek {

namespace {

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

// The progress of a run on this thread: past the delay a progress dialog shows, and events are
// taken only while it updates so that Cancel can be pressed. Past 2^64 - 1 lines the share done
// stays at zero for any run that ends: the bar then only shows that the run is busy.
class RunProgress {
public:
    RunProgress(QWidget* generatorWindow, int delayMs, const GenerationResult& check)
        : window(generatorWindow),
          delay(delayMs),
          countable(check.lineCount != std::numeric_limits<std::uint64_t>::max()) {
        clock.start();
    }

    // What the dialog shows next: a stage and the share of it done.
    void setStage(const QString& text, double done) {
        label = text;
        share = done;
    }
    void clearStage() { label.clear(); }
    [[nodiscard]] bool hasStage() const { return !label.isEmpty(); }

    // Shows the stage if an update is due and takes the events that waited; false once Cancel
    // has been pressed.
    [[nodiscard]] bool update() {
        const qint64 now = clock.elapsed();
        if (now < delay) {
            return true;
        }
        if (dialog && now - lastUpdate < 50) {
            return !dialog->wasCanceled();
        }
        const bool first = !dialog;
        if (first) {
            dialog =
                std::make_unique<QProgressDialog>(QStringLiteral("Generating lines..."),
                                                  QStringLiteral("Cancel"), 0, countable ? 1000 : 0, window);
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
    }

    // The dialog goes, and input reaches the windows again.
    void close() {
        blocker.reset();
        dialog.reset();
    }

private:
    QWidget* window;
    int delay;
    bool countable;
    QElapsedTimer clock;
    std::unique_ptr<QProgressDialog> dialog;
    std::unique_ptr<InputBlocker> blocker;
    qint64 lastUpdate = -1;
    QString label;
    double share = 0.0;
};

// The old text of the output field copied into the document first, in pieces, so that a large
// one keeps the progress moving and can be cancelled too. Text when all of it is there.
GenerationOutcome copyOldText(OutputDocument& document, QsciScintilla& field, std::size_t size,
                              RunProgress& progress) {
    const QString total = QString::fromStdString(groupedNumber(size));
    bool stored = true;
    for (std::size_t copied = 0;;) {
        progress.setStage(QStringLiteral("Copying the old text... %1 of %2 bytes")
                              .arg(QString::fromStdString(groupedNumber(copied)), total),
                          static_cast<double>(copied) / static_cast<double>(size));
        const bool goOn = progress.update();
        if (!stored) {
            return GenerationOutcome::NotEnoughMemory;
        }
        if (!goOn) {
            return GenerationOutcome::Cancelled;
        }
        if (copied == size) {
            return GenerationOutcome::Text;
        }
        const std::size_t piece = std::min(kCopyPieceBytes, size - copied);
        stored = document.append(rangeOf(field, copied, piece));
        copied += piece;
    }
}

// The new lines appended to the document as the engine makes them, a chunk at a time; once the
// engine has reported progress, the chunks also keep events flowing when lines are long and its
// reports are rare.
GenerationOutcome appendNewLines(OutputDocument& document, const GenerationInput& input,
                                 const GenerationResult& check, RunProgress& progress) {
    const QString total = QString::fromStdString(check.lineCountText);
    bool stored = true;
    progress.clearStage();
    const GenerationResult result = streamLines(
        input,
        [&](std::string_view chunk) {
            stored = document.append(chunk);
            return stored && (!progress.hasStage() || progress.update());
        },
        [&](std::uint64_t done, std::uint64_t lines) {
            progress.setStage(QStringLiteral("Generating lines... %1 of %2")
                                  .arg(QString::fromStdString(groupedNumber(done)), total),
                              static_cast<double>(done) / static_cast<double>(lines));
            return progress.update();
        });
    return stored ? result.outcome : GenerationOutcome::NotEnoughMemory;
}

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
    kit::takeAsCopy(event, event->mimeData() != nullptr && owner.acceptsDrop(gadgetId, *event->mimeData()));
}

void ItemListBox::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
}

void ItemListBox::dropEvent(QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (kit::takeAsCopy(event, mime != nullptr && owner.acceptsDrop(gadgetId, *mime))) {
        owner.onDrop(gadgetId, *mime);
    }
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
    for (const auto& row : kGadgets) {
        for (int index = 0; index < row.run.count; ++index) {
            const GadgetId id = kit::gadgetIdOf(row, index);
            QWidget* created =
                makeGadget(row.kind, id, QString::fromUtf8(row.caption), QString::fromUtf8(row.toolTip));
            const QString name = kit::gadgetName(row, index);
            created->setObjectName(name);
            created->setAccessibleName(name);
            created->setGeometry(kit::gadgetGeometry(row, index));
            gadgets[static_cast<std::size_t>(id)] = created;
        }
    }
    fillSelectors();
}

QWidget* GeneratorWindow::makeGadget(GadgetKind kind, GadgetId id, const QString& caption,
                                     const QString& toolTip) {
    switch (kind) {
        case GadgetKind::List:
            return new ItemListBox(*this, id, this);
        case GadgetKind::Label: {
            auto* label = new QLabel(caption, this);
            label->setTextFormat(Qt::PlainText);  // "1&2" shows its ampersand
            return label;
        }
        case GadgetKind::Field: {
            auto* field = new QLineEdit(this);
            field->setAcceptDrops(false);
            field->setToolTip(toolTip);
            return field;
        }
        case GadgetKind::Selector: {
            auto* selector = new QComboBox(this);
            selector->setEditable(false);
            return selector;
        }
        case GadgetKind::Output:
            return createOutputField(this);
        case GadgetKind::Button: {
            auto* button = new QPushButton(caption, this);
            connect(button, &QPushButton::clicked, this,
                    [this, id] { onGadget(id, GadgetEvent::LeftClick); });
            return button;
        }
        case GadgetKind::CheckBox: {
            // The two check box captions are a little wider than their boxes in the common
            // sans fonts: a condensed face keeps them whole at the given sizes.
            QFont condensed = font();
            condensed.setStretch(QFont::SemiCondensed);
            auto* box = new QCheckBox(caption, this);
            box->setFont(condensed);
            return box;
        }
    }
    return nullptr;
}

// The entries of the format and slot selectors, the first one chosen.
void GeneratorWindow::fillSelectors() {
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
    for (std::size_t l = 0; l < kListCount; ++l) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("popup%1").arg(l + 1));
        kit::buildPopupMenu(menu, std::span<const kit::MenuRow<CommandId>>(kListMenus[l]), this, commands);
        popups[l] = menu;
    }
}

ItemListBox* GeneratorWindow::boxOf(int number) const {
    return gadget<ItemListBox>(kLists[static_cast<std::size_t>(number - 1)]);
}

QsciScintilla* GeneratorWindow::outputField() const {
    return gadget<QsciScintilla>(GadgetId::OutputField);
}

void GeneratorWindow::onMenu(CommandId id) {
    switch (id) {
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

void GeneratorWindow::onGadget(GadgetId id, GadgetEvent event) {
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
            onListEvent(1, event);
            break;
        case GadgetId::List2:
            onListEvent(2, event);
            break;
        case GadgetId::List3:
            onListEvent(3, event);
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
            return !urls.isEmpty() && allLocal && !kit::droppedPaths(mime).empty();
        }
    }
    return false;
}

void GeneratorWindow::onDrop(std::optional<GadgetId> target, const QMimeData& mime) {
    if (!target || !acceptsDrop(*target, mime)) {
        return;  // the window outside its gadgets takes no drops
    }
    // Gadgets 31 to 33 are lists 1 to 3.
    const int number = static_cast<int>(*target) - static_cast<int>(GadgetId::List1) + 1;
    switch (dropKindOf(*target)) {
        case DropKind::Nothing:
            break;
        case DropKind::TextLines:
            addToList(number, [&mime](ItemList& items) {
                addDroppedText(items, toUtf8(mime.text().toStdU16String()));
            });
            break;
        case DropKind::Files:
            addToList(number, [&mime](ItemList& items) { addDroppedFiles(items, kit::droppedPaths(mime)); });
            break;
        case DropKind::WholeText:
            addToList(number, [&mime](ItemList& items) {
                addMixedItem(items, toUtf8(mime.text().toStdU16String()));
            });
            break;
    }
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

void GeneratorWindow::onListEvent(int number, GadgetEvent event) {
    switch (event) {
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

void GeneratorWindow::addToList(int number, const std::function<void(ItemList&)>& add) {
    ItemList& items = lists[static_cast<std::size_t>(number - 1)];
    const std::size_t firstNew = items.items.size();
    add(items);
    showAppended(number, firstNew);
}

void GeneratorWindow::copyList(int source, int target) {
    addToList(target,
              [this, source](ItemList& to) { copyItems(lists[static_cast<std::size_t>(source - 1)], to); });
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
    const GenerationInput input = snapshot();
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

    RunProgress progress(this, limits.progressDelayMs, check);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    running = true;
    // The new text goes into a document of its own while the field goes on showing
    // the old one: a cancelled or failed run leaves the field exactly as it was.
    if (!documentFiller) {
        documentFiller = std::make_unique<QsciScintillaBase>();
    }
    auto document = std::make_unique<OutputDocument>(*documentFiller, *output, check.textSize);
    GenerationOutcome outcome =
        document->ready() ? GenerationOutcome::Text : GenerationOutcome::NotEnoughMemory;
    if (outcome == GenerationOutcome::Text && !input.clearBefore && currentSize != 0) {
        outcome = copyOldText(*document, *output, currentSize, progress);
    }
    if (outcome == GenerationOutcome::Text) {
        outcome = appendNewLines(*document, input, check, progress);
    }
    running = false;
    progress.close();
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
    box.setTextFormat(Qt::PlainText);  // never guessed to be rich text
    box.exec();
}

std::unique_ptr<QWidget> openGeneratorWindow(const std::vector<std::string>& fileArguments) {
    static_cast<void>(fileArguments);
    auto window = std::make_unique<GeneratorWindow>(GenerationLimits{machineOutputLimit()});
    window->show();
    return window;
}

// A large "GO!" builds the output field's text and its index of line starts in memory that the
// editor grows many times over, and the page faults of that fresh memory cost more than the lines
// themselves (10,000,000 lines: about 1 s against 0.3 s). glibc's malloc asks for huge pages, one
// fault per 2 MiB, only when its tunable says so, and tunables are read when a process starts: the
// window runs in the process started again with it set. A setting of the user's is left alone, and
// where the process cannot be started again the window runs as it is.
void restartWithHugePages(char* argv[]) {
#if defined(__GLIBC__)
    constexpr char kVariable[] = "GLIBC_TUNABLES";
    constexpr char kTunable[] = "glibc.malloc.hugetlb";
    const char* current = std::getenv(kVariable);
    const std::string before = current != nullptr ? current : "";
    if (before.find(kTunable) != std::string::npos) {
        return;
    }
    const std::string tunables = std::string(kTunable) + "=1" + (before.empty() ? "" : ":" + before);
    if (setenv(kVariable, tunables.c_str(), 1) != 0) {
        return;
    }
    // Started by its own path, not by /proc/self/exe, so that the process keeps its name.
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length > 0) {
        self.resize(static_cast<std::size_t>(length));
        execv(self.c_str(), argv);
    }
    if (current != nullptr) {
        setenv(kVariable, before.c_str(), 1);
    } else {
        unsetenv(kVariable);
    }
#else
    static_cast<void>(argv);
#endif
}

}  // namespace lumbrek

// The generator window: gadgets at fixed places, the three item lists with their
// popup menus and drops, and "GO!" handing a snapshot to the generation engine.
#include "generator_window.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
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

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace lumbrek {

namespace {

// Entry suffixes of the format selectors, in CounterFormat order.
constexpr std::array<const char*, counterFormatCount> formatSuffixes{" decimal", " hexadecimal", " binary",
                                                                     " fill with 00", " roman"};

// Entries of the slot selectors, in SlotKind order.
constexpr std::array<const char*, slotKindCount> slotKindTexts{
    "None", "String", "Counter 1", "Counter 2", "Counter 3", "List 1", "List 2", "List 3"};

constexpr std::array<const char*, 3> counterFieldNames{"begin", "end", "step"};

struct CopyButton {
    const char* caption;
    int x;
    int y;
    int source;  // list numbers
    int target;
};

// Gadgets 24..29 in identifier order.
constexpr std::array<CopyButton, 6> copyButtons{{
    {"1->2", 490, 400, 1, 2},
    {"1->3", 490, 440, 1, 3},
    {"2->1", 610, 400, 2, 1},
    {"2->3", 610, 440, 2, 3},
    {"3->1", 730, 400, 3, 1},
    {"3->2", 730, 440, 3, 2},
}};

struct PopupCommand {
    const char* label;
    int firstId;  // the command of list 1; lists 2 and 3 follow it
    bool separatorAfter;
};

constexpr std::array<PopupCommand, 3> popupCommands{{
    {"Clear", 0, false},
    {"Delete Item", 3, true},
    {"sort", 6, false},
}};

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

QString idName(int id) {
    return QString::number(id);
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

// While a generation runs and its progress dialog takes events, user input to any
// other window is dropped, as a modal dialog would drop it: a click on "GO!" or a
// drop on a list must not reach the window whose lists the engine is reading. The
// dialog is not modal itself so that a request to close the main window still
// reaches it and is not lost.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget* dialog) : dialog_(dialog) {
        QApplication::instance()->installEventFilter(this);
    }
    ~InputBlocker() override { QApplication::instance()->removeEventFilter(this); }
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() == dialog_) {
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
    QWidget* dialog_;
};

}  // namespace

QString formatEntryText(int counter, CounterFormat format) {
    return QStringLiteral("counter ") + QString::number(counter) +
           QString::fromLatin1(formatSuffixes[static_cast<std::size_t>(format)]);
}

QString counterFieldTooltip(int counter, int field) {
    return QStringLiteral("Counter#%1 %2")
        .arg(counter)
        .arg(QString::fromLatin1(counterFieldNames[static_cast<std::size_t>(field)]));
}

QString optionFieldTooltip(int counter) {
    return QStringLiteral("For counter %1:type $ for hexadecimal, % for binary, Number for fill 0")
        .arg(counter);
}

QString slotKindText(SlotKind kind) {
    return QString::fromLatin1(slotKindTexts[static_cast<std::size_t>(kind)]);
}

std::uint64_t machineOutputLimit() {
    std::uint64_t limit = defaultOutputLimit;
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

ItemListBox::ItemListBox(GeneratorWindow& window, int gadgetId, QWidget* parent)
    : QListWidget(parent), window_(window), gadgetId_(gadgetId) {
    setObjectName(idName(gadgetId));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUniformItemSizes(true);
    setSortingEnabled(false);
    setDragEnabled(false);                    // drags out are started by the window
    setContextMenuPolicy(Qt::NoContextMenu);  // the popup comes on the right button's release
}

void ItemListBox::enableDrops() {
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
        leftPressed_ = true;
        pressPos_ = event->position().toPoint();
    }
    QListWidget::mousePressEvent(event);
}

void ItemListBox::mouseMoveEvent(QMouseEvent* event) {
    const bool dragSource = gadgetId_ != gadget::firstList + 2;
    if (leftPressed_ && dragSource && (event->buttons() & Qt::LeftButton)) {
        if ((event->position().toPoint() - pressPos_).manhattanLength() >=
            QApplication::startDragDistance()) {
            leftPressed_ = false;
            window_.onGadget(gadgetId_, GadgetEvent::DragStart);
        }
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

void ItemListBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        window_.onGadget(gadgetId_, GadgetEvent::RightClick);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        leftPressed_ = false;
    }
    QListWidget::mouseReleaseEvent(event);
}

void ItemListBox::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

// Entering and moving over the list answer alike: a copy is offered only for data the list takes.
void ItemListBox::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData() != nullptr && (event->possibleActions() & Qt::CopyAction) &&
        window_.acceptsDrop(gadgetId_, *event->mimeData())) {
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
        !window_.acceptsDrop(gadgetId_, *event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    window_.onDrop(gadgetId_, *event->mimeData());
}

// ---------------------------------------------------------------------------
// GeneratorWindow

GeneratorWindow::GeneratorWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Lumbrek"));
    setFixedSize(clientWidth, clientHeight);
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

QLineEdit* GeneratorWindow::addField(int id, int x, int y, int w, const QString& tooltip) {
    auto* field = new QLineEdit(this);
    field->setObjectName(idName(id));
    field->setGeometry(x, y, w, 20);
    field->setAcceptDrops(false);
    if (!tooltip.isEmpty()) {
        field->setToolTip(tooltip);
    }
    return field;
}

ItemListBox* GeneratorWindow::addList(int number, int x) {
    auto* box = new ItemListBox(*this, gadget::firstList + number - 1, this);
    box->setGeometry(x, 410, 150, 160);
    boxes_[static_cast<std::size_t>(number - 1)] = box;
    static constexpr std::array<const char*, 3> captions{"1.Drop text here", "2.Drop files here",
                                                         "3.Mix items 1&2"};
    auto* label = new QLabel(QString::fromLatin1(captions[static_cast<std::size_t>(number - 1)]), this);
    label->setObjectName(idName(gadget::firstListLabel + number - 1));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(x, 392, 150, 20);
    return box;
}

void GeneratorWindow::createGadgets() {
    // Creation order is the Tab order.
    for (int number = 1; number <= listCount; ++number) {
        addList(number, 10 + 160 * (number - 1));
    }
    boxes_[2]->enableDrops();

    // Counter fields: begin, end, step of counter n at x = 10 + 10(n-1) + 50 field, y = 25(n-1).
    auto addCounterFields = [this](int counter) {
        for (int field = 0; field < 3; ++field) {
            const int id = gadget::firstCounterField + 3 * (counter - 1) + field;
            counterFields_[static_cast<std::size_t>(id - gadget::firstCounterField)] =
                addField(id, 10 + 10 * (counter - 1) + 50 * field, 25 * (counter - 1), 40,
                         counterFieldTooltip(counter, field));
        }
    };
    addCounterFields(1);
    for (int counter = 1; counter <= counterCount; ++counter) {
        auto* selector = new QComboBox(this);
        selector->setObjectName(idName(gadget::firstFormatSelector + counter - 1));
        selector->setEditable(false);
        selector->setGeometry(180, 20 * (counter - 1), 160, 20);
        formatSelectors_[static_cast<std::size_t>(counter - 1)] = selector;
        optionFields_[static_cast<std::size_t>(counter - 1)] = addField(
            gadget::firstOptionField + counter - 1, 350, 20 * (counter - 1), 80, optionFieldTooltip(counter));
    }
    for (int counter = 1; counter <= counterCount; ++counter) {
        QComboBox* selector = formatSelectors_[static_cast<std::size_t>(counter - 1)];
        for (int format = 0; format < counterFormatCount; ++format) {
            selector->addItem(formatEntryText(counter, static_cast<CounterFormat>(format)));
        }
        selector->setCurrentIndex(0);
    }
    addCounterFields(2);
    addCounterFields(3);

    for (int slot = 0; slot < slotCount; ++slot) {
        auto* selector = new QComboBox(this);
        selector->setObjectName(idName(gadget::firstSlotSelector + slot));
        selector->setEditable(false);
        selector->setGeometry(10, 80 + 25 * slot, 210, 20);
        slotSelectors_[static_cast<std::size_t>(slot)] = selector;
    }
    for (int slot = 0; slot < slotCount; ++slot) {
        slotFields_[static_cast<std::size_t>(slot)] =
            addField(gadget::firstSlotField + slot, 230, 80 + 25 * slot, 210);
    }

    output_ = new OutputField(this);
    output_->setObjectName(idName(gadget::output));
    output_->setGeometry(450, 0, 630, 390);
    // A document without style bytes: the field shows plain text in one style, and
    // a large output then costs one byte per character instead of two. Code page
    // and line ends belong to the document, so they are set after the swap.
    const long plainDocument =
        output_->SendScintilla(QsciScintillaBase::SCI_CREATEDOCUMENT, 0UL,
                               static_cast<long>(QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE));
    output_->SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, plainDocument);
    output_->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, plainDocument);
    output_->setUtf8(true);
    output_->setWrapMode(QsciScintilla::WrapNone);
    output_->setEolMode(QsciScintilla::EolWindows);
    output_->setFont(QFont(QStringLiteral("Monospace"), 10));
    for (int margin = 0; margin < 5; ++margin) {
        output_->setMarginWidth(margin, 0);
    }
    output_->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    output_->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
    output_->SendScintilla(QsciScintillaBase::SCI_SETVSCROLLBAR, 1);
    output_->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, 1);
    output_->setAcceptDrops(false);
    output_->viewport()->setAcceptDrops(false);

    for (std::size_t b = 0; b < copyButtons.size(); ++b) {
        const CopyButton& button = copyButtons[b];
        auto* push = new QPushButton(QString::fromLatin1(button.caption), this);
        const int id = gadget::firstCopyButton + static_cast<int>(b);
        push->setObjectName(idName(id));
        push->setGeometry(button.x, button.y, 110, 30);
        connect(push, &QPushButton::clicked, this, [this, id] { onGadget(id, GadgetEvent::LeftClick); });
    }

    // The two captions are a little wider than their boxes in the common sans
    // fonts: a condensed face keeps them whole at the given sizes.
    QFont condensed = font();
    condensed.setStretch(QFont::SemiCondensed);
    addEol_ = new QCheckBox(QStringLiteral("add EOL after New line"), this);
    addEol_->setFont(condensed);
    addEol_->setObjectName(idName(gadget::addEol));
    addEol_->setGeometry(490, 470, 140, 20);
    clearBefore_ = new QCheckBox(QStringLiteral("Clear text before generation"), this);
    clearBefore_->setObjectName(idName(gadget::clearBefore));
    clearBefore_->setFont(condensed);
    clearBefore_->setGeometry(490, 490, 160, 20);

    auto* go = new QPushButton(QStringLiteral("GO!"), this);
    go->setObjectName(idName(gadget::go));
    go->setGeometry(0, 640, 1090, 30);
    connect(go, &QPushButton::clicked, this, [this] { onGadget(gadget::go, GadgetEvent::LeftClick); });

    boxes_[0]->enableDrops();
    boxes_[1]->enableDrops();
    for (QComboBox* selector : slotSelectors_) {
        for (int kind = 0; kind < slotKindCount; ++kind) {
            selector->addItem(slotKindText(static_cast<SlotKind>(kind)));
        }
        selector->setCurrentIndex(0);
    }
}

void GeneratorWindow::createPopupMenus() {
    for (int number = 1; number <= listCount; ++number) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("popup%1").arg(number));
        for (const PopupCommand& command : popupCommands) {
            const auto id = static_cast<CommandId>(command.firstId + number - 1);
            QAction* action = menu->addAction(QString::fromLatin1(command.label));
            action->setData(static_cast<int>(id));
            connect(action, &QAction::triggered, this, [this, id] { onMenu(id); });
            if (command.separatorAfter) {
                menu->addSeparator();
            }
        }
        popups_[static_cast<std::size_t>(number - 1)] = menu;
    }
}

void GeneratorWindow::onMenu(CommandId command) {
    switch (command) {
        case CommandId::ClearList1:
        case CommandId::ClearList2:
        case CommandId::ClearList3: {
            const int number = static_cast<int>(command) - static_cast<int>(CommandId::ClearList1) + 1;
            clearItems(lists_[static_cast<std::size_t>(number - 1)]);
            showAll(number);
            break;
        }
        case CommandId::DeleteItemList1:
        case CommandId::DeleteItemList2:
        case CommandId::DeleteItemList3: {
            const int number = static_cast<int>(command) - static_cast<int>(CommandId::DeleteItemList1) + 1;
            readSelection(number);
            const int row = lists_[static_cast<std::size_t>(number - 1)].selected;
            deleteSelectedItem(lists_[static_cast<std::size_t>(number - 1)]);
            if (row >= 0) {
                delete boxOf(number)->takeItem(row);
                boxOf(number)->clearSelection();
            }
            break;
        }
        case CommandId::SortList1:
        case CommandId::SortList2:
        case CommandId::SortList3: {
            const int number = static_cast<int>(command) - static_cast<int>(CommandId::SortList1) + 1;
            ItemList& list = lists_[static_cast<std::size_t>(number - 1)];
            if (list.items.size() >= 2) {
                sortItems(list);
                showAll(number);
            }
            break;
        }
    }
}

void GeneratorWindow::onGadget(int gadgetId, GadgetEvent type) {
    switch (gadgetId) {
        case gadget::firstCopyButton:
        case gadget::firstCopyButton + 1:
        case gadget::firstCopyButton + 2:
        case gadget::firstCopyButton + 3:
        case gadget::firstCopyButton + 4:
        case gadget::firstCopyButton + 5: {
            const CopyButton& button =
                copyButtons[static_cast<std::size_t>(gadgetId - gadget::firstCopyButton)];
            ItemList& target = lists_[static_cast<std::size_t>(button.target - 1)];
            const std::size_t firstNew = target.items.size();
            copyItems(lists_[static_cast<std::size_t>(button.source - 1)], target);
            showAppended(button.target, firstNew);
            break;
        }
        case gadget::go:
            generate();
            break;
        case gadget::firstList:
        case gadget::firstList + 1:
        case gadget::firstList + 2: {
            const int number = gadgetId - gadget::firstList + 1;
            if (type == GadgetEvent::RightClick) {
                popupMenu(number)->popup(QCursor::pos() - QPoint(1, 1));
            } else if (type == GadgetEvent::DragStart) {
                const QString text = dragText(gadgetId);
                if (!text.isEmpty()) {
                    auto* drag = new QDrag(boxOf(number));
                    auto* mime = new QMimeData;
                    mime->setText(text);
                    drag->setMimeData(mime);
                    drag->exec(Qt::CopyAction);
                }
            }
            break;
        }
        default:
            break;
    }
}

QString GeneratorWindow::dragText(int gadgetId) const {
    if (gadgetId != gadget::firstList && gadgetId != gadget::firstList + 1) {
        return {};
    }
    const int number = gadgetId - gadget::firstList + 1;
    const QModelIndexList rows = boxOf(number)->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return {};
    }
    const ItemList& items = list(number);
    const auto row = static_cast<std::size_t>(rows.first().row());
    return row < items.items.size() ? toQString(items.items[row]) : QString();
}

bool GeneratorWindow::acceptsDrop(int gadgetId, const QMimeData& mime) const {
    // A file drop also counts as text in Qt, so the text targets refuse URLs.
    switch (gadgetId) {
        case gadget::firstList:
        case gadget::firstList + 2:
            return mime.hasText() && !mime.hasUrls();
        case gadget::firstList + 1: {
            const QList<QUrl> urls = mime.urls();
            const bool allLocal =
                std::all_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); });
            return !urls.isEmpty() && allLocal && !droppedPaths(mime).empty();
        }
        default:
            return false;
    }
}

void GeneratorWindow::onDrop(int gadgetId, const QMimeData& mime) {
    if (!acceptsDrop(gadgetId, mime)) {
        return;
    }
    const int number = gadgetId - gadget::firstList + 1;
    ItemList& target = listOf(gadgetId);
    const std::size_t firstNew = target.items.size();
    switch (gadgetId) {
        case gadget::firstList:
            addDroppedText(target, toUtf8(mime.text().toStdU16String()));
            break;
        case gadget::firstList + 1:
            addDroppedFiles(target, droppedPaths(mime));
            break;
        case gadget::firstList + 2:
            addMixedItem(target, toUtf8(mime.text().toStdU16String()));
            break;
        default:
            return;
    }
    showAppended(number, firstNew);
}

void GeneratorWindow::readSelection(int number) {
    const QModelIndexList rows = boxOf(number)->selectionModel()->selectedRows();
    lists_[static_cast<std::size_t>(number - 1)].selected = rows.isEmpty() ? -1 : rows.first().row();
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
    const auto length = output_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    QByteArray text(static_cast<qsizetype>(length) + 1, Qt::Uninitialized);
    output_->SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length) + 1,
                           text.data());
    text.resize(static_cast<qsizetype>(length));
    return text;
}

GenerationInput GeneratorWindow::snapshot() const {
    GenerationInput input;
    for (std::size_t s = 0; s < slotCount; ++s) {
        input.lineSlots[s].kind = static_cast<SlotKind>(slotSelectors_[s]->currentIndex());
        input.lineSlots[s].text = slotFields_[s]->text().toStdU16String();
    }
    for (std::size_t c = 0; c < counterCount; ++c) {
        CounterFields& counter = input.counters[c];
        counter.begin = counterFields_[3 * c]->text().toStdU16String();
        counter.end = counterFields_[3 * c + 1]->text().toStdU16String();
        counter.step = counterFields_[3 * c + 2]->text().toStdU16String();
        counter.format = static_cast<CounterFormat>(formatSelectors_[c]->currentIndex());
        counter.option = optionFields_[c]->text().toStdU16String();
    }
    for (std::size_t l = 0; l < listCount; ++l) {
        input.lists[l] = lists_[l].items;
    }
    input.addEol = addEol_->isChecked();
    input.clearBefore = clearBefore_->isChecked();
    input.maxOutputBytes = outputLimit_;
    return input;
}

void GeneratorWindow::generate() {
    GenerationInput input = snapshot();
    // Checks and the size limit first: a refusal must not wait for a large old text
    // to be copied out of the editor, which is only needed when new lines follow it.
    const auto currentSize =
        static_cast<std::size_t>(output_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    const GenerationResult check = checkGeneration(input, currentSize);
    if (check.outcome != GenerationOutcome::Text) {
        showInfo(QString::fromStdString(messageText(check)));
        return;
    }
    const QByteArray current = input.clearBefore ? QByteArray() : outputText();
    input.currentOutput = std::string_view(current.constData(), static_cast<std::size_t>(current.size()));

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
    auto progress = [&](std::uint64_t done, std::uint64_t lines) {
        const qint64 now = clock.elapsed();
        if (now < progressDelayMs_) {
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
        dialog->setLabelText(QStringLiteral("Generating lines... %1 of %2")
                                 .arg(QString::fromStdString(groupedNumber(done)), total));
        if (countable) {
            dialog->setValue(
                static_cast<int>(static_cast<double>(done) / static_cast<double>(lines) * 1000.0));
        }
        if (first) {
            dialog->show();
        }
        QApplication::processEvents();
        return !dialog->wasCanceled();
    };

    QApplication::setOverrideCursor(Qt::WaitCursor);
    running_ = true;
    GenerationResult result = generateLines(input, progress);
    running_ = false;
    blocker.reset();
    dialog.reset();
    // A close request taken during the run is carried out now; the new text would
    // be lost with the window, so it is not put into the output field first.
    const bool closing = std::exchange(closeRequested_, false);
    if (result.outcome == GenerationOutcome::Text && !closing) {
        setOutputText(result.text.view());
    }
    QApplication::restoreOverrideCursor();
    if (closing) {
        close();
        return;
    }

    switch (result.outcome) {
        case GenerationOutcome::Text:
        case GenerationOutcome::Cancelled:
            break;
        case GenerationOutcome::WrongCounter1:
        case GenerationOutcome::WrongCounter2:
        case GenerationOutcome::WrongCounter3:
        case GenerationOutcome::EmptyList1:
        case GenerationOutcome::EmptyList2:
        case GenerationOutcome::EmptyList3:
        case GenerationOutcome::AllNone:
        case GenerationOutcome::TooLarge:
        case GenerationOutcome::NotEnoughMemory:
            showInfo(QString::fromStdString(messageText(result)));
            break;
    }
}

void GeneratorWindow::closeEvent(QCloseEvent* event) {
    if (running_) {
        // The run is inside a handler of this window and must return first.
        closeRequested_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void GeneratorWindow::setOutputText(std::string_view utf8) {
    // Replacing the text resets the undo history, as a fresh text should: keeping
    // the old and new text for undo would double the memory of a large output.
    output_->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
    // Cleared, then appended with its length: a zero character from a field or a
    // dropped text would end a C string and lose everything after it. Clearing puts
    // the caret and the view at the start, as setting the text does.
    output_->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    output_->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()),
                           utf8.data());
    output_->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    output_->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1UL);
}

void GeneratorWindow::showInfo(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("info"), text, QMessageBox::Ok, this);
    box.exec();
}

}  // namespace lumbrek

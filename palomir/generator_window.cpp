// The window of palomir: gadgets and the file list's menu built from tables, events sent to four handlers.
#include "generator_window.h"

#include <span>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "messages.h"
#include "picture_files.h"
#include "platform/startup.h"
#include "snapshot.h"

namespace palomir {

// The box for a text taller than a box may be: the text scrolls inside it, so that the box and
// its OK button stay on the screen. Like the program's message boxes it has no icon.
class ScrollingMessageBox : public QDialog {
    Q_OBJECT

public:
    ScrollingMessageBox(const Message& message, int maxTextHeight, QWidget* parent);
};

namespace {

constexpr char kWindowTitle[] = "Palomir 1.0";
constexpr int kClientWidth = 520;
constexpr int kClientHeight = 200;
constexpr char kInitialEstimateText[] = "Estimate field";
// The fixed gadget sizes were laid out for an 11-pixel dialog font with the caption close to its
// box; the desktop's larger defaults would cut off "Scan atrributes".
constexpr int kDialogFontPixels = 11;
// The item data role of FileList that holds an item's path as the bytes the system gave; the
// item's text only shows it, with a replacement character for bytes that are not UTF-8.
constexpr int kPathBytesRole = Qt::UserRole;

// The list only reads the dropped files, so it takes them as a copy and nothing else (a source
// that is told "move" deletes its files), and only a drop of local files: not text, not web links.
bool takeFiles(QDropEvent* event) {
    return kit::takeAsCopy(event, !kit::droppedPaths(*event->mimeData()).empty());
}

}  // namespace

ScrollingMessageBox::ScrollingMessageBox(const Message& message, int maxTextHeight, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(message.title);
    auto* text = new QLabel(message.text);
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(text);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(maxTextHeight);
    scroll->setMinimumWidth(text->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
}

FileDropList::FileDropList(QWidget* parent) : QListWidget(parent) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

bool FileDropList::event(QEvent* event) {
    // The scroll area passes drag events sent to itself on unhandled, which would refuse a drop on
    // a scroll bar; the whole list box takes files.
    switch (event->type()) {
        case QEvent::DragEnter:
            dragEnterEvent(static_cast<QDragEnterEvent*>(event));
            return true;
        case QEvent::DragMove:
            dragMoveEvent(static_cast<QDragMoveEvent*>(event));
            return true;
        case QEvent::Drop:
            dropEvent(static_cast<QDropEvent*>(event));
            return true;
        default:
            return QListWidget::event(event);
    }
}

void FileDropList::dragEnterEvent(QDragEnterEvent* event) {
    takeFiles(event);
}

void FileDropList::dragMoveEvent(QDragMoveEvent* event) {
    takeFiles(event);
}

void FileDropList::dropEvent(QDropEvent* event) {
    if (takeFiles(event)) {
        emit dropped(*event->mimeData());
    }
}

GeneratorWindow::GeneratorWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    // The program keeps no settings: Qt's own file dialog of "Save snapshot…" would write its
    // history, last folder and view state to the user's configuration folder when it closes.
    kit::keepNoSettings();
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    setFixedSize(kClientWidth, kClientHeight);
    QFont dialogFont = font();
    dialogFont.setPixelSize(kDialogFontPixels);
    setFont(dialogFont);
    setStyleSheet(QStringLiteral("QCheckBox, QRadioButton { spacing: 3px; }"));
    createGadgets();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
    }
}

void GeneratorWindow::createGadgets() {
    // An option joins the group of the option created straight before it; any other gadget in
    // between starts a new group.
    QButtonGroup* group = nullptr;
    for (const auto& row : kGadgets) {
        for (int index = 0; index < row.run.count; ++index) {
            const GadgetId id = kit::gadgetIdOf(row, index);
            QWidget* widget = makeGadget(row.kind, QString::fromUtf8(row.caption));
            if (auto* option = qobject_cast<QRadioButton*>(widget)) {
                if (group == nullptr) {
                    group = new QButtonGroup(this);
                    group->setExclusive(true);
                }
                group->addButton(option, static_cast<int>(id));
            } else {
                group = nullptr;
            }
            widget->setObjectName(kit::gadgetName(row, index));
            widget->setAccessibleName(widget->objectName());
            widget->setGeometry(kit::gadgetGeometry(row, index));
            connectGadget(widget, id);
            gadgets[static_cast<std::size_t>(id)] = widget;
        }
    }
    estimateList()->addItem(QString::fromLatin1(kInitialEstimateText));
    gadget<QRadioButton>(GadgetId::BinOption)->setChecked(true);
    gadget<QRadioButton>(GadgetId::WayOneOption)->setChecked(true);
    createFileListMenu();
}

QWidget* GeneratorWindow::makeGadget(GadgetKind kind, const QString& caption) {
    switch (kind) {
        case GadgetKind::DropList:
        case GadgetKind::ListBox: {
            QListWidget* list = kind == GadgetKind::DropList ? new FileDropList(this) : new QListWidget(this);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            list->setSortingEnabled(false);
            return list;
        }
        case GadgetKind::CheckBox:
            return new QCheckBox(caption, this);
        case GadgetKind::Option:
            return new QRadioButton(caption, this);
        case GadgetKind::PushButton:
            return new QPushButton(caption, this);
    }
    return nullptr;
}

// Buttons report their clicks; the drop list its drops and its right clicks, whose place is kept
// for the menu.
void GeneratorWindow::connectGadget(QWidget* widget, GadgetId id) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        connect(button, &QAbstractButton::clicked, this,
                [this, id] { onGadget(id, GadgetEvent::LeftClick); });
    }
    if (auto* dropList = qobject_cast<FileDropList*>(widget)) {
        connect(dropList, &FileDropList::dropped, this,
                [this, id](const QMimeData& mime) { onDrop(id, mime); });
        dropList->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(dropList, &QWidget::customContextMenuRequested, this, [this, id](const QPoint& position) {
            fileListMenuAt = position;
            onGadget(id, GadgetEvent::ContextMenu);
        });
    }
}

void GeneratorWindow::createFileListMenu() {
    // The menu belongs to the window: a right click on the list's items or its empty space opens it.
    fileListMenu = new QMenu(this);
    fileListMenu->setObjectName(QStringLiteral("FileListMenu"));
    kit::buildPopupMenu(fileListMenu, std::span<const kit::MenuRow<CommandId>>(kFileListMenu), this,
                        commands);
}

void GeneratorWindow::showFileListMenu() {
    commands[CommandId::SaveSnapshot]->setEnabled(fileList()->count() > 0);
    fileListMenu->popup(fileList()->viewport()->mapToGlobal(fileListMenuAt));
}

void GeneratorWindow::saveSnapshot() {
    const std::vector<std::string> paths = listedPaths();
    if (paths.empty()) {
        return;  // the menu item is disabled then
    }
    // Pictures that do not convert are named before anything is asked.
    const ListRead list = readScreenList(paths);
    if (!list.refusals.empty()) {
        showMessage(messageFor(list.refusals));
        return;
    }
    QFileDialog dialog(this, saveSnapshotTitle(), QDir::currentPath(), saveSnapshotFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().value(0).isEmpty()) {
        return;
    }
    std::string name = QFile::encodeName(dialog.selectedFiles().value(0)).toStdString();
    if (!snapshotFormatOf(name)) {
        name += ".z80";  // the filter's first format, for a name typed without one
    }
    const Message request = speedRequest();
    bool accepted = false;
    const int framesPerStep = QInputDialog::getInt(this, request.title, request.text, kMinFramesPerStep,
                                                   kMinFramesPerStep, kMaxFramesPerStep, 1, &accepted);
    if (!accepted) {
        return;
    }
    const SnapshotResult result = writeSnapshot(list.screens, runSettings(), framesPerStep, name);
    showMessage(messageFor(result, name));
}

void GeneratorWindow::onMenu(CommandId id) {
    switch (id) {
        case CommandId::SaveSnapshot:
            saveSnapshot();
            break;
        case CommandId::FastCode:
            break;  // the item keeps its own check, which runSettings reads
    }
}

void GeneratorWindow::onGadget(GadgetId id, GadgetEvent event) {
    switch (id) {
        case GadgetId::GoButton:  // a click is its only event
            if (fileList()->count() == 0) {
                showMessage(messageFor(MessageId::NoItems));
            } else {
                startRun();
            }
            break;
        case GadgetId::FileList:
            if (event == GadgetEvent::ContextMenu) {
                showFileListMenu();
            }
            break;
        case GadgetId::EstimateList:
        case GadgetId::ScanAttributesBox:
        case GadgetId::BinOption:
        case GadgetId::IncOption:
        case GadgetId::EstimateBox:
        case GadgetId::WayOneOption:
        case GadgetId::WayTwoOption:
            // Check boxes and options keep their own state; list selections mean nothing.
            break;
    }
}

void GeneratorWindow::onDrop(std::optional<GadgetId> target, const QMimeData& mime) {
    if (!target) {
        return;  // the window takes files on the file list only
    }
    switch (*target) {
        case GadgetId::FileList:
            // Every drop appends, duplicates and folders included; items are never removed. The
            // bytes are what a run opens; the text is only shown.
            for (const std::string& path : kit::droppedPaths(mime)) {
                const QByteArray bytes = QByteArray::fromStdString(path);
                auto* item = new QListWidgetItem(QFile::decodeName(bytes));
                item->setData(kPathBytesRole, bytes);
                fileList()->addItem(item);
            }
            break;
        case GadgetId::EstimateList:
        case GadgetId::ScanAttributesBox:
        case GadgetId::BinOption:
        case GadgetId::IncOption:
        case GadgetId::EstimateBox:
        case GadgetId::GoButton:
        case GadgetId::WayOneOption:
        case GadgetId::WayTwoOption:
            break;  // they take no drops
    }
}

bool GeneratorWindow::onClose() {
    return true;  // nothing to save or ask: the program simply ends
}

void GeneratorWindow::closeEvent(QCloseEvent* event) {
    event->setAccepted(onClose());
}

RunSettings GeneratorWindow::runSettings() const {
    RunSettings settings;
    settings.format =
        gadget<QRadioButton>(GadgetId::IncOption)->isChecked() ? OutputFormat::Inc : OutputFormat::Bin;
    settings.order = gadget<QRadioButton>(GadgetId::WayOneOption)->isChecked() ? ScanOrder::Linear
                                                                               : ScanOrder::DisplayLines;
    settings.includeAttributes = gadget<QCheckBox>(GadgetId::ScanAttributesBox)->isChecked();
    settings.estimateOnly = gadget<QCheckBox>(GadgetId::EstimateBox)->isChecked();
    settings.form = commands[CommandId::FastCode]->isChecked() ? CodeForm::Fast : CodeForm::Default;
    return settings;
}

std::vector<std::string> GeneratorWindow::listedPaths() const {
    const QListWidget* list = fileList();
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(list->count()));
    for (int i = 0; i < list->count(); ++i) {
        paths.push_back(list->item(i)->data(kPathBytesRole).toByteArray().toStdString());
    }
    return paths;
}

void GeneratorWindow::startRun() {
    const ListRead list = readScreenList(listedPaths());
    if (!list.refusals.empty()) {
        showMessage(messageFor(list.refusals));  // no run: the estimate list stays as it was
        return;
    }
    const RunResult result = runGeneration(list.screens, runSettings(), screens);

    estimateList()->clear();
    for (const std::string& line : result.estimateLines) {
        estimateList()->addItem(QString::fromStdString(line));
    }
    if (result.hasFailures()) {
        showMessage(messageFor(MessageId::RunFailures, result));
    }
}

void GeneratorWindow::showMessage(const Message& message) {
    // A run over many files can list hundreds of paths; a box taller than the screen would hide
    // its OK button, so such a text scrolls inside a box of half the screen's height.
    const QScreen* shownOn = screen();
    const int maxTextHeight = shownOn != nullptr ? shownOn->availableGeometry().height() / 2 : 0;
    const QFontMetrics metrics(QApplication::font("QLabel"));
    if (shownOn != nullptr && metrics.size(0, message.text).height() > maxTextHeight) {
        ScrollingMessageBox box(message, maxTextHeight, this);
        box.exec();
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, message.title, message.text, QMessageBox::Ok, this);
    // The texts hold file names and report lines, never markup: a name such as "<b>x</b>" is shown
    // as it is spelt, not taken for rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::unique_ptr<QWidget> openWindow(const std::vector<std::string>& /*fileArguments: drops only*/) {
    auto window = std::make_unique<GeneratorWindow>();
    window->show();
    return window;
}

}  // namespace palomir

#include "generator_window.moc"

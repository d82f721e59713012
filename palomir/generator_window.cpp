// The window of palomir: gadgets created from one table, events dispatched on the
// gadget numbers, runs handed to the core and their outcome shown.
#include "generator_window.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "file_access.h"

namespace palomir {

namespace {

enum class GadgetKind { ListBox, CheckBox, Option, PushButton };

struct GadgetRow {
    GadgetId id;
    GadgetKind kind;
    int x, y, width, height;
    const char* caption;
    const char* name;
};

// In creation order, which is also the keyboard focus order; 6 comes before 5. An option
// created straight after another option joins its group.
constexpr std::array<GadgetRow, 9> gadgetTable{{
    {GadgetId::FileList, GadgetKind::ListBox, 5, 25, 250, 175, "", "FileList"},
    {GadgetId::EstimateList, GadgetKind::ListBox, 260, 25, 250, 175, "", "EstimateList"},
    {GadgetId::ScanAttributesBox, GadgetKind::CheckBox, 5, 5, 100, 20, "Scan atrributes",
     "ScanAttributesBox"},
    {GadgetId::BinOption, GadgetKind::Option, 105, 5, 40, 20, "BIN", "BinOption"},
    {GadgetId::IncOption, GadgetKind::Option, 145, 5, 40, 20, "INC", "IncOption"},
    {GadgetId::GoButton, GadgetKind::PushButton, 185, 5, 40, 20, "go!", "GoButton"},
    {GadgetId::EstimateBox, GadgetKind::CheckBox, 225, 5, 100, 20, "Estimate", "EstimateBox"},
    {GadgetId::WayOneOption, GadgetKind::Option, 325, 5, 60, 20, "way 1", "WayOneOption"},
    {GadgetId::WayTwoOption, GadgetKind::Option, 385, 5, 60, 20, "way 2", "WayTwoOption"},
}};

constexpr const char* initialEstimateText = "Estimate field";
constexpr int dialogFontPixels = 11;

// The list only reads the dropped files, so it takes them as a copy and nothing else: a
// source that is told "move" deletes its files. A drag that cannot be a copy is refused.
bool offersCopy(const QDropEvent& event) {
    return (event.possibleActions() & Qt::CopyAction) != 0;
}

}  // namespace

QString windowTitleText() {
    return QStringLiteral("Palomir 1.0");
}

std::vector<std::string> droppedFilePaths(const QMimeData& mime) {
    // QUrl and QString would turn bytes that are not UTF-8 into replacement characters, and
    // the file could no longer be opened: the raw list is decoded to bytes instead.
    if (!mime.hasUrls()) {
        return {};
    }
    const QByteArray uriList = mime.data(QStringLiteral("text/uri-list"));
    return pathsFromUriList(std::string_view(uriList.constData(), static_cast<std::size_t>(uriList.size())));
}

QString runErrorText(const RunResult& result) {
    QStringList sections;
    const auto section = [&sections, &result](const char* heading, const std::vector<std::string>& paths) {
        if (paths.empty()) {
            return;
        }
        QStringList lines{QString::fromLatin1(heading)};
        for (const std::string& path : paths) {
            QString line = QFile::decodeName(QByteArray::fromStdString(path));
            const auto& namingScreens = result.codeFilesNamingScreens;
            if (std::find(namingScreens.begin(), namingScreens.end(), path) != namingScreens.end()) {
                line += QStringLiteral(" (would overwrite a screen file of the list)");
            }
            lines.append(line);
        }
        sections.append(lines.join(QLatin1Char('\n')));
    };
    section("Can't read screen files:", result.unreadableScreens);
    section("Can't write code files:", result.unwritableCodeFiles);
    return sections.join(QStringLiteral("\n\n"));
}

FileDropList::FileDropList(QWidget* parent) : QListWidget(parent) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::DropOnly);
}

bool FileDropList::event(QEvent* event) {
    // The scroll area passes drag events sent to itself on unhandled, which would refuse
    // a drop on a scroll bar; the whole list box takes files.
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
    dragMoveEvent(event);
}

// Entering and moving over the list answer alike: a copy is taken only of local files.
void FileDropList::dragMoveEvent(QDragMoveEvent* event) {
    if (!offersCopy(*event) || droppedFilePaths(*event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileDropList::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths =
        offersCopy(*event) ? droppedFilePaths(*event->mimeData()) : std::vector<std::string>();
    if (paths.empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit filesDropped(paths);
}

GeneratorWindow::GeneratorWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(windowTitleText());
    setFixedSize(clientWidth, clientHeight);
    // The fixed gadget sizes were laid out for an 11-pixel dialog font with the caption
    // close to its box; the desktop's larger defaults would cut off "Scan atrributes".
    QFont dialogFont = font();
    dialogFont.setPixelSize(dialogFontPixels);
    setFont(dialogFont);
    setStyleSheet(QStringLiteral("QCheckBox, QRadioButton { spacing: 3px; }"));
    createGadgets();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - QPoint(clientWidth / 2, clientHeight / 2));
    }
}

void GeneratorWindow::createGadgets() {
    QButtonGroup* group = nullptr;
    for (const GadgetRow& row : gadgetTable) {
        const QString caption = QString::fromLatin1(row.caption);
        QWidget* gadget = nullptr;
        switch (row.kind) {
            case GadgetKind::ListBox: {
                QListWidget* list = nullptr;
                if (row.id == GadgetId::FileList) {
                    fileList = new FileDropList(this);
                    list = fileList;
                } else {
                    list = new QListWidget(this);
                    list->setSelectionMode(QAbstractItemView::SingleSelection);
                    estimateList = list;
                    estimateList->addItem(QString::fromLatin1(initialEstimateText));
                }
                list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                list->setSortingEnabled(false);
                gadget = list;
                break;
            }
            case GadgetKind::CheckBox: {
                auto* box = new QCheckBox(caption, this);
                (row.id == GadgetId::ScanAttributesBox ? scanAttributesBox : estimateBox) = box;
                gadget = box;
                break;
            }
            case GadgetKind::Option: {
                auto* option = new QRadioButton(caption, this);
                if (group == nullptr) {
                    group = new QButtonGroup(this);
                    group->setExclusive(true);
                }
                group->addButton(option, static_cast<int>(row.id));
                switch (row.id) {
                    case GadgetId::BinOption:
                        binOption = option;
                        break;
                    case GadgetId::IncOption:
                        incOption = option;
                        break;
                    case GadgetId::WayOneOption:
                        wayOneOption = option;
                        break;
                    case GadgetId::WayTwoOption:
                        wayTwoOption = option;
                        break;
                    case GadgetId::FileList:
                    case GadgetId::EstimateList:
                    case GadgetId::ScanAttributesBox:
                    case GadgetId::EstimateBox:
                    case GadgetId::GoButton:
                        break;
                }
                gadget = option;
                break;
            }
            case GadgetKind::PushButton: {
                goButton = new QPushButton(caption, this);
                gadget = goButton;
                const GadgetId id = row.id;
                connect(goButton, &QPushButton::clicked, this,
                        [this, id] { onGadget(id, GadgetEvent::LeftClick); });
                break;
            }
        }
        if (row.kind != GadgetKind::Option) {
            group = nullptr;  // any other gadget in between starts a new option group
        }
        gadget->setObjectName(QString::fromLatin1(row.name));
        gadget->setGeometry(row.x, row.y, row.width, row.height);
    }
    binOption->setChecked(true);
    wayOneOption->setChecked(true);
    connect(fileList, &FileDropList::filesDropped, this, &GeneratorWindow::onDrop);
}

RunSettings GeneratorWindow::runSettings() const {
    RunSettings settings;
    settings.format = incOption->isChecked() ? OutputFormat::Inc : OutputFormat::Bin;
    settings.order = wayOneOption->isChecked() ? ScanOrder::Linear : ScanOrder::DisplayLines;
    settings.includeAttributes = scanAttributesBox->isChecked();
    settings.estimateOnly = estimateBox->isChecked();
    return settings;
}

void GeneratorWindow::onGadget(GadgetId gadget, GadgetEvent /*type: "go!" acts on any*/) {
    switch (gadget) {
        case GadgetId::GoButton:
            if (fileList->count() == 0) {
                showMessage(QStringLiteral("error"), QStringLiteral("No Items!"));
            } else {
                startRun();
            }
            break;
        case GadgetId::FileList:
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

void GeneratorWindow::onDrop(const std::vector<std::string>& paths) {
    // Every drop appends, duplicates and folders included; items are never removed. The
    // bytes are what a run opens; the text is only shown.
    for (const std::string& path : paths) {
        const QByteArray bytes = QByteArray::fromStdString(path);
        auto* item = new QListWidgetItem(QFile::decodeName(bytes));
        item->setData(pathBytesRole, bytes);
        fileList->addItem(item);
    }
}

void GeneratorWindow::startRun() {
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(fileList->count()));
    for (int i = 0; i < fileList->count(); ++i) {
        paths.push_back(fileList->item(i)->data(pathBytesRole).toByteArray().toStdString());
    }
    const RunResult result = runGeneration(paths, runSettings(), screens);

    estimateList->clear();
    for (const std::string& line : result.estimateLines) {
        estimateList->addItem(QString::fromStdString(line));
    }
    if (result.hasFailures()) {
        showMessage(QStringLiteral("error"), runErrorText(result));
    }
}

void GeneratorWindow::showMessage(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, this);
    keepOnScreen(box);
    box.exec();
}

void GeneratorWindow::keepOnScreen(QMessageBox& box) const {
    // A run over many files can list hundreds of paths; a box taller than the screen would
    // hide its OK button, so such a text scrolls inside a box of half the screen's height.
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const QScreen* shownOn = screen();
    if (label == nullptr || grid == nullptr || shownOn == nullptr) {
        return;
    }
    const int maxHeight = shownOn->availableGeometry().height() / 2;
    if (label->sizeHint().height() <= maxHeight) {
        return;
    }
    auto* scroll = new QScrollArea(&box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    delete grid->replaceWidget(label, scroll);
    scroll->setWidget(label);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(maxHeight);
    scroll->setMinimumWidth(label->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
}

void GeneratorWindow::closeEvent(QCloseEvent* event) {
    // Nothing to save or ask: the program simply ends.
    event->accept();
}

}  // namespace palomir

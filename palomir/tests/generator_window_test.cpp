// The generator window: gadgets, drops, options, "go!" and the boxes it shows.
#include "generator_window.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "drop_events.h"
#include "file_faults.h"
#include "messages.h"
#include "modal_dialogs.h"
#include "snapshot.h"
#include "window_checks.h"

using namespace palomir;

namespace {

QStringList items(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts.append(list->item(i)->text());
    }
    return texts;
}

// What a file manager's drag, which offers copy, move and link, is told to do with its files:
// CopyAction when the target took them, IgnoreAction when it refused them.
Qt::DropAction dropFromFileManager(QWidget* target, const QMimeData& mime) {
    return kit_test::sendDrop(target, QPoint(12, 12), mime, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
        .action;
}

// What a file manager's drag of these files holds: their names, as bytes, in text/uri-list.
std::unique_ptr<QMimeData> filesMime(const QStringList& paths) {
    QByteArray uriList;
    for (const QString& path : paths) {
        uriList += kit_test::uriListOf({QFile::encodeName(path).toStdString()});
    }
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QStringLiteral("text/uri-list"), uriList);
    return mime;
}

// The widget that takes a drag over `under`: like the window system, the nearest one up the
// parent chain that accepts drops.
QWidget* dropTargetFor(QWidget* under) {
    while (under != nullptr && !under->acceptDrops() && !under->isWindow()) {
        under = under->parentWidget();
    }
    return under;
}

// Removes a folder with all in it at the end of the scope. QTemporaryDir reads names through
// QString and cannot remove one that is not UTF-8.
class RemovedAtEnd {
public:
    explicit RemovedAtEnd(std::string folder) : path(std::move(folder)) {}
    ~RemovedAtEnd() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

private:
    std::string path;
};

// A screen of zeros with the given bytes set.
void writeScreen(const QString& path, std::initializer_list<std::pair<int, char>> bytes) {
    QByteArray screen(6912, '\0');
    for (const auto& [offset, byte] : bytes) {
        screen[offset] = byte;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(screen), qint64(6912));
}

void writeScreen(const QString& path, int offset, char byte) {
    writeScreen(path, {{offset, byte}});
}

// A PNG of black, `size` pixels, with the pixels of the list in their colours (0xRRGGBB).
void writePicture(const QString& path, std::initializer_list<std::pair<QPoint, QRgb>> pixels,
                  QSize size = {256, 192}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (const auto& [at, rgb] : pixels) {
        image.setPixel(at, 0xFF000000 | rgb);
    }
    QVERIFY(image.save(path, "PNG"));
}

QByteArray fileStart(const QString& path, qint64 size) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray("(cannot read)");
}

// One step of optionGroupsAndCheckBoxes, over two screens where pair 0 clears line 8, line 1 and,
// with attributes, attribute row 0, and pair 1 sets them.
struct OptionStep {
    const char* name;
    std::vector<const char*> clicks;  // on top of the steps before
    QStringList checked;              // of the check boxes and options
    QStringList lines;
    QString codeFile;  // pair 0's code file; empty: no file written
    QByteArray codeStart;
};

std::vector<OptionStep> optionSteps() {
    const QStringList withoutAttributes{"0.per pic:263", "1.per pic:263", "total:526"};
    const QStringList withAttributes{"0.per pic:266", "1.per pic:266", "total:532"};
    return {
        {"as started: BIN, way 1",
         {},
         {"BinOption", "WayOneOption"},
         withoutAttributes,
         "0.bin",
         QByteArray("\xAF\x32\x20\x40\x32\x00\x41\x3C", 8)},
        {"INC clears BIN only",
         {"IncOption"},
         {"IncOption", "WayOneOption"},
         withoutAttributes,
         "0.inc",
         " xor a\r\n ld($4020),a\r\n ld($4100),a\r\n inc a;1\r\n"},
        {"way 2 clears way 1 only",
         {"WayTwoOption"},
         {"IncOption", "WayTwoOption"},
         withoutAttributes,
         "0.inc",
         " xor a\r\n ld($4100),a\r\n ld($4020),a\r\n inc a;1\r\n"},
        {"BIN again",
         {"BinOption"},
         {"BinOption", "WayTwoOption"},
         withoutAttributes,
         "0.bin",
         QByteArray("\xAF\x32\x00\x41\x32\x20\x40\x3C", 8)},
        {"attributes scanned",
         {"ScanAttributesBox"},
         {"ScanAttributesBox", "BinOption", "WayTwoOption"},
         withAttributes,
         "0.bin",
         QByteArray("\xAF\x32\x00\x58\x32\x00\x41\x32\x20\x40\x3C", 11)},
        {"estimate only",
         {"EstimateBox"},
         {"ScanAttributesBox", "BinOption", "EstimateBox", "WayTwoOption"},
         withAttributes,
         {},
         {}},
        {"attributes off, INC, way 1, still estimate only",
         {"ScanAttributesBox", "IncOption", "WayOneOption"},
         {"IncOption", "EstimateBox", "WayOneOption"},
         withoutAttributes,
         {},
         {}},
        {"estimate off",
         {"EstimateBox"},
         {"IncOption", "WayOneOption"},
         withoutAttributes,
         "0.inc",
         " xor a\r\n ld($4020),a\r\n ld($4100),a\r\n inc a;1\r\n"},
    };
}

// A use of "Save snapshot…" from the file list's menu.
struct SaveSnapshotRow {
    const char* name;
    std::vector<const char*> screens;  // in the temporary folder: "a"/"b"/"c" small, "full0..2" all changed
    bool wayTwoAndAttributes;
    const char* typed;  // the name given to the file dialog; null: cancelled
    int speed;          // 0: the speed request is cancelled
    const char* saved;  // the snapshot's file name, null when none is written
    SnapshotFormat format;
};

const SaveSnapshotRow kSaveSnapshotRows[] = {
    {"three screens, name without extension",
     {"a", "b", "c"},
     false,
     "demo",
     1,
     "demo.z80",
     SnapshotFormat::Z80},
    {"sna, way 2, attributes, speed 4", {"a", "c"}, true, "demo.sna", 4, "demo.sna", SnapshotFormat::Sna},
    {"too large for the RAM",
     {"full0", "full1", "full2", "full0", "full1", "full2", "full0", "full1"},
     false,
     "big.z80",
     1,
     nullptr,
     SnapshotFormat::Z80},  // eight pairs changing every byte: beyond even 128K
    {"cancel at the file dialog", {"a", "b"}, false, nullptr, 1, nullptr, SnapshotFormat::Z80},
    {"cancel at the speed request", {"a", "b"}, false, "demo.z80", 0, nullptr, SnapshotFormat::Z80},
};

// The screens the rows list: a, b and c with a few bytes set, and full0..2 of 0x55, 0xAA and
// 0x0F, whose pairs change every byte.
void writeSnapshotScreens(const QTemporaryDir& dir) {
    writeScreen(dir.filePath("a.scr"), {{0, '\x01'}, {6144, '\x38'}});
    writeScreen(dir.filePath("b.scr"), {{1, '\x02'}, {6145, '\x07'}});
    writeScreen(dir.filePath("c.scr"), {{31, '\x03'}, {256, '\x04'}, {6911, '\x45'}});
    const char fills[] = {'\x55', '\xAA', '\x0F'};
    for (int i = 0; i < 3; ++i) {
        QFile full(dir.filePath(QStringLiteral("full%1.scr").arg(i)));
        QVERIFY(full.open(QIODevice::WriteOnly));
        QCOMPARE(full.write(QByteArray(6912, fills[i])), qint64(6912));
    }
}

// The file dialog and the speed request, answered as the row says, in `folder`.
void expectSnapshotRequests(kit_test::ModalDialogs& dialogs, const SaveSnapshotRow& row,
                            const QString& folder) {
    if (row.typed == nullptr) {
        dialogs.cancelFileDialog("Save snapshot");
        return;
    }
    dialogs.expectFileDialog("Save snapshot", [&dialogs, &row, folder](QFileDialog& dialog) {
        if (dialog.nameFilters() != QStringList{"Snapshots and tapes (*.z80 *.sna *.tap)"}) {
            dialogs.problems << "filters: " + dialog.nameFilters().join(';');
        }
        dialog.setDirectory(folder);
        dialog.selectFile(QString::fromLatin1(row.typed));
        static_cast<QDialog&>(dialog).accept();
    });
    dialogs.expect("QInputDialog", "Save snapshot", [&dialogs, &row](QWidget& widget) {
        auto& request = static_cast<QInputDialog&>(widget);
        if (request.labelText() != QStringLiteral("Frames per step (1 = 50 steps per second):") ||
            request.intMinimum() != 1 || request.intMaximum() != 255 || request.intValue() != 1) {
            dialogs.problems << "speed request: " + request.labelText();
        }
        if (row.speed == 0) {
            request.reject();
            return;
        }
        request.setIntValue(row.speed);
        request.accept();
    });
}

// The box after the snapshot: its report when written, why not when it was too large.
void expectSnapshotBox(kit_test::ModalDialogs& dialogs, const SaveSnapshotRow& row,
                       const SnapshotResult& expected) {
    if (row.saved != nullptr) {
        QStringList report;
        for (const std::string& line : reportLines(expected.report)) {
            report.append(QString::fromStdString(line));
        }
        dialogs.expectMessage("Save snapshot", report.join('\n'));
    } else if (expected.outcome == SnapshotOutcome::TooLarge) {
        dialogs.expectMessage("error",
                              QStringLiteral("Snapshot too large: %1 bytes needed, %2 bytes free.\n"
                                             "No snapshot written.")
                                  .arg(QString::fromStdString(groupedDigits(expected.bytesNeeded)),
                                       QString::fromStdString(groupedDigits(expected.bytesAvailable))));
    }
}

}  // namespace

class GeneratorWindowTest : public QObject {
    Q_OBJECT

private:
    template <typename T>
    T* gadget(const char* name) {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            qFatal("gadget %s missing", name);
        }
        return found;
    }
    QListWidget* fileList() { return gadget<QListWidget>("FileList"); }
    QListWidget* estimateList() { return gadget<QListWidget>("EstimateList"); }
    void clickGo() { QTest::mouseClick(gadget<QPushButton>("GoButton"), Qt::LeftButton); }

    // A right click on the file list; the menu it opens, or null.
    QMenu* rightClickFileList() {
        QWidget* viewport = fileList()->viewport();
        // Through the window system's window: that is where Qt turns a right click into a context
        // menu event.
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                          viewport->mapTo(window.get(), QPoint(20, 20)));
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    std::unique_ptr<QWidget> window;
    QTemporaryDir configDir;  // the user's configuration folder, which must stay empty

private slots:
    void initTestCase() {
        QVERIFY(configDir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configDir.path()));
    }
    void init() {
        window = openWindow({});  // as the program opens it: shown
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    void windowAndGadgetsAsCreated() {
        QCOMPARE(kit_test::fixedWindowProblems(*window, QStringLiteral("Palomir 1.0"), QSize(520, 200)),
                 QStringList());
        QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);

        struct Row {
            const char* name;
            QRect geometry;
            QString caption;
        };
        // In creation order: 0, 1, 2, 3, 4, 6, 5, 7, 8.
        const Row rows[] = {
            {"FileList", QRect(5, 25, 250, 175), {}},
            {"EstimateList", QRect(260, 25, 250, 175), {}},
            {"ScanAttributesBox", QRect(5, 5, 100, 20), "Scan atrributes"},
            {"BinOption", QRect(105, 5, 40, 20), "BIN"},
            {"IncOption", QRect(145, 5, 40, 20), "INC"},
            {"GoButton", QRect(185, 5, 40, 20), "go!"},
            {"EstimateBox", QRect(225, 5, 100, 20), "Estimate"},
            {"WayOneOption", QRect(325, 5, 60, 20), "way 1"},
            {"WayTwoOption", QRect(385, 5, 60, 20), "way 2"},
        };
        QStringList expectedOrder;
        for (const Row& row : rows) {
            QWidget* w = gadget<QWidget>(row.name);
            QCOMPARE(w->geometry(), row.geometry);
            if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                QCOMPARE(button->text(), row.caption);
            }
            expectedOrder.append(QString::fromLatin1(row.name));
        }
        QStringList focusOrder;
        QWidget* w = fileList();
        while (focusOrder.size() < expectedOrder.size()) {
            if (expectedOrder.contains(w->objectName())) {
                focusOrder.append(w->objectName());
            }
            w = w->nextInFocusChain();
        }
        QCOMPARE(focusOrder, expectedOrder);

        QCOMPARE(items(fileList()), QStringList());
        QCOMPARE(items(estimateList()), QStringList{"Estimate field"});
        QVERIFY(!gadget<QCheckBox>("ScanAttributesBox")->isChecked());
        QVERIFY(!gadget<QCheckBox>("EstimateBox")->isChecked());
        QVERIFY(gadget<QRadioButton>("BinOption")->isChecked());
        QVERIFY(!gadget<QRadioButton>("IncOption")->isChecked());
        QVERIFY(gadget<QRadioButton>("WayOneOption")->isChecked());
        QVERIFY(!gadget<QRadioButton>("WayTwoOption")->isChecked());
        QVERIFY(window->close());
    }

    // Every row of the gadget table made one gadget of its kind, found by its name, which is also
    // its accessible name, at the table's place, with the table's caption; only the file list
    // takes drops.
    void everyGadgetIsWhereTheTableSays() {
        const auto classOf = [](GadgetKind kind) {
            switch (kind) {
                case GadgetKind::DropList:
                case GadgetKind::ListBox:
                    return "QListWidget";
                case GadgetKind::CheckBox:
                    return "QCheckBox";
                case GadgetKind::Option:
                    return "QRadioButton";
                case GadgetKind::PushButton:
                    return "QPushButton";
            }
            return "";
        };
        QList<QWidget*> made;
        QCOMPARE(kit_test::gadgetProblems(*window, kGadgets, classOf, &made), QStringList());
        QCOMPARE(made.size(), qsizetype(std::size(kGadgets)));
        for (std::size_t i = 0; i < std::size(kGadgets); ++i) {
            const auto& row = kGadgets[i];
            QWidget* w = made.at(qsizetype(i));
            if (auto* list = qobject_cast<QListWidget*>(w)) {
                QCOMPARE(list->viewport()->acceptDrops(), row.kind == GadgetKind::DropList);
            }
            if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                QCOMPARE(button->text(), QString::fromUtf8(row.caption));
            }
        }
    }

    void dropsAppendToTheFileList() {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.scr");
        const QString b = dir.filePath("b.scr");
        const QString c = dir.filePath("c.scr");
        QCOMPARE(dropFromFileManager(fileList()->viewport(), *filesMime({a, b, c})), Qt::CopyAction);
        QCOMPARE(items(fileList()), (QStringList{a, b, c}));
        // A second drop appends; a folder and a duplicate become items too.
        QCOMPARE(dropFromFileManager(fileList()->viewport(), *filesMime({dir.path(), a})), Qt::CopyAction);
        QCOMPARE(items(fileList()), (QStringList{a, b, c, dir.path(), a}));
        // Drags over the list's frame and scroll bars arrive at the list itself.
        QCOMPARE(dropFromFileManager(fileList(), *filesMime({b})), Qt::CopyAction);
        QCOMPARE(items(fileList()), (QStringList{a, b, c, dir.path(), a, b}));
    }

    // The list only reads what is dropped: the source is always told "copy", so it never
    // deletes a file, and a drag that cannot be a copy is refused.
    void dropsAreTakenAsCopiesOnly() {
        QMimeData mime;
        mime.setData("text/uri-list", kit_test::uriListOf({"/tmp/a.scr"}));
        const struct {
            const char* name;
            QWidget* under;
        } targets[] = {
            {"viewport", fileList()->viewport()},
            {"frame", fileList()},
            {"vertical scroll bar", fileList()->verticalScrollBar()},
            {"horizontal scroll bar", fileList()->horizontalScrollBar()},
        };
        int expectedItems = 0;
        for (const auto& target : targets) {
            for (const kit_test::DropOffer& offer : kit_test::kDropOffers) {
                const QByteArray where = QByteArray(target.name) + ", " + offer.name;
                QWidget* receiver = dropTargetFor(target.under);
                QVERIFY2(receiver == fileList() || receiver == fileList()->viewport(), where);
                const kit_test::DropOutcome outcome =
                    kit_test::sendDrop(receiver, QPoint(5, 5), mime, offer.actions, offer.keys);
                QVERIFY2(outcome.entered == offer.taken, where);
                QVERIFY2(outcome.dropped == offer.taken, where);
                QVERIFY2(outcome.action == (offer.taken ? Qt::CopyAction : Qt::IgnoreAction), where);
                expectedItems += offer.taken ? 1 : 0;
                QVERIFY2(fileList()->count() == expectedItems, where);
            }
        }
    }

    // A name that is not UTF-8 reaches the run as the bytes the file manager sent, and the
    // code files are written into that folder.
    void droppedNonUtf8NamesAreReadAndWrittenNextTo() {
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString() + "/" + kit_test::kNonUtf8Name;
        QVERIFY(std::filesystem::create_directory(folder));
        const RemovedAtEnd removeFolder(folder);
        const std::string first = folder + "/" + kit_test::kNonUtf8Name + ".scr";
        const std::string second = folder + "/2" + kit_test::kNonUtf8Name + ".scr";
        std::string screen(6912, '\0');
        screen[0] = '\xFF';
        kit_test::writeBytes(first, screen);
        kit_test::writeBytes(second, std::string(6912, '\0'));

        QMimeData mime;
        mime.setData("text/uri-list", kit_test::uriListOf({first, second}));
        QVERIFY(kit_test::sendDrop(fileList()->viewport(), QPoint(5, 5), mime, Qt::CopyAction).dropped);
        QCOMPARE(fileList()->count(), 2);
        QCOMPARE(fileList()->item(0)->data(Qt::UserRole).toByteArray(), QByteArray::fromStdString(first));
        QVERIFY(fileList()->item(0)->text().contains(QChar::ReplacementCharacter));

        kit_test::ModalDialogs dialogs;  // none expected
        clickGo();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
        QCOMPARE(items(estimateList()), (QStringList{"0.per pic:260", "1.per pic:260", "total:520"}));
        QCOMPARE(kit_test::readBytes(folder + "/0.bin").substr(0, 5), std::string("\xAF\x32\x00\x40\x3C", 5));
        QCOMPARE(kit_test::readBytes(folder + "/1.bin").size(), std::size_t(260));
    }

    // A dropped picture is listed like a screen file; "go!" takes the screen it shows and writes
    // the code file of its pair next to it.
    void droppedPicturesRunAsTheScreensTheyShow() {
        QTemporaryDir dir;
        const QString picture = dir.filePath("frame.png");
        const QString zeros = dir.filePath("zeros.scr");
        // Bright blue at (0, 0): black, the lower number, is the ink, so every other bit of the cell
        // is set: 0x7F at 0x4000, 0xFF on the lines below.
        writePicture(picture, {{{0, 0}, 0x0000FF}});
        writeScreen(zeros, {});
        QCOMPARE(dropFromFileManager(fileList()->viewport(), *filesMime({picture, zeros})), Qt::CopyAction);
        QCOMPARE(items(fileList()), (QStringList{picture, zeros}));

        kit_test::ModalDialogs dialogs;  // none expected
        clickGo();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
        QCOMPARE(items(estimateList()), (QStringList{"0.per pic:281", "1.per pic:281", "total:562"}));
        QCOMPARE(fileStart(dir.filePath("1.bin"), 281).right(4), QByteArray("\x32\x00\x47\xC9", 4));
    }

    // Pictures that do not convert are named in one box; neither "go!" nor "Save snapshot…" starts,
    // and nothing is written.
    void picturesThatDoNotConvertStopTheRun() {
        QTemporaryDir dir;
        const QString big = dir.filePath("big.png");
        const QString three = dir.filePath("three.png");
        const QString a = dir.filePath("a.scr");
        writePicture(big, {}, {320, 200});
        writePicture(three, {{{40, 24}, 0xFF0000}, {{41, 24}, 0x00FF00}});
        writeScreen(a, 0, 1);
        QCOMPARE(dropFromFileManager(fileList()->viewport(), *filesMime({big, a, three})), Qt::CopyAction);
        const QString text =
            "Can't convert pictures:\n" + big + ": Picture is 320 x 200 pixels, not 256 x 192\n" + three +
            ": More than two colours in the cell at column 5, row 3: bright red, bright green, "
            "black\n\nNothing written.";

        kit_test::ModalDialogs dialogs;
        dialogs.expectMessage("error", text);
        clickGo();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
        QCOMPARE(items(estimateList()), QStringList{"Estimate field"});

        dialogs.expectMessage("error", text);  // before the file dialog, which does not open
        QMenu* menu = rightClickFileList();
        QVERIFY(menu != nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(menu->actions().constFirst()).center());
        QTRY_VERIFY2(dialogs.done(), qPrintable(dialogs.report()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"a.scr", "big.png", "three.png"}));
    }

    void dropsElsewhereOrOfTextAreRefused() {
        const auto files = filesMime({"/tmp/a.scr"});
        QMimeData text;
        text.setText("/tmp/a.scr");
        QMimeData web;
        web.setUrls({QUrl("https://example.org/a.scr")});
        QCOMPARE(dropFromFileManager(fileList()->viewport(), text), Qt::IgnoreAction);
        QCOMPARE(dropFromFileManager(fileList()->viewport(), web), Qt::IgnoreAction);
        for (const char* name :
             {"EstimateList", "GoButton", "ScanAttributesBox", "BinOption", "EstimateBox", "WayTwoOption"}) {
            QWidget* target = gadget<QWidget>(name);
            if (auto* list = qobject_cast<QListWidget*>(target)) {
                QVERIFY2(!list->viewport()->acceptDrops(), name);
                target = list->viewport();
            }
            QVERIFY2(!target->acceptDrops(), name);
            QVERIFY2(dropFromFileManager(target, *files) == Qt::IgnoreAction, name);
        }
        QVERIFY(!window->acceptDrops());
        QCOMPARE(items(fileList()), QStringList());
        QCOMPARE(items(estimateList()), QStringList{"Estimate field"});
        QVERIFY(fileList()->viewport()->acceptDrops());
    }

    // Each click changes only its own gadget and the other option of its group, and a run reads
    // the settings from what the gadgets show: BIN or INC, way 1 or way 2, attributes, estimate.
    void optionGroupsAndCheckBoxes() {
        QTemporaryDir dir;
        // Pair 0 clears line 8, line 1 and, with attributes, attribute row 0; pair 1 sets them.
        const QString a = dir.filePath("a.scr");
        const QString b = dir.filePath("b.scr");
        writeScreen(a, {{0x0020, 9}, {0x0100, 9}, {0x1800, 9}});
        writeScreen(b, {});
        QCOMPARE(dropFromFileManager(fileList()->viewport(), *filesMime({a, b})), Qt::CopyAction);

        const QStringList settingGadgets{"ScanAttributesBox", "BinOption",    "IncOption",
                                         "EstimateBox",       "WayOneOption", "WayTwoOption"};
        for (const OptionStep& step : optionSteps()) {
            for (const QString& name : QDir(dir.path()).entryList({"0.*", "1.*"}, QDir::Files)) {
                QVERIFY(QFile::remove(dir.filePath(name)));
            }
            for (const char* name : step.clicks) {
                QTest::mouseClick(gadget<QAbstractButton>(name), Qt::LeftButton);
            }
            QStringList checked;
            for (const QString& name : settingGadgets) {
                if (gadget<QAbstractButton>(name.toLatin1().constData())->isChecked()) {
                    checked.append(name);
                }
            }
            QVERIFY2(checked == step.checked, step.name);

            kit_test::ModalDialogs dialogs;  // none expected
            clickGo();
            QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
            QVERIFY2(items(estimateList()) == step.lines, step.name);
            QStringList written = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
            written.removeAll("a.scr");
            written.removeAll("b.scr");
            if (step.codeFile.isEmpty()) {
                QVERIFY2(written.isEmpty(), step.name);
                continue;
            }
            QVERIFY2(written == (QStringList{step.codeFile, "1" + step.codeFile.mid(1)}), step.name);
            QVERIFY2(fileStart(dir.filePath(step.codeFile), step.codeStart.size()) == step.codeStart,
                     step.name);
        }
    }

    void goWithEmptyListShowsNoItems() {
        kit_test::ModalDialogs dialogs;
        dialogs.expectMessage("error", "No Items!");
        clickGo();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
        QCOMPARE(items(estimateList()), QStringList{"Estimate field"});
    }

    void goRunsWithTheGadgetSettings() {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.scr");
        const QString b = dir.filePath("b.scr");
        writeScreen(a, 0, char(0xFF));
        writeScreen(b, 0, 0);
        QCOMPARE(dropFromFileManager(fileList()->viewport(), *filesMime({a, b})), Qt::CopyAction);
        const QStringList lines{"0.per pic:260", "1.per pic:260", "total:520"};
        kit_test::ModalDialogs dialogs;  // none expected

        // Estimate only: the lines, and no file.
        QTest::mouseClick(gadget<QCheckBox>("EstimateBox"), Qt::LeftButton);
        clickGo();
        QCOMPARE(items(estimateList()), lines);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"a.scr", "b.scr"}));

        // BIN: the machine code; a second run replaces the lines of the first.
        QTest::mouseClick(gadget<QCheckBox>("EstimateBox"), Qt::LeftButton);
        clickGo();
        QCOMPARE(items(estimateList()), lines);
        QFile bin(dir.filePath("0.bin"));
        QVERIFY(bin.open(QIODevice::ReadOnly));
        QCOMPARE(bin.readAll().left(5), QByteArray("\xAF\x32\x00\x40\x3C", 5));

        // INC, way 2, attributes: the assembler text.
        QTest::mouseClick(gadget<QRadioButton>("IncOption"), Qt::LeftButton);
        QTest::mouseClick(gadget<QRadioButton>("WayTwoOption"), Qt::LeftButton);
        QTest::mouseClick(gadget<QCheckBox>("ScanAttributesBox"), Qt::LeftButton);
        clickGo();
        QCOMPARE(items(estimateList()), lines);
        QFile inc(dir.filePath("1.inc"));
        QVERIFY(inc.open(QIODevice::ReadOnly));
        const QByteArray text = inc.readAll();
        QVERIFY(text.startsWith(" xor a\r\n inc a;1\r\n"));
        QVERIFY(text.endsWith(" inc a;255\r\n ld($4000),a\r\n ret\r\n"));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }

    void runWithFailuresListsThemInOneBox() {
        QTemporaryDir dir;
        const QString missing = dir.filePath("missing.scr");
        const QString a = dir.filePath("a.scr");
        writeScreen(a, 0, 1);
        QVERIFY(QDir(dir.path()).mkdir("0.bin"));  // pair 0's code file cannot be created
        QCOMPARE(dropFromFileManager(fileList()->viewport(), *filesMime({missing, a})), Qt::CopyAction);

        kit_test::ModalDialogs dialogs;
        dialogs.expectMessage("error", "Can't read screen files:\n" + missing +
                                           "\n\nCan't write code files:\n" + dir.filePath("0.bin"));
        clickGo();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
        // Every pair is still listed.
        QCOMPARE(items(estimateList()), (QStringList{"0.per pic:260", "1.per pic:257", "total:517"}));
        QVERIFY(QFile::exists(dir.filePath("1.bin")));
    }

    void codeFileNamingAScreenSaysWhy() {
        QTemporaryDir dir;
        const QString screen = dir.filePath("0.bin");  // pair 0's code file would replace it
        writeScreen(screen, 0, 1);
        QCOMPARE(dropFromFileManager(fileList()->viewport(), *filesMime({screen})), Qt::CopyAction);

        kit_test::ModalDialogs dialogs;
        dialogs.expectMessage(
            "error", "Can't write code files:\n" + screen + " (would overwrite a screen file of the list)");
        clickGo();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
        QFile file(screen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.size(), qint64(6912));
    }

    // A name that reads as markup is shown as it is spelt, in a box that takes no text for rich text.
    void namesLikeMarkupAreShownAsTyped() {
        QTemporaryDir dir;
        const QString missing = dir.filePath("<h1>x</h1><img src=cat.png>");
        QCOMPARE(dropFromFileManager(fileList()->viewport(), *filesMime({missing})), Qt::CopyAction);

        struct {
            QString text;
            Qt::TextFormat format = Qt::AutoText;
        } shown;
        kit_test::ModalDialogs dialogs;
        dialogs.expect("QMessageBox", "error", [&shown](QWidget& widget) {
            auto& box = static_cast<QMessageBox&>(widget);
            if (const auto* label = box.findChild<QLabel*>("qt_msgbox_label")) {
                shown.text = label->text();
                shown.format = label->textFormat();
            }
            box.button(QMessageBox::Ok)->click();
        });
        clickGo();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
        // The code file goes into the folder "<h1>x<", which does not exist either.
        QCOMPARE(shown.text, "Can't read screen files:\n" + missing + "\n\nCan't write code files:\n" +
                                 dir.filePath("<h1>x</0.bin"));
        QCOMPARE(shown.format, Qt::PlainText);
    }

    // Hundreds of failures make a text taller than the screen: it scrolls inside a box of the
    // program's own that keeps its title, its OK button and no icon, and fits on the screen.
    void longFailureListKeepsTheBoxOnScreen() {
        QTemporaryDir dir;
        QStringList missing;
        for (int i = 0; i < 300; ++i) {
            missing.append(dir.filePath(QStringLiteral("missing%1.scr").arg(i)));
        }
        QCOMPARE(dropFromFileManager(fileList()->viewport(), *filesMime(missing)), Qt::CopyAction);
        QTest::mouseClick(gadget<QCheckBox>("EstimateBox"), Qt::LeftButton);

        struct {
            QStringList texts;  // of every label: the message, and no icon
            QDialogButtonBox::StandardButtons buttons;
            int height = 0;
            int screenHeight = 0;
        } shown;
        kit_test::ModalDialogs dialogs;
        dialogs.expect("palomir::ScrollingMessageBox", "error", [&shown](QWidget& box) {
            for (const QLabel* label : box.findChildren<QLabel*>()) {
                shown.texts.append(label->text());
            }
            shown.height = box.frameGeometry().height();
            shown.screenHeight = box.screen()->availableGeometry().height();
            auto* buttons = box.findChild<QDialogButtonBox*>();
            if (buttons == nullptr) {
                box.close();
                return;
            }
            shown.buttons = buttons->standardButtons();
            buttons->button(QDialogButtonBox::Ok)->click();
        });
        clickGo();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
        QCOMPARE(shown.texts, QStringList{"Can't read screen files:\n" + missing.join('\n')});
        QCOMPARE(shown.buttons, QDialogButtonBox::StandardButtons(QDialogButtonBox::Ok));
        QVERIFY2(shown.height <= shown.screenHeight,
                 qPrintable(QStringLiteral("%1 > %2").arg(shown.height).arg(shown.screenHeight)));
        QCOMPARE(estimateList()->count(), 301);
    }

    // A right click on the file list opens a menu of "Save snapshot…", usable only with items in
    // the list, and "Fast code", always usable.
    void fileListMenuOffersSaveSnapshot() {
        for (const bool withItems : {false, true}) {
            QTemporaryDir dir;
            if (withItems) {
                const QString a = dir.filePath("a.scr");
                writeScreen(a, 0, '\x01');
                QCOMPARE(dropFromFileManager(fileList()->viewport(), *filesMime({a})), Qt::CopyAction);
            }
            QMenu* menu = rightClickFileList();
            QVERIFY(menu != nullptr);
            QVERIFY(menu->isVisible());
            QCOMPARE(menu->actions().size(), qsizetype(std::size(kFileListMenu)));
            for (std::size_t i = 0; i < std::size(kFileListMenu); ++i) {
                const QAction* item = menu->actions().at(qsizetype(i));
                QCOMPARE(item->text(), QString::fromUtf8(kFileListMenu[i].label));
                QCOMPARE(item->isEnabled(), withItems || kFileListMenu[i].id == CommandId::FastCode);
            }
            QCOMPARE(menu->actions().constFirst()->text(), QStringLiteral("Save snapshot\u2026"));
            QCOMPARE(menu->actions().constLast()->text(), QStringLiteral("Fast code"));
            menu->close();
        }
        QCOMPARE(items(estimateList()), QStringList{"Estimate field"});  // the menu ran nothing
    }

    // "Fast code", the menu's last item, is checkable and off at first; each click on it turns it
    // over, and "go!" then writes every pair's fast routine, or its default one again.
    void fastCodeItemChoosesTheRoutines() {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.scr");
        const QString b = dir.filePath("b.scr");
        writeScreen(a, {{0, '\x01'}, {1, '\x01'}, {6144, '\x38'}});
        writeScreen(b, {{1, '\x05'}, {32, '\x05'}, {33, '\x05'}, {6145, '\x07'}});
        QCOMPARE(dropFromFileManager(fileList()->viewport(), *filesMime({a, b})), Qt::CopyAction);
        const std::vector<std::string> paths = {a.toStdString(), b.toStdString()};

        // Each pair's routine in either form, as the core makes it.
        std::vector<QByteArray> defaultCode;
        std::vector<QByteArray> fastCode;
        ScreenBuffers buffers;
        std::vector<std::string> unreadable;
        std::vector<Store> stores;
        FastRoutine fast;
        std::vector<std::uint8_t> code;
        for (std::size_t pair = 0; pair < paths.size(); ++pair) {
            loadPair(paths, pair, buffers, unreadable);
            scanDifferences(buffers.oldScreen, buffers.newScreen, ScanOrder::Linear, false, stores);
            emitBin(stores, code);
            defaultCode.emplace_back(reinterpret_cast<const char*>(code.data()), qsizetype(code.size()));
            fast.plan(stores);
            fast.emitBin(code);
            fastCode.emplace_back(reinterpret_cast<const char*>(code.data()), qsizetype(code.size()));
            QVERIFY(fastCode.back() != defaultCode.back());
        }
        QVERIFY(unreadable.empty());

        QMenu* menu = rightClickFileList();
        QVERIFY(menu != nullptr);
        QVERIFY(!menu->actions().constLast()->isChecked());
        menu->close();
        for (const bool checked : {false, true, false}) {
            menu = rightClickFileList();
            QVERIFY(menu != nullptr);
            QAction* item = menu->actions().constLast();
            QCOMPARE(item->text(), QStringLiteral("Fast code"));
            QVERIFY(item->isCheckable());
            if (item->isChecked() == checked) {
                menu->close();
            } else {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            }
            QCOMPARE(item->isChecked(), checked);
            clickGo();
            for (std::size_t pair = 0; pair < paths.size(); ++pair) {
                const QByteArray written =
                    fileStart(dir.filePath(QStringLiteral("%1.bin").arg(pair)), 1 << 16);
                QCOMPARE(written, checked ? fastCode[pair] : defaultCode[pair]);
            }
        }
    }

    // "Save snapshot…" asks for a name and a speed, writes the list with the window's way and
    // attribute setting, and shows the report or why nothing was written; a cancel writes nothing.
    void saveSnapshotFromTheFileListMenu() {
        for (const SaveSnapshotRow& row : kSaveSnapshotRows) {
            cleanup();
            init();
            QTemporaryDir dir;
            writeSnapshotScreens(dir);
            QStringList paths;
            std::vector<std::string> screens;
            for (const char* screen : row.screens) {
                paths.append(dir.filePath(QString::fromLatin1(screen) + ".scr"));
                screens.push_back(paths.constLast().toStdString());
            }
            QCOMPARE(dropFromFileManager(fileList()->viewport(), *filesMime(paths)), Qt::CopyAction);
            RunSettings settings;
            if (row.wayTwoAndAttributes) {
                QTest::mouseClick(gadget<QRadioButton>("WayTwoOption"), Qt::LeftButton);
                QTest::mouseClick(gadget<QCheckBox>("ScanAttributesBox"), Qt::LeftButton);
                settings.order = ScanOrder::DisplayLines;
                settings.includeAttributes = true;
            }
            std::vector<std::uint8_t> built;
            const SnapshotResult expected =
                buildSnapshot(screens, settings, row.speed == 0 ? 1 : row.speed, row.format, built);

            kit_test::ModalDialogs dialogs;
            expectSnapshotRequests(dialogs, row, dir.path());
            expectSnapshotBox(dialogs, row, expected);
            QMenu* menu = rightClickFileList();
            QVERIFY2(menu != nullptr, row.name);
            QAction* save = menu->actions().constFirst();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center());
            QTRY_VERIFY2(dialogs.done(), qPrintable(row.name + (": " + dialogs.report())));

            const QStringList written = QDir(dir.path()).entryList({"*.z80", "*.sna"}, QDir::Files);
            if (row.saved == nullptr) {
                QVERIFY2(written.isEmpty(), qPrintable(row.name + (": " + written.join(' '))));
                continue;
            }
            QVERIFY2(written == QStringList{row.saved}, qPrintable(row.name + (": " + written.join(' '))));
            QVERIFY2(expected.outcome == SnapshotOutcome::Written, row.name);
            const QByteArray bytes = fileStart(dir.filePath(row.saved), 1 << 20);
            QVERIFY2(
                bytes == QByteArray(reinterpret_cast<const char*>(built.data()), qsizetype(built.size())),
                row.name);
        }
        // Qt's own file dialog keeps no history or last folder under the user's configuration.
        const QStringList left =
            QDir(configDir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    }

    // Why a snapshot was not written, as the window's box says it.
    void snapshotFailureMessages() {
        SnapshotResult unreadable;
        unreadable.outcome = SnapshotOutcome::UnreadableScreens;
        unreadable.unreadableScreens = {"/x/a.scr", "/x/b.scr"};
        SnapshotResult unknown;
        unknown.outcome = SnapshotOutcome::UnknownFormat;
        SnapshotResult unwritable;
        unwritable.outcome = SnapshotOutcome::UnwritableFile;
        SnapshotResult namesAScreen;
        namesAScreen.outcome = SnapshotOutcome::NamesAScreen;
        SnapshotResult tooLarge;
        tooLarge.outcome = SnapshotOutcome::TooLarge;
        tooLarge.bytesNeeded = 42241;
        tooLarge.bytesAvailable = 42240;
        const struct {
            const char* name;
            SnapshotResult result;
            QString text;
        } rows[] = {
            {"unreadable screens", unreadable,
             "Can't read screen files:\n/x/a.scr\n/x/b.scr\n\nNo snapshot written."},
            {"unknown format", unknown,
             "Unknown snapshot format (the name must end in .z80, .sna or .tap):\n/x/s.tap"},
            {"unwritable", unwritable, "Can't write snapshot file:\n/x/s.tap"},
            {"a listed screen", namesAScreen,
             "Can't write snapshot file (would overwrite a screen file of the list):\n/x/s.tap"},
            {"too large", tooLarge,
             "Snapshot too large: 42,241 bytes needed, 42,240 bytes free.\nNo snapshot written."},
        };
        for (const auto& row : rows) {
            const Message message = messageFor(row.result, "/x/s.tap");
            QVERIFY2(message.title == QStringLiteral("error"), row.name);
            QVERIFY2(message.text == row.text, qPrintable(row.name + (": " + message.text)));
        }
    }

    void messagesHaveOnlyTheSectionsThatApply() {
        const auto result = [](std::vector<std::string> unreadable, std::vector<std::string> unwritable,
                               std::vector<std::string> namingScreens = {}) {
            RunResult run;
            run.unreadableScreens = std::move(unreadable);
            run.unwritableCodeFiles = std::move(unwritable);
            run.codeFilesNamingScreens = std::move(namingScreens);
            return run;
        };
        const struct {
            const char* name;
            MessageId id;
            RunResult result;
            QString text;
        } rows[] = {
            {"empty list", MessageId::NoItems, {}, "No Items!"},
            {"no failures", MessageId::RunFailures, {}, ""},
            {"code files only", MessageId::RunFailures, result({}, {"/x/0.inc", "/x/1.inc"}),
             "Can't write code files:\n/x/0.inc\n/x/1.inc"},
            {"screens only", MessageId::RunFailures, result({"/x/a.scr"}, {}),
             "Can't read screen files:\n/x/a.scr"},
            {"both, one code file naming a screen", MessageId::RunFailures,
             result({"/x/a.scr"}, {"/x/0.inc", "/x/1.inc"}, {"/x/1.inc"}),
             "Can't read screen files:\n/x/a.scr\n\nCan't write code files:\n/x/0.inc\n"
             "/x/1.inc (would overwrite a screen file of the list)"},
        };
        for (const auto& row : rows) {
            const Message message = messageFor(row.id, row.result);
            QVERIFY2(message.title == QStringLiteral("error"), row.name);
            QVERIFY2(message.text == row.text, qPrintable(row.name + (": " + message.text)));
        }
    }
};

QTEST_MAIN(GeneratorWindowTest)
#include "generator_window_test.moc"

// The generator window: gadgets, drops, options, "go!" and the boxes it shows.
#include "generator_window.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "drop_events.h"
#include "file_faults.h"

using namespace palomir;

namespace {

// Answers the next message box: records what it showed and presses OK. Polls so that
// it also finds a box opened from inside a click handler.
class BoxAnswerer {
public:
    BoxAnswerer() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            seen = true;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            size = box->frameGeometry().size();
            screenHeight = box->screen()->availableGeometry().height();
            timer.stop();
            box->button(QMessageBox::Ok)->click();
        });
        timer.start();
    }

    QTimer timer;
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons;
    QSize size;
    int screenHeight = 0;
};

QStringList items(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts.append(list->item(i)->text());
    }
    return texts;
}

// Sends enter, move and drop as a drag from another program would; true when the drop
// was taken.
bool dropOn(QWidget* target, const QMimeData& mime) {
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(QPoint(10, 10), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDragMoveEvent move(QPoint(12, 12), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(12, 12), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

std::unique_ptr<QMimeData> filesMime(const QStringList& paths) {
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    mime->setUrls(urls);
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

void writeScreen(const QString& path, int offset, char byte) {
    QByteArray bytes(6912, '\0');
    bytes[offset] = byte;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(6912));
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

    std::unique_ptr<GeneratorWindow> window;

private slots:
    void init() {
        window = std::make_unique<GeneratorWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    void windowAndGadgetsAsCreated() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Palomir 1.0"));
        QCOMPARE(window->size(), QSize(520, 200));
        QCOMPARE(window->minimumSize(), window->maximumSize());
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

    void dropsAppendToTheFileList() {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.scr");
        const QString b = dir.filePath("b.scr");
        const QString c = dir.filePath("c.scr");
        QVERIFY(dropOn(fileList()->viewport(), *filesMime({a, b, c})));
        QCOMPARE(items(fileList()), (QStringList{a, b, c}));
        // A second drop appends; a folder and a duplicate become items too.
        QVERIFY(dropOn(fileList()->viewport(), *filesMime({dir.path(), a})));
        QCOMPARE(items(fileList()), (QStringList{a, b, c, dir.path(), a}));
        // Drags over the list's frame and scroll bars arrive at the list itself.
        QVERIFY(dropOn(fileList(), *filesMime({b})));
        QCOMPARE(items(fileList()), (QStringList{a, b, c, dir.path(), a, b}));
    }

    // The list only reads what is dropped: the source is always told "copy", so it never
    // deletes a file, and a drag that cannot be a copy is refused.
    void dropsAreTakenAsCopiesOnly() {
        QMimeData mime;
        mime.setData("text/uri-list", kit_test::uriListOf({"/tmp/a.scr"}));
        const struct {
            const char* name;
            Qt::DropActions offered;
            Qt::KeyboardModifiers keys;
            bool taken;
        } rows[] = {
            {"copy or move, Shift held", Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, true},
            {"copy, move or link", Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::NoModifier, true},
            {"copy only", Qt::CopyAction, Qt::NoModifier, true},
            {"move only", Qt::MoveAction, Qt::NoModifier, false},
            {"move or link, Shift held", Qt::MoveAction | Qt::LinkAction, Qt::ShiftModifier, false},
        };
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
            for (const auto& row : rows) {
                const QByteArray where = QByteArray(target.name) + ", " + row.name;
                QWidget* receiver = dropTargetFor(target.under);
                QVERIFY2(receiver == fileList() || receiver == fileList()->viewport(), where);
                const kit_test::DropOutcome outcome =
                    kit_test::sendDrop(receiver, QPoint(5, 5), mime, row.offered, row.keys);
                QVERIFY2(outcome.entered == row.taken, where);
                QVERIFY2(outcome.dropped == row.taken, where);
                QVERIFY2(outcome.action == (row.taken ? Qt::CopyAction : Qt::IgnoreAction), where);
                expectedItems += row.taken ? 1 : 0;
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
        QCOMPARE(fileList()->item(0)->data(pathBytesRole).toByteArray(), QByteArray::fromStdString(first));
        QVERIFY(fileList()->item(0)->text().contains(QChar::ReplacementCharacter));

        BoxAnswerer box;
        clickGo();
        QVERIFY2(!box.seen, qPrintable(box.text));
        QCOMPARE(items(estimateList()), (QStringList{"0.per pic:260", "1.per pic:260", "total:520"}));
        QCOMPARE(kit_test::readBytes(folder + "/0.bin").substr(0, 5), std::string("\xAF\x32\x00\x40\x3C", 5));
        QCOMPARE(kit_test::readBytes(folder + "/1.bin").size(), std::size_t(260));
    }

    void dropsElsewhereOrOfTextAreRefused() {
        const auto files = filesMime({"/tmp/a.scr"});
        QMimeData text;
        text.setText("/tmp/a.scr");
        QMimeData web;
        web.setUrls({QUrl("https://example.org/a.scr")});
        QVERIFY(!dropOn(fileList()->viewport(), text));
        QVERIFY(!dropOn(fileList()->viewport(), web));
        for (const char* name :
             {"EstimateList", "GoButton", "ScanAttributesBox", "BinOption", "EstimateBox", "WayTwoOption"}) {
            QWidget* target = gadget<QWidget>(name);
            if (auto* list = qobject_cast<QListWidget*>(target)) {
                QVERIFY2(!list->viewport()->acceptDrops(), name);
                target = list->viewport();
            }
            QVERIFY2(!target->acceptDrops(), name);
            QVERIFY2(!dropOn(target, *files), name);
        }
        QVERIFY(!window->acceptDrops());
        QCOMPARE(items(fileList()), QStringList());
        QCOMPARE(items(estimateList()), QStringList{"Estimate field"});
        QVERIFY(fileList()->viewport()->acceptDrops());
    }

    void optionGroupsAndCheckBoxes() {
        auto* bin = gadget<QRadioButton>("BinOption");
        auto* inc = gadget<QRadioButton>("IncOption");
        auto* way1 = gadget<QRadioButton>("WayOneOption");
        auto* way2 = gadget<QRadioButton>("WayTwoOption");
        QTest::mouseClick(inc, Qt::LeftButton);
        QVERIFY(inc->isChecked() && !bin->isChecked() && way1->isChecked() && !way2->isChecked());
        QTest::mouseClick(way2, Qt::LeftButton);
        QVERIFY(inc->isChecked() && !bin->isChecked() && !way1->isChecked() && way2->isChecked());
        QTest::mouseClick(bin, Qt::LeftButton);
        QVERIFY(!inc->isChecked() && bin->isChecked() && way2->isChecked());

        auto* attributes = gadget<QCheckBox>("ScanAttributesBox");
        QTest::mouseClick(attributes, Qt::LeftButton);
        QVERIFY(attributes->isChecked());
        QTest::mouseClick(gadget<QCheckBox>("EstimateBox"), Qt::LeftButton);
        RunSettings settings = window->runSettings();
        QVERIFY(settings.format == OutputFormat::Bin);
        QVERIFY(settings.order == ScanOrder::DisplayLines);
        QVERIFY(settings.includeAttributes && settings.estimateOnly);
        QTest::mouseClick(attributes, Qt::LeftButton);
        QTest::mouseClick(inc, Qt::LeftButton);
        QTest::mouseClick(way1, Qt::LeftButton);
        settings = window->runSettings();
        QVERIFY(settings.format == OutputFormat::Inc);
        QVERIFY(settings.order == ScanOrder::Linear);
        QVERIFY(!settings.includeAttributes && settings.estimateOnly);
    }

    void goWithEmptyListShowsNoItems() {
        BoxAnswerer box;
        clickGo();
        QTRY_VERIFY_WITH_TIMEOUT(box.seen, 2000);
        QCOMPARE(box.title, QStringLiteral("error"));
        QCOMPARE(box.text, QStringLiteral("No Items!"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(items(estimateList()), QStringList{"Estimate field"});
    }

    void goRunsWithTheGadgetSettings() {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.scr");
        const QString b = dir.filePath("b.scr");
        writeScreen(a, 0, char(0xFF));
        writeScreen(b, 0, 0);
        QVERIFY(dropOn(fileList()->viewport(), *filesMime({a, b})));
        const QStringList lines{"0.per pic:260", "1.per pic:260", "total:520"};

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
    }

    void runWithFailuresListsThemInOneBox() {
        QTemporaryDir dir;
        const QString missing = dir.filePath("missing.scr");
        const QString a = dir.filePath("a.scr");
        writeScreen(a, 0, 1);
        QVERIFY(QDir(dir.path()).mkdir("0.bin"));  // pair 0's code file cannot be created
        QVERIFY(dropOn(fileList()->viewport(), *filesMime({missing, a})));

        BoxAnswerer box;
        clickGo();
        QTRY_VERIFY_WITH_TIMEOUT(box.seen, 2000);
        QCOMPARE(box.title, QStringLiteral("error"));
        QCOMPARE(box.text, "Can't read screen files:\n" + missing + "\n\nCan't write code files:\n" +
                               dir.filePath("0.bin"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        // Every pair is still listed.
        QCOMPARE(items(estimateList()), (QStringList{"0.per pic:260", "1.per pic:257", "total:517"}));
        QVERIFY(QFile::exists(dir.filePath("1.bin")));
    }

    void codeFileNamingAScreenSaysWhy() {
        QTemporaryDir dir;
        const QString screen = dir.filePath("0.bin");  // pair 0's code file would replace it
        writeScreen(screen, 0, 1);
        QVERIFY(dropOn(fileList()->viewport(), *filesMime({screen})));

        BoxAnswerer box;
        clickGo();
        QTRY_VERIFY_WITH_TIMEOUT(box.seen, 2000);
        QCOMPARE(box.title, QStringLiteral("error"));
        QCOMPARE(box.text,
                 "Can't write code files:\n" + screen + " (would overwrite a screen file of the list)");
        QFile file(screen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.size(), qint64(6912));
    }

    void longFailureListKeepsTheBoxOnScreen() {
        QTemporaryDir dir;
        QStringList missing;
        for (int i = 0; i < 300; ++i) {
            missing.append(dir.filePath(QStringLiteral("missing%1.scr").arg(i)));
        }
        QVERIFY(dropOn(fileList()->viewport(), *filesMime(missing)));
        QTest::mouseClick(gadget<QCheckBox>("EstimateBox"), Qt::LeftButton);

        BoxAnswerer box;
        clickGo();
        QTRY_VERIFY_WITH_TIMEOUT(box.seen, 2000);
        QCOMPARE(box.title, QStringLiteral("error"));
        QCOMPARE(box.text, "Can't read screen files:\n" + missing.join('\n'));
        QVERIFY2(box.size.height() <= box.screenHeight,
                 qPrintable(QStringLiteral("%1 > %2").arg(box.size.height()).arg(box.screenHeight)));
        QCOMPARE(estimateList()->count(), 301);
    }

    void errorTextHasOnlyTheSectionsThatApply() {
        RunResult result;
        QCOMPARE(runErrorText(result), QString());
        result.unwritableCodeFiles = {"/x/0.inc", "/x/1.inc"};
        QCOMPARE(runErrorText(result), QStringLiteral("Can't write code files:\n/x/0.inc\n/x/1.inc"));
        result.unwritableCodeFiles.clear();
        result.unreadableScreens = {"/x/a.scr"};
        QCOMPARE(runErrorText(result), QStringLiteral("Can't read screen files:\n/x/a.scr"));
    }
};

QTEST_MAIN(GeneratorWindowTest)
#include "generator_window_test.moc"

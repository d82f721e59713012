// The generator window driven through its gadgets: layout, "GO!", the message box,
// drops, popup menus, copy buttons and cancelling a long generation.
#include "generator_window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

#include "drop_events.h"
#include "file_faults.h"

using namespace lumbrek;

namespace {

// The progress dialog of a running generation; it is not modal.
QProgressDialog* shownProgressDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Answers the next modal dialog or progress dialog: records its class, title and
// text, then closes it with `answer`. Polls so it also catches a dialog that opens
// later in the action.
struct ModalWatcher {
    QString className;
    QString title;
    QString text;
    bool hasIcon = false;
    int buttons = 0;
    QTimer timer;

    explicit ModalWatcher(std::function<void(QWidget*)> answer = {}) {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this, answer] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) {
                modal = shownProgressDialog();
            }
            if (modal == nullptr || !className.isEmpty()) {
                return;
            }
            className = QString::fromLatin1(modal->metaObject()->className());
            title = modal->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                text = box->text();
                hasIcon = box->icon() != QMessageBox::NoIcon;
                buttons = static_cast<int>(box->buttons().size());
            }
            if (answer) {
                answer(modal);
            } else {
                modal->close();
            }
            timer.stop();
        });
        timer.start();
    }
};

QByteArray joinedLines(std::initializer_list<const char*> lines) {
    QByteArray text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace

class GeneratorWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<GeneratorWindow> window;

    template <typename T>
    T* gadget(int id) const {
        auto* w = window->findChild<T*>(QString::number(id));
        if (w == nullptr) {
            qFatal("gadget %d missing", id);
        }
        return w;
    }
    QListWidget* listBox(int number) const { return gadget<QListWidget>(gadget::firstList + number - 1); }
    QLineEdit* field(int id) const { return gadget<QLineEdit>(id); }
    void type(int id, const QString& text) const {
        field(id)->clear();
        QTest::keyClicks(field(id), text);
    }
    void chooseSlot(int slot, SlotKind kind) const {
        gadget<QComboBox>(gadget::firstSlotSelector + slot - 1)->setCurrentIndex(static_cast<int>(kind));
    }
    void setCounter(int counter, const QString& begin, const QString& end, const QString& step) const {
        const int first = gadget::firstCounterField + 3 * (counter - 1);
        type(first, begin);
        type(first + 1, end);
        type(first + 2, step);
    }
    void clickGo() const { QTest::mouseClick(gadget<QPushButton>(gadget::go), Qt::LeftButton); }
    // Presses "GO!" and returns the text of the "info" box it must show.
    QString goExpectingInfo() const {
        ModalWatcher watcher;
        clickGo();
        QTest::qWait(0);
        [&] {
            QCOMPARE(watcher.className, QStringLiteral("QMessageBox"));
            QCOMPARE(watcher.title, QStringLiteral("info"));
            QVERIFY(!watcher.hasIcon);
            QCOMPARE(watcher.buttons, 1);
        }();
        return watcher.text;
    }
    void setOutput(const char* text) const {
        window->outputField()->SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, text);
    }

    // Sends enter, move and drop; returns whether the target took the drop.
    static bool drop(QWidget* target, QMimeData& mime, Qt::DropActions actions = Qt::CopyAction) {
        const QPoint pos(20, 20);
        QDragEnterEvent enter(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDragMoveEvent move(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent dropped(QPointF(pos), actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return move.isAccepted() && dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
    }
    static std::unique_ptr<QMimeData> textData(const QString& text) {
        auto mime = std::make_unique<QMimeData>();
        mime->setText(text);
        return mime;
    }
    static std::unique_ptr<QMimeData> fileData(const QStringList& paths) {
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls.append(QUrl::fromLocalFile(path));
        }
        mime->setUrls(urls);
        return mime;
    }
    QStringList shownItems(int number) const {
        QStringList texts;
        for (int row = 0; row < listBox(number)->count(); ++row) {
            texts.append(listBox(number)->item(row)->text());
        }
        return texts;
    }
    std::vector<std::string> items(int number) const { return window->list(number).items; }

private Q_SLOTS:
    void init() {
        window = std::make_unique<GeneratorWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    void windowAndGadgetsAreInPlace() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Lumbrek"));
        QCOMPARE(window->size(), QSize(1090, 670));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->pos(), QPoint(0, 0));
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));

        const struct {
            int id;
            QRect rect;
        } places[] = {
            {0, {10, 80, 210, 20}},     {6, {10, 230, 210, 20}},    {13, {230, 80, 210, 20}},
            {19, {230, 230, 210, 20}},  {20, {450, 0, 630, 390}},   {21, {10, 392, 150, 20}},
            {23, {330, 392, 150, 20}},  {24, {490, 400, 110, 30}},  {27, {610, 440, 110, 30}},
            {29, {730, 440, 110, 30}},  {30, {0, 640, 1090, 30}},   {31, {10, 410, 150, 160}},
            {32, {170, 410, 150, 160}}, {33, {330, 410, 150, 160}}, {34, {10, 0, 40, 20}},
            {36, {110, 0, 40, 20}},     {38, {70, 25, 40, 20}},     {42, {130, 50, 40, 20}},
            {43, {490, 470, 140, 20}},  {44, {490, 490, 160, 20}},  {45, {180, 0, 160, 20}},
            {47, {180, 40, 160, 20}},   {48, {350, 0, 80, 20}},     {50, {350, 40, 80, 20}},
        };
        for (const auto& place : places) {
            QCOMPARE(gadget<QWidget>(place.id)->geometry(), place.rect);
        }

        QCOMPARE(gadget<QLabel>(23)->text(), QStringLiteral("3.Mix items 1&2"));
        QCOMPARE(gadget<QLabel>(23)->textFormat(), Qt::PlainText);
        const QStringList captions{"1->2", "1->3", "2->1", "2->3", "3->1", "3->2"};
        for (int b = 0; b < 6; ++b) {
            QCOMPARE(gadget<QPushButton>(24 + b)->text(), captions[b]);
        }
        QCOMPARE(gadget<QCheckBox>(43)->text(), QStringLiteral("add EOL after New line"));
        QVERIFY(!gadget<QCheckBox>(43)->isChecked());
        QCOMPARE(gadget<QCheckBox>(44)->text(), QStringLiteral("Clear text before generation"));
        QCOMPARE(field(34)->toolTip(), QStringLiteral("Counter#1 begin"));
        QCOMPARE(field(39)->toolTip(), QStringLiteral("Counter#2 step"));
        QCOMPARE(field(41)->toolTip(), QStringLiteral("Counter#3 end"));
        QCOMPARE(field(42)->toolTip(), QStringLiteral("Counter#3 step"));
        QCOMPARE(field(49)->toolTip(),
                 QStringLiteral("For counter 2:type $ for hexadecimal, % for binary, Number for fill 0"));

        for (int slot = 0; slot < 7; ++slot) {
            auto* selector = gadget<QComboBox>(slot);
            QVERIFY(!selector->isEditable());
            QCOMPARE(selector->count(), 8);
            QCOMPARE(selector->currentText(), QStringLiteral("None"));
            QCOMPARE(selector->itemText(7), QStringLiteral("List 3"));
            QCOMPARE(selector->itemText(2), QStringLiteral("Counter 1"));
        }
        const QStringList formats3{"counter 3 decimal", "counter 3 hexadecimal", "counter 3 binary",
                                   "counter 3 fill with 00", "counter 3 roman"};
        auto* selector3 = gadget<QComboBox>(47);
        QCOMPARE(selector3->count(), 5);
        for (int f = 0; f < 5; ++f) {
            QCOMPARE(selector3->itemText(f), formats3[f]);
        }
        QCOMPARE(gadget<QComboBox>(45)->currentText(), QStringLiteral("counter 1 decimal"));

        auto* output = window->outputField();
        QCOMPARE(output->wrapMode(), QsciScintilla::WrapNone);
        QVERIFY(!output->isReadOnly());
        QVERIFY(output->isUtf8());
        QCOMPARE(output->SendScintilla(QsciScintillaBase::SCI_GETCODEPAGE), 65001L);
        QCOMPARE(output->SendScintilla(QsciScintillaBase::SCI_GETDOCUMENTOPTIONS),
                 static_cast<long>(QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE));
    }

    void tabOrderIsCreationOrder() {
        const QList<int> expected{31, 32, 33, 34, 35, 36, 45, 48, 46, 49, 47, 50, 37, 38,
                                  39, 40, 41, 42, 0,  1,  2,  3,  4,  5,  6,  13, 14, 15,
                                  16, 17, 18, 19, 20, 24, 25, 26, 27, 28, 29, 43, 44, 30};
        QList<int> order;
        QWidget* start = listBox(1);
        QWidget* w = start;
        do {
            bool numbered = false;
            const int id = w->objectName().toInt(&numbered);
            if (numbered && (w->focusPolicy() & Qt::TabFocus) && !order.contains(id)) {
                order.append(id);
            }
            w = w->nextInFocusChain();
        } while (w != start);
        QCOMPARE(order, expected);
    }

    void goAtStartUpSaysTooMuchNone() {
        QCOMPARE(goExpectingInfo(), QStringLiteral("Too much 'None'. No idea what to do"));
        QCOMPARE(window->outputText(), QByteArray());
    }

    void fullGenerationThroughTheGadgets() {
        // Worked example, then a second run glued to the first.
        auto text = textData(QStringLiteral("a\rb"));
        QVERIFY(drop(listBox(1)->viewport(), *text));
        setCounter(1, "1", "2", "1");
        chooseSlot(1, SlotKind::Counter1);
        chooseSlot(2, SlotKind::String);
        type(14, "-");
        chooseSlot(3, SlotKind::List1);
        QTest::mouseClick(gadget<QCheckBox>(43), Qt::LeftButton);
        QVERIFY(gadget<QCheckBox>(43)->isChecked());
        clickGo();
        QCOMPARE(window->outputText(), joinedLines({"1-a", "1-b", "2-a", "2-b"}));

        // Hexadecimal with "$", list 2 from files, existing text kept.
        gadget<QComboBox>(45)->setCurrentIndex(static_cast<int>(CounterFormat::Hexadecimal));
        type(48, "$");
        setCounter(1, "$FE", "255", "1");
        auto files = fileData({"/tmp/x/one.bin", "/tmp/two.txt"});
        QVERIFY(drop(listBox(2)->viewport(), *files));
        chooseSlot(3, SlotKind::List2);
        clickGo();
        QCOMPARE(window->outputText(), joinedLines({"1-a", "1-b", "2-a", "2-b", "$FE-one.bin", "$FE-two.txt",
                                                    "$FF-one.bin", "$FF-two.txt"}));

        // Clear before, roman, no line ends.
        QTest::mouseClick(gadget<QCheckBox>(44), Qt::LeftButton);
        QTest::mouseClick(gadget<QCheckBox>(43), Qt::LeftButton);
        gadget<QComboBox>(45)->setCurrentIndex(static_cast<int>(CounterFormat::Roman));
        setCounter(1, "4", "3", "-1");
        chooseSlot(3, SlotKind::None);
        chooseSlot(2, SlotKind::String);
        type(14, ",");
        clickGo();
        QCOMPARE(window->outputText(), QByteArray("IV,III,"));

        // Non-ASCII text in and out of the editor, and a zero character that must not
        // end the text handed to the editor.
        chooseSlot(1, SlotKind::String);
        field(13)->setText(QString::fromUtf8("\xD0\x96") + QChar(0) + u'z');  // keyClicks types ASCII only
        chooseSlot(2, SlotKind::None);
        clickGo();
        QCOMPARE(window->outputText(), QByteArray("\xD0\x96\0z", 4));
    }

    void failedChecksShowInfoAndKeepOutput() {
        setOutput("kept");
        QTest::mouseClick(gadget<QCheckBox>(44), Qt::LeftButton);  // clear before: still kept
        chooseSlot(1, SlotKind::List3);
        QCOMPARE(goExpectingInfo(), QStringLiteral("List #3 has no items"));
        chooseSlot(1, SlotKind::Counter2);
        setCounter(2, "5", "5", "1");
        QCOMPARE(goExpectingInfo(), QStringLiteral("wrong parameters for counter #2"));
        QCOMPARE(window->outputText(), QByteArray("kept"));
    }

    void hugeRequestIsRefusedWithoutChange() {
        setOutput("kept");
        for (int c = 1; c <= 3; ++c) {
            setCounter(c, "1", "100000", "1");
            chooseSlot(c, static_cast<SlotKind>(static_cast<int>(SlotKind::Counter1) + c - 1));
        }
        window->setOutputLimit(defaultOutputLimit);
        QCOMPARE(
            goExpectingInfo(),
            QStringLiteral("Too much text: 1,000,000,000,000,000 lines, 14,666,850,000,000,004 bytes, more "
                           "than the limit of 1,073,741,824 bytes.\nNothing was generated; the output is "
                           "unchanged."));
        QCOMPARE(window->outputText(), QByteArray("kept"));
    }

    void cancellingProgressKeepsOutput() {
        setOutput("kept");
        window->setProgressDelay(0);
        setCounter(1, "1", "300000", "1");
        chooseSlot(1, SlotKind::Counter1);
        ModalWatcher watcher([](QWidget* modal) {
            if (auto* progress = qobject_cast<QProgressDialog*>(modal)) {
                progress->cancel();
            }
        });
        clickGo();
        QCOMPARE(watcher.className, QStringLiteral("QProgressDialog"));
        QCOMPARE(window->outputText(), QByteArray("kept"));
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        // Without cancelling the same run completes.
        window->setProgressDelay(0);
        setCounter(1, "1", "40000", "1");
        clickGo();
        const QByteArray text = window->outputText();
        QVERIFY(text.startsWith("kept12345"));
        QVERIFY(text.endsWith("3999940000"));
    }

    void dropsAcceptedAndRefused() {
        auto text = textData(QStringLiteral("one\r\ntwo\r\n"));
        auto files = fileData({"/tmp/a.txt", "/tmp/folder/"});
        QVERIFY(drop(listBox(1)->viewport(), *text));
        QCOMPARE(items(1), (std::vector<std::string>{"one", "\ntwo", "\n"}));
        QCOMPARE(shownItems(1), QStringList({"one", QString::fromUtf8("\xE2\x86\xB5two"),
                                             QString::fromUtf8("\xE2\x86\xB5")}));
        QVERIFY(drop(listBox(2)->viewport(), *files));
        QCOMPARE(items(2), (std::vector<std::string>{"a.txt", "folder"}));
        QVERIFY(drop(listBox(3)->viewport(), *text));
        QCOMPARE(items(3), (std::vector<std::string>{"one\r\ntwo\r\n"}));

        // Wrong kinds, a move-only drag, and gadgets that take no drops at all.
        QVERIFY(!drop(listBox(1)->viewport(), *files));
        QVERIFY(!drop(listBox(3)->viewport(), *files));
        QVERIFY(!drop(listBox(2)->viewport(), *text));
        QVERIFY(!drop(listBox(1)->viewport(), *text, Qt::MoveAction));
        auto web = std::make_unique<QMimeData>();
        web->setUrls({QUrl(QStringLiteral("https://example.org/x.txt"))});
        QVERIFY(!drop(listBox(2)->viewport(), *web));
        QCOMPARE(items(1).size(), 3U);
        QCOMPARE(items(2).size(), 2U);
        QCOMPARE(items(3).size(), 1U);
        QVERIFY(!window->outputField()->viewport()->acceptDrops());
        QVERIFY(!field(13)->acceptDrops());
        QVERIFY(!window->acceptDrops());
    }

    void fileDropKeepsNameBytes() {
        // A name that is not UTF-8 and one holding a backslash, as a file manager sends them.
        const std::string name = std::string(kit_test::kNonUtf8Name) + ".txt";
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"),
                     kit_test::uriListOf({"/tmp/x/" + name, "/tmp/a\\b.txt"}));
        QVERIFY(drop(listBox(2)->viewport(), mime));
        QCOMPARE(items(2), (std::vector<std::string>{name, "a\\b.txt"}));
        QCOMPARE(shownItems(2), QStringList({QString::fromUtf8("\uFFFD\uFFFD\uFFFD.txt"), "a\\b.txt"}));

        // The bytes go into the generated lines unchanged.
        chooseSlot(1, SlotKind::List2);
        QTest::mouseClick(gadget<QCheckBox>(43), Qt::LeftButton);
        clickGo();
        QCOMPARE(window->outputText(), QByteArray::fromStdString(name + "\r\na\\b.txt\r\n"));
    }

    void dropsAreTakenAsCopies_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("offered");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("taken");
        const int copyOrMove = static_cast<int>(Qt::CopyAction | Qt::MoveAction);
        for (const int number : {1, 2, 3}) {
            const char* kind = number == 2 ? "files" : "text";
            // Shift makes a file manager propose a move, after which it deletes the source.
            QTest::addRow("list %d, %s, copy or move with Shift", number, kind)
                << number << copyOrMove << true << true;
            QTest::addRow("list %d, %s, move only", number, kind)
                << number << static_cast<int>(Qt::MoveAction) << false << false;
            QTest::addRow("list %d, %s, copy", number, kind)
                << number << static_cast<int>(Qt::CopyAction) << false << true;
        }
    }

    void dropsAreTakenAsCopies() {
        QFETCH(int, number);
        QFETCH(int, offered);
        QFETCH(bool, shift);
        QFETCH(bool, taken);
        QMimeData mime;
        if (number == 2) {
            mime.setData(QStringLiteral("text/uri-list"), kit_test::uriListOf({"/tmp/a.txt"}));
        } else {
            mime.setText(QStringLiteral("a"));
        }
        const auto actions = Qt::DropActions::fromInt(static_cast<unsigned>(offered));
        const kit_test::DropOutcome outcome =
            kit_test::sendDrop(listBox(number)->viewport(), QPoint(20, 20), mime, actions,
                               shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(outcome.dropped, taken);
        QCOMPARE(outcome.action, taken ? Qt::CopyAction : Qt::IgnoreAction);
        QCOMPARE(items(number).size(), taken ? 1U : 0U);
    }

    void tabLeavesTheOutputField() {
        // Real key presses from slot field 7: Tab passes through the output field to
        // the first copy button, and Shift+Tab walks back.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::mouseClick(field(19), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), field(19));
        const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        };
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window->outputField());
        press(Qt::Key_A);  // the field still takes typing
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), gadget<QWidget>(24));
        press(Qt::Key_Z);
        QCOMPARE(window->outputText(), QByteArray("a"));
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), window->outputField());
        press(Qt::Key_Backtab, Qt::ShiftModifier);  // what a real Shift+Tab delivers
        QCOMPARE(QApplication::focusWidget(), field(19));
        QCOMPARE(window->outputText(), QByteArray("a"));
    }

    void progressShowsTheWholeLineCount_data() {
        QTest::addColumn<int>("counters");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("busy");
        QTest::newRow("300,000 lines") << 1 << "300000"
                                       << "Generating lines... 16,384 of 300,000" << false;
        // Three counters over the whole 32-bit range with empty values: 2^96 empty lines.
        QTest::newRow("2^96 lines") << 3 << "2147483647"
                                    << "Generating lines... 16,384 of 79,228,162,514,264,337,593,543,950,336"
                                    << true;
    }

    void progressShowsTheWholeLineCount() {
        QFETCH(int, counters);
        QFETCH(QString, end);
        QFETCH(QString, label);
        QFETCH(bool, busy);
        window->setProgressDelay(0);
        for (int c = 1; c <= counters; ++c) {
            setCounter(c, counters == 1 ? "1" : "-2147483648", end, "1");
            const CounterFormat format =
                counters == 1 ? CounterFormat::Decimal : CounterFormat::FillWithZeros;
            gadget<QComboBox>(gadget::firstFormatSelector + c - 1)->setCurrentIndex(static_cast<int>(format));
            type(gadget::firstOptionField + c - 1, "0");
            chooseSlot(c, static_cast<SlotKind>(static_cast<int>(SlotKind::Counter1) + c - 1));
        }
        QString shownLabel;
        int minimum = -1;
        int maximum = -1;
        int value = -1;
        ModalWatcher watcher([&](QWidget* modal) {
            auto* progress = qobject_cast<QProgressDialog*>(modal);
            shownLabel = progress->labelText();
            minimum = progress->minimum();
            maximum = progress->maximum();
            value = progress->value();
            progress->cancel();
        });
        clickGo();
        QCOMPARE(watcher.className, QStringLiteral("QProgressDialog"));
        QCOMPARE(shownLabel, label);
        if (busy) {
            // A bar with no range runs as a busy indicator.
            QCOMPARE(minimum, 0);
            QCOMPARE(maximum, 0);
        } else {
            QCOMPARE(maximum, 1000);
            QCOMPARE(value, 54);  // 16,384 of 300,000
        }
    }

    void closeDuringRunIsHonouredAfterIt_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("run completes") << false;
        QTest::newRow("run cancelled") << true;
    }

    void closeDuringRunIsHonouredAfterIt() {
        QFETCH(bool, cancel);
        window->setProgressDelay(0);
        setCounter(1, "1", "300000", "1");
        chooseSlot(1, SlotKind::Counter1);
        bool blocked = true;
        bool openDuringRun = false;
        ModalWatcher watcher([&](QWidget* modal) {
            // The window system drops a close request for a window that a modal
            // window blocks; otherwise it delivers it to the window.
            blocked = QGuiApplication::modalWindow() != nullptr;
            QCloseEvent request;
            QApplication::sendEvent(window->windowHandle(), &request);
            openDuringRun = window->isVisible();
            if (cancel) {
                qobject_cast<QProgressDialog*>(modal)->cancel();
            }
        });
        clickGo();
        QCOMPARE(watcher.className, QStringLiteral("QProgressDialog"));
        QVERIFY(!blocked);
        QVERIFY(openDuringRun);
        QVERIFY(!window->isVisible());
    }

    void inputWaitsWhileARunReadsTheLists() {
        // The progress dialog is not modal: a drop, typing or "GO!" on the window
        // during the run must still not reach it.
        window->setProgressDelay(0);
        setCounter(1, "1", "300000", "1");
        chooseSlot(1, SlotKind::Counter1);
        kit_test::DropOutcome dropped;
        ModalWatcher watcher([&](QWidget*) {
            QMimeData text;
            text.setText(QStringLiteral("x"));
            dropped = kit_test::sendDrop(listBox(1)->viewport(), QPoint(20, 20), text, Qt::CopyAction);
            QTest::keyClicks(field(13), QStringLiteral("typed"));
            clickGo();
        });
        clickGo();
        QCOMPARE(watcher.className, QStringLiteral("QProgressDialog"));
        QVERIFY(!dropped.entered);
        QVERIFY(items(1).empty());
        QCOMPARE(field(13)->text(), QString());
        QCOMPARE(window->outputText().size(), 1688895);  // the digits of 1 to 300,000, once
    }

    void dragOutOffersSelectedItemOfListOneAndTwo() {
        auto text = textData(QStringLiteral("x\r\ry"));
        QVERIFY(drop(listBox(1)->viewport(), *text));
        QVERIFY(drop(listBox(3)->viewport(), *text));
        QCOMPARE(window->dragText(31), QString());  // nothing selected
        listBox(1)->setCurrentRow(2);
        QCOMPARE(window->dragText(31), QStringLiteral("y"));
        listBox(1)->setCurrentRow(1);
        QCOMPARE(window->dragText(31), QString());  // the empty item offers nothing
        listBox(3)->setCurrentRow(0);
        QCOMPARE(window->dragText(33), QString());  // list 3 is no drag source

        // The offered text dropped back on list 1 and on list 3.
        listBox(1)->setCurrentRow(0);
        auto dragged = textData(window->dragText(31));
        QVERIFY(drop(listBox(1)->viewport(), *dragged));
        QVERIFY(drop(listBox(3)->viewport(), *dragged));
        QCOMPARE(items(1).back(), std::string("x"));
        QCOMPARE(items(3).back(), std::string("x"));
    }

    void popupMenusActOnTheSelectedItem() {
        auto text = textData(QStringLiteral("b\rB\ra\r10\r9"));
        QVERIFY(drop(listBox(1)->viewport(), *text));
        QMenu* menu = window->popupMenu(1);
        const QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions[0]->text(), QStringLiteral("Clear"));
        QCOMPARE(actions[0]->data().toInt(), 0);
        QCOMPARE(actions[1]->text(), QStringLiteral("Delete Item"));
        QCOMPARE(actions[1]->data().toInt(), 3);
        QVERIFY(actions[2]->isSeparator());
        QCOMPARE(actions[3]->text(), QStringLiteral("sort"));
        QCOMPARE(actions[3]->data().toInt(), 6);
        QCOMPARE(window->popupMenu(3)->actions()[1]->data().toInt(), 5);

        // Select row 0, right-click over row 3: the selection stays, the menu opens.
        QListWidget* box = listBox(1);
        box->setCurrentRow(0);
        const QPoint overRow3 = box->visualItemRect(box->item(3)).center();
        QTest::mousePress(box->viewport(), Qt::RightButton, {}, overRow3);
        QTest::mouseRelease(box->viewport(), Qt::RightButton, {}, overRow3);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(box->currentRow(), 0);
        actions[1]->trigger();
        menu->hide();
        QCOMPARE(items(1), (std::vector<std::string>{"B", "a", "10", "9"}));
        QCOMPARE(shownItems(1), QStringList({"B", "a", "10", "9"}));

        // Nothing selected: Delete Item does nothing.
        box->clearSelection();
        actions[1]->trigger();
        QCOMPARE(items(1).size(), 4U);

        QVERIFY(drop(listBox(1)->viewport(), *textData(QStringLiteral("b"))));
        actions[3]->trigger();
        QCOMPARE(shownItems(1), QStringList({"10", "9", "B", "a", "b"}));
        QCOMPARE(items(1), (std::vector<std::string>{"10", "9", "B", "a", "b"}));

        actions[0]->trigger();
        QCOMPARE(box->count(), 0);
        QVERIFY(items(1).empty());
    }

    void copyButtonsAppendBetweenLists() {
        QVERIFY(drop(listBox(1)->viewport(), *textData(QStringLiteral("a\rb"))));
        QVERIFY(drop(listBox(2)->viewport(), *fileData({"/f/c.bin"})));
        QVERIFY(drop(listBox(3)->viewport(), *textData(QStringLiteral("d"))));
        const auto click = [this](int id) {
            QTest::mouseClick(gadget<QPushButton>(id), Qt::LeftButton);
        };
        click(24);  // 1->2
        click(24);
        QCOMPARE(items(2), (std::vector<std::string>{"c.bin", "a", "b", "a", "b"}));
        QCOMPARE(items(1), (std::vector<std::string>{"a", "b"}));
        click(28);  // 3->1
        QCOMPARE(items(1), (std::vector<std::string>{"a", "b", "d"}));
        click(25);  // 1->3
        QCOMPARE(items(3), (std::vector<std::string>{"d", "a", "b", "d"}));
        click(26);  // 2->1
        QCOMPARE(items(1).size(), 8U);
        click(27);  // 2->3
        QCOMPARE(items(3).size(), 9U);
        click(29);  // 3->2
        QCOMPARE(items(2).size(), 14U);
        for (int number = 1; number <= 3; ++number) {
            QCOMPARE(listBox(number)->count(), static_cast<int>(items(number).size()));
        }
        QCOMPARE(shownItems(2).mid(5), shownItems(3));
    }
};

QTEST_MAIN(GeneratorWindowTest)
#include "generator_window_test.moc"

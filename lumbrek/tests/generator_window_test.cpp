// The generator window driven through its gadgets, and the texts of its message boxes.
#include "generator_window.h"

#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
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
#include "messages.h"
#include "modal_dialogs.h"
#include "output_text.h"
#include "window_checks.h"

using namespace lumbrek;

namespace {

// Answers the progress dialog of a generation, which is not modal (so the shared
// modal-dialog driver never sees it): polls until one shows, records that it did,
// and hands it to `answer` once.
struct ProgressWatcher {
    // Set once a visible progress dialog has been found; tests read it after "GO!" returns to tell
    // whether the run showed progress at all.
    bool shown = false;
    // Its interval of 0 makes it fire on each pass of the event loop, so it can fire in the middle
    // of a run while the progress dialog keeps events flowing.
    QTimer timer;

    // Build it before the click that starts the run. The lambda keeps `this`, which stays valid
    // because a struct holding a QTimer can be neither copied nor moved.
    explicit ProgressWatcher(std::function<void(QProgressDialog&)> answer) {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this, answer = std::move(answer)] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QProgressDialog*>(w);
                if (dialog != nullptr && dialog->isVisible()) {
                    // The timer stops before `answer` is called, so `answer` runs only once even
                    // when it lets further events run, as cancel() does.
                    timer.stop();
                    shown = true;
                    answer(*dialog);
                    return;
                }
            }
        });
        timer.start();
    }
};

// Every line ends with CR LF, the last one included: {"1-a", "1-b"} gives "1-a\r\n1-b\r\n". This
// is the form the output takes when "add EOL after New line" is on.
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
    // init() replaces it before each test and cleanup() destroys it after, so no list, field or
    // text carries over from one test to the next.
    std::unique_ptr<GeneratorWindow> window;

    // A fresh window in place of the one init() opened, for a run whose progress
    // dialog shows at once.
    void reopenWithProgressAtOnce() {
        // The assignment destroys the window init() opened, so every gadget found afterwards
        // belongs to this window.
        window = std::make_unique<GeneratorWindow>(GenerationLimits{kDefaultOutputLimit, 0});
        window->show();
        // Waits until the window is exposed, so later clicks, key presses and drops reach widgets
        // that have a real size on screen.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    template <typename T>
    T* gadget(int id) const {
        // Each gadget's object name is its number written as decimal text. qFatal ends the whole
        // test run, not just the current test.
        auto* w = window->findChild<T*>(QString::number(id));
        if (w == nullptr) {
            qFatal("gadget %d missing", id);
        }
        return w;
    }
    // Lists 1 to 3 are gadgets 31 to 33; "GO!" is gadget 30, just below them.
    QListWidget* listBox(int number) const { return gadget<QListWidget>(30 + number); }
    QLineEdit* field(int id) const { return gadget<QLineEdit>(id); }
    // The field is cleared first, so the text replaces what was there instead of being added to
    // it. The window sees the text as typed key presses.
    void type(int id, const QString& text) const {
        field(id)->clear();
        QTest::keyClicks(field(id), text);
    }
    // Slots 1 to 7 have the selectors 0 to 6.
    void chooseSlot(int slot, SlotKind kind) const {
        // The index is the SlotKind value, so the enum's order must match the selectors' item
        // order: index 2 is "Counter 1" and index 7 is "List 3", as windowAndGadgetsAreInPlace
        // checks.
        gadget<QComboBox>(slot - 1)->setCurrentIndex(static_cast<int>(kind));
    }
    // Counter 1 has the fields 34 to 36, counter 2 37 to 39, counter 3 40 to 42.
    void setCounter(int counter, const QString& begin, const QString& end, const QString& step) const {
        // For counter 2, first is 34 + 3 = 37, so begin, end and step go to fields 37, 38 and 39.
        const int first = 34 + 3 * (counter - 1);
        type(first, begin);
        type(first + 1, end);
        type(first + 2, step);
    }
    // The tests read the output as soon as this returns, so the run and any box it opens are over
    // by the time the click is done.
    void clickGo() const { QTest::mouseClick(gadget<QPushButton>(30), Qt::LeftButton); }
    // Presses "GO!", which must show the box "info" with this text and nothing else.
    void goExpectingInfo(const QString& text) const {
        // It is created before the click, so it is already waiting when the box opens. done()
        // holds only if exactly the expected box came, and report() describes what went wrong.
        kit_test::ModalDialogs dialogs;
        dialogs.expectMessage(QStringLiteral("info"), text);
        clickGo();
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }
    void setOutput(const char* text) const {
        // SCI_SETTEXT takes a C string, so text set this way ends at its first zero byte. The text
        // is set directly, without going through typing.
        window->outputField()->SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, text);
    }

    // A drop from another program; whether the target took it, as a copy.
    static bool drop(QWidget* target, const QMimeData& mime, Qt::DropActions actions = Qt::CopyAction) {
        // The point (20, 20) lies inside the target. A drop that is taken with any action other
        // than copy counts as refused here.
        const kit_test::DropOutcome outcome = kit_test::sendDrop(target, QPoint(20, 20), mime, actions);
        return outcome.entered && outcome.dropped && outcome.action == Qt::CopyAction;
    }
    static std::unique_ptr<QMimeData> textData(const QString& text) {
        // The data carries only text, with no URLs, so the file list refuses it.
        auto mime = std::make_unique<QMimeData>();
        mime->setText(text);
        return mime;
    }
    static std::unique_ptr<QMimeData> fileData(const QStringList& paths) {
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths) {
            // Each path becomes a local file URL, the form a file manager sends.
            urls.append(QUrl::fromLocalFile(path));
        }
        mime->setUrls(urls);
        return mime;
    }
    // Presses the left button on `row` of list `number` (-1: below the items) and
    // moves the mouse past the drag distance with the button held; the text of the
    // drag that starts, or a null string when none does.
    QString dragFrom(int number, int row) const {
        QListWidget* box = listBox(number);
        // Deleting the drag objects left by earlier calls first means the findChild at the end can
        // only find a drag started by this call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // drags that ended
        // With row -1 the press lands 5 pixels above the bottom of the viewport. That is below the
        // items only while the list is short.
        const QPoint start = row < 0 ? QPoint(20, box->viewport()->height() - 5)
                                     : box->visualItemRect(box->item(row)).center();
        QTest::mousePress(box->viewport(), Qt::LeftButton, {}, start);
        // The end point is two pixels past startDragDistance, so the move is clearly beyond the
        // drag threshold and not on it.
        const QPoint end = start + QPoint(QApplication::startDragDistance() + 2, 0);
        // The event is built by hand so that it reports the left button as still held. A list
        // starts a drag only on a move made with the button down.
        QMouseEvent move(QEvent::MouseMove, end, box->viewport()->mapToGlobal(end), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box->viewport(), &move);
        QTest::mouseRelease(box->viewport(), Qt::LeftButton, {}, end);
        // The drag is searched for as a child of the list; finding none means no drag started.
        const QDrag* drag = box->findChild<QDrag*>();
        return drag != nullptr ? drag->mimeData()->text() : QString();
    }
    QStringList shownItems(int number) const {
        QStringList texts;
        // These are the texts as the list widget displays them, which can differ from the stored
        // bytes that items() returns.
        for (int row = 0; row < listBox(number)->count(); ++row) {
            texts.append(listBox(number)->item(row)->text());
        }
        return texts;
    }
    // These are the window's stored items as bytes. A line end, or a name that is not UTF-8, is
    // kept here as it came, even where the list displays something else.
    std::vector<std::string> items(int number) const { return window->list(number).items; }

    // What the user can see of the output field and do with it, to compare before and
    // after a run.
    struct FieldState {
        // The whole text as bytes, compared exactly.
        QByteArray text;
        // The selection's ends and the scroll position. A cancelled run must leave all four as
        // they were.
        long anchor, caret, firstVisibleLine, xOffset;
        // Whether the editor still has an undo history. A finished run leaves none.
        bool canUndo;
        // The encoding and the line-end mode, which must stay UTF-8 and CR LF after any run.
        long codePage, eolMode;
        // The defaulted equality compares every member, so a single difference makes two states
        // unequal.
        bool operator==(const FieldState&) const = default;
    };
    FieldState fieldState() const {
        QsciScintilla* output = window->outputField();
        // Sends a message that takes no arguments and returns the editor's answer as a long.
        auto get = [output](unsigned int message) {
            return output->SendScintilla(message);
        };
        return {outputText(*window),
                get(QsciScintillaBase::SCI_GETANCHOR),
                get(QsciScintillaBase::SCI_GETCURRENTPOS),
                get(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE),
                get(QsciScintillaBase::SCI_GETXOFFSET),
                get(QsciScintillaBase::SCI_CANUNDO) != 0,
                get(QsciScintillaBase::SCI_GETCODEPAGE),
                get(QsciScintillaBase::SCI_GETEOLMODE)};
    }
    // An old text of `lines` numbered lines, typed over in one place (an undo step, and
    // the editor's gap in the middle), scrolled down, part of it selected.
    void fillOldText(int lines) const {
        QByteArray old;
        for (int n = 1; n <= lines; ++n) {
            old += "old line " + QByteArray::number(n) + "\r\n";
        }
        setOutput(old.constData());
        QsciScintilla* output = window->outputField();
        // Inserting "X" halfway through makes one undo step, so canUndo becomes true, and it moves
        // the editor's gap away from the end of the text.
        output->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(old.size() / 2),
                              "X");
        // SCI_SETSEL takes the anchor, then the caret. Here the anchor is at 30 and the caret at
        // 12, a selection made backwards, so the two positions differ and are both checked.
        output->SendScintilla(QsciScintillaBase::SCI_SETSEL, 30UL, 12L);
        output->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 40UL);
    }

private Q_SLOTS:
    void init() {
        // Each test gets a new window with the default limits.
        window = std::make_unique<GeneratorWindow>(GenerationLimits{});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Qt Test calls cleanup after each test, whether it passed or failed.
    void cleanup() { window.reset(); }

    void windowAndGadgetsAreInPlace() {
        // The shared check returns the problems it finds with the title "Lumbrek" and the fixed
        // size 1090 × 670; an empty list means there are none.
        QCOMPARE(kit_test::fixedWindowProblems(*window, QStringLiteral("Lumbrek"), QSize(1090, 670)),
                 QStringList());
        QCOMPARE(window->pos(), QPoint(0, 0));
        // The frame offers neither maximise nor minimise.
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));

        QCOMPARE(gadget<QLabel>(23)->text(), QStringLiteral("3.Mix items 1&2"));
        // The format is set to plain text, so the caption is never read as rich text.
        QCOMPARE(gadget<QLabel>(23)->textFormat(), Qt::PlainText);
        const QStringList captions{"1->2", "1->3", "2->1", "2->3", "3->1", "3->2"};
        // The copy buttons are 24 to 29 in this order; copyButtonsAppendBetweenLists relies on 24
        // being "1->2" and 29 being "3->2".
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

        // All seven slot selectors have the same eight items, start at "None" and are not
        // editable, so only the listed kinds can be chosen.
        for (int slot = 0; slot < 7; ++slot) {
            auto* selector = gadget<QComboBox>(slot);
            QVERIFY(!selector->isEditable());
            QCOMPARE(selector->count(), 8);
            QCOMPARE(selector->currentText(), QStringLiteral("None"));
            QCOMPARE(selector->itemText(7), QStringLiteral("List 3"));
            QCOMPARE(selector->itemText(2), QStringLiteral("Counter 1"));
        }
        // Counter 3's format selector is checked item by item; counter 1's (45) is checked only
        // for its starting choice.
        const QStringList formats3{"counter 3 decimal", "counter 3 hexadecimal", "counter 3 binary",
                                   "counter 3 fill with 00", "counter 3 roman"};
        auto* selector3 = gadget<QComboBox>(47);
        QCOMPARE(selector3->count(), 5);
        for (int f = 0; f < 5; ++f) {
            QCOMPARE(selector3->itemText(f), formats3[f]);
        }
        QCOMPARE(gadget<QComboBox>(45)->currentText(), QStringLiteral("counter 1 decimal"));

        auto* output = window->outputField();
        // The output field does not wrap, can be edited, and uses UTF-8 (code page 65001) with no
        // style storage for the document.
        QCOMPARE(output->wrapMode(), QsciScintilla::WrapNone);
        QVERIFY(!output->isReadOnly());
        QVERIFY(output->isUtf8());
        QCOMPARE(output->SendScintilla(QsciScintillaBase::SCI_GETCODEPAGE), 65001L);
        QCOMPARE(output->SendScintilla(QsciScintillaBase::SCI_GETDOCUMENTOPTIONS),
                 static_cast<long>(QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE));
    }

    void everyGadgetIsWhereItsRowOfTheTableSays() {
        // Maps each GadgetKind to the name of the Qt class the shared check compares against. The
        // return after the switch covers a value outside the enum.
        const auto classOf = [](GadgetKind kind) {
            switch (kind) {
                case GadgetKind::List:
                    return "QListWidget";
                case GadgetKind::Label:
                    return "QLabel";
                case GadgetKind::Field:
                    return "QLineEdit";
                case GadgetKind::Selector:
                    return "QComboBox";
                case GadgetKind::Output:
                    return "QsciScintilla";
                case GadgetKind::Button:
                    return "QPushButton";
                case GadgetKind::CheckBox:
                    return "QCheckBox";
            }
            return "";
        };
        QList<QWidget*> made;
        // made receives the created widgets in table order: row by row, and within a row by run
        // index. The loop below walks it with `next` in that same order.
        QCOMPARE(kit_test::gadgetProblems(*window, kGadgets, classOf, &made), QStringList());
        // Beside the shared checks: each number once, every gadget on the window itself and inside
        // it, and a row's tool tip on each gadget of the row.
        std::set<int> ids;
        qsizetype next = 0;
        for (const auto& row : kGadgets) {
            for (int index = 0; index < row.run.count; ++index) {
                const QWidget* w = made[next++];
                // gadgetIdOf gives the number of the index-th gadget in the row's run.
                const int id = static_cast<int>(kit::gadgetIdOf(row, index));
                QCOMPARE(w->objectName(), QString::number(id));
                // set::insert reports false in .second for a number already seen, and the failure
                // names the gadget.
                QVERIFY2(ids.insert(id).second, qPrintable(w->objectName()));
                QVERIFY2(w->parentWidget() == window.get(), qPrintable(w->objectName()));
                // The whole rectangle of each gadget must lie inside the 1090 × 670 window.
                QVERIFY2(QRect(0, 0, 1090, 670).contains(w->geometry()), qPrintable(w->objectName()));
                QCOMPARE(w->toolTip(), QString::fromUtf8(row.toolTip));
            }
        }
        // Numbers 0 to 50, each once, but for the unused 7 to 12.
        QCOMPARE(ids.size(), 45U);
        QCOMPARE(*ids.rbegin(), 50);
        for (int unused = 7; unused <= 12; ++unused) {
            QVERIFY(!ids.contains(unused));
            // Besides being absent from the table, these numbers name no widget in the window.
            QVERIFY(window->findChild<QWidget*>(QString::number(unused)) == nullptr);
        }
        // The runs' last gadgets, the output field and "GO!" where the design puts them.
        QCOMPARE(gadget<QWidget>(6)->geometry(), QRect(10, 230, 210, 20));
        QCOMPARE(gadget<QWidget>(19)->geometry(), QRect(230, 230, 210, 20));
        QCOMPARE(gadget<QWidget>(20)->geometry(), QRect(450, 0, 630, 390));
        QCOMPARE(gadget<QWidget>(30)->geometry(), QRect(0, 640, 1090, 30));
    }

    void tabOrderIsCreationOrder() {
        // The lists come first, then counter 1. Each format selector (45 to 47) is followed by its
        // option field (48 to 50), then come counters 2 and 3, the slot selectors, the slot
        // fields, the output, the copy buttons, the check boxes, and "GO!" last.
        const QList<int> expected{31, 32, 33, 34, 35, 36, 45, 48, 46, 49, 47, 50, 37, 38,
                                  39, 40, 41, 42, 0,  1,  2,  3,  4,  5,  6,  13, 14, 15,
                                  16, 17, 18, 19, 20, 24, 25, 26, 27, 28, 29, 43, 44, 30};
        QList<int> order;
        QWidget* start = listBox(1);
        QWidget* w = start;
        // The loop walks the focus chain once round, starting from list 1. It skips widgets whose
        // names are not numbers or that take no Tab focus, such as labels, and adds an id only the
        // first time it is seen.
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

    // Every outcome of the engine and the box it gets, from the result alone.
    void messageForEachOutcome_data() {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("lineCount");
        QTest::addColumn<quint64>("textSize");
        QTest::addColumn<quint64>("limit");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* name, GenerationOutcome outcome, const char* lineCount = "",
                            quint64 textSize = 0, quint64 limit = 0) -> QTestData& {
            // Returns the new row so each call can append the title and text after the first four
            // columns. The empty line count and zero sizes suit outcomes whose message uses
            // neither.
            return QTest::newRow(name)
                   << static_cast<int>(outcome) << QString::fromLatin1(lineCount) << textSize << limit;
        };
        // The ending shared by every refused run; the "10^15 lines" row spells it out in full.
        const QString refused = QStringLiteral(".\nNothing was generated; the output is unchanged.");
        // A finished run and a cancelled run both get no box, so their expected title and text are
        // empty.
        row("new text", GenerationOutcome::Text, "4", 16, 100) << QString() << QString();
        // 1,688,895 is the count of digits in 1 to 300,000: 9 + 180 + 2,700 + 36,000 + 450,000 +
        // 200,001 × 6.
        row("cancelled", GenerationOutcome::Cancelled, "300,000", 1688895, 100) << QString() << QString();
        row("counter 1", GenerationOutcome::WrongCounter1) << "info"
                                                           << "wrong parameters for counter #1";
        row("counter 2", GenerationOutcome::WrongCounter2) << "info"
                                                           << "wrong parameters for counter #2";
        row("counter 3", GenerationOutcome::WrongCounter3) << "info"
                                                           << "wrong parameters for counter #3";
        row("list 1", GenerationOutcome::EmptyList1) << "info"
                                                     << "List #1 has no items";
        row("list 2", GenerationOutcome::EmptyList2) << "info"
                                                     << "List #2 has no items";
        row("list 3", GenerationOutcome::EmptyList3) << "info"
                                                     << "List #3 has no items";
        row("all None", GenerationOutcome::AllNone) << "info"
                                                    << "Too much 'None'. No idea what to do";
        // hugeRequestIsRefusedWithoutChange has the same 10^15 lines without line ends. This size
        // is 2 × 10^15 bytes larger, two bytes per line.
        row("10^15 lines", GenerationOutcome::TooLarge, "1,000,000,000,000,000", 16'666'850'000'000'004ULL,
            1'073'741'824)
            << "info"
            << "Too much text: 1,000,000,000,000,000 lines, 16,666,850,000,000,004 bytes, more than the "
               "limit "
               "of 1,073,741,824 bytes.\nNothing was generated; the output is unchanged.";
        // The digits of 1 to 100,000,000 come to 788,888,898 bytes; a CR LF on each of the 10^8
        // lines adds 200,000,000, giving 988,888,898. A size one byte past the limit still gets
        // the full message.
        row("decimal one byte over", GenerationOutcome::TooLarge, "100,000,000", 988'888'898, 988'888'897)
            << "info"
            << "Too much text: 100,000,000 lines, 988,888,898 bytes, more than the limit of 988,888,897 "
               "bytes" +
                   refused;
        row("roman one byte over", GenerationOutcome::TooLarge, "1,400,000", 987'701'400, 987'701'399)
            << "info"
            << "Too much text: 1,400,000 lines, 987,701,400 bytes, more than the limit of 987,701,399 bytes" +
                   refused;
        // A saturated size stands for any size from 2^64 - 1 up.
        row("size past 64 bits", GenerationOutcome::TooLarge, "79,228,162,514,264,337,593,543,950,336",
            18'446'744'073'709'551'615ULL, 1'073'741'824)
            << "info"
            << "Too much text: 79,228,162,514,264,337,593,543,950,336 lines, more than "
               "18,446,744,073,709,551,614 bytes, more than the limit of 1,073,741,824 bytes" +
                   refused;
        // The limit is set, but this message names only the lines and the bytes.
        row("no memory", GenerationOutcome::NotEnoughMemory, "40,000,000", 368'888'896, 1'073'741'824)
            << "info"
            << "Not enough memory for 40,000,000 lines, 368,888,896 bytes" + refused;
    }

    void messageForEachOutcome() {
        QFETCH(int, outcome);
        QFETCH(QString, lineCount);
        QFETCH(quint64, textSize);
        QFETCH(quint64, limit);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // The result is built from the row alone, without a window, so the message text is tested
        // apart from any generation.
        GenerationResult result;
        result.outcome = static_cast<GenerationOutcome>(outcome);
        result.lineCountText = lineCount.toStdString();
        result.textSize = textSize;
        result.limit = limit;
        const Message message = messageFor(result);
        QCOMPARE(QString::fromStdString(message.title), title);
        QCOMPARE(QString::fromStdString(message.text), text);
    }

    void goAtStartUpSaysTooMuchNone() {
        // All seven slots start at "None", so a first "GO!" gets this box, and the output stays
        // empty.
        goExpectingInfo(QStringLiteral("Too much 'None'. No idea what to do"));
        QCOMPARE(outputText(*window), QByteArray());
    }

    void fullGenerationThroughTheGadgets() {
        // Worked example, then a second run glued to the first.
        auto text = textData(QStringLiteral("a\rb"));
        // List 1 splits dropped text at CR, so "a\rb" gives the items "a" and "b".
        QVERIFY(drop(listBox(1)->viewport(), *text));
        setCounter(1, "1", "2", "1");
        // Slot 1 varies slowest, as the expected order 1-a, 1-b, 2-a, 2-b shows.
        chooseSlot(1, SlotKind::Counter1);
        chooseSlot(2, SlotKind::String);
        // Field 14 is slot 2's string; the slot fields 13 to 19 belong to slots 1 to 7.
        type(14, "-");
        chooseSlot(3, SlotKind::List1);
        QTest::mouseClick(gadget<QCheckBox>(43), Qt::LeftButton);
        QVERIFY(gadget<QCheckBox>(43)->isChecked());
        clickGo();
        // Every line ends with CR LF because check box 43 is on.
        QCOMPARE(outputText(*window), joinedLines({"1-a", "1-b", "2-a", "2-b"}));

        // Hexadecimal with "$", list 2 from files, existing text kept.
        gadget<QComboBox>(45)->setCurrentIndex(static_cast<int>(CounterFormat::Hexadecimal));
        // Field 48 is counter 1's option field. "$" there gives hexadecimal values written with a
        // "$" in front.
        type(48, "$");
        // The begin "$FE" and the end 255 (FF) give two values: $FE and $FF.
        setCounter(1, "$FE", "255", "1");
        auto files = fileData({"/tmp/x/one.bin", "/tmp/two.txt"});
        QVERIFY(drop(listBox(2)->viewport(), *files));
        chooseSlot(3, SlotKind::List2);
        // "Clear text before generation" is off, so the new lines follow the first run's lines.
        clickGo();
        QCOMPARE(outputText(*window), joinedLines({"1-a", "1-b", "2-a", "2-b", "$FE-one.bin", "$FE-two.txt",
                                                   "$FF-one.bin", "$FF-two.txt"}));

        // Clear before, roman, no line ends.
        QTest::mouseClick(gadget<QCheckBox>(44), Qt::LeftButton);
        // This second click turns the line ends back off.
        QTest::mouseClick(gadget<QCheckBox>(43), Qt::LeftButton);
        gadget<QComboBox>(45)->setCurrentIndex(static_cast<int>(CounterFormat::Roman));
        // A step of -1 counts down from 4 to 3, giving IV and III.
        setCounter(1, "4", "3", "-1");
        // With slot 3 empty and slot 2 still ",", each value is followed by ",", and no line end
        // comes after it: "IV,III,".
        chooseSlot(3, SlotKind::None);
        chooseSlot(2, SlotKind::String);
        type(14, ",");
        clickGo();
        QCOMPARE(outputText(*window), QByteArray("IV,III,"));

        // Non-ASCII text in and out of the editor, and a zero character that must not
        // end the text handed to the editor.
        chooseSlot(1, SlotKind::String);
        // The text is set directly as a QString, holding a zero between the first character and
        // "z".
        field(13)->setText(QString::fromUtf8("\xD0\x96") + QChar(0) + u'z');  // keyClicks types ASCII only
        chooseSlot(2, SlotKind::None);
        // "Clear text before generation" is still on and only slot 1 is used, so the output is
        // exactly slot 1's string.
        clickGo();
        // The length 4 keeps the zero byte in the expected value; built as a plain C string, it
        // would stop before the zero.
        QCOMPARE(outputText(*window), QByteArray("\xD0\x96\0z", 4));
    }

    void failedChecksShowInfoAndKeepOutput() {
        // The checks come before anything is cleared, so a refused run leaves "kept" even with
        // clear-before on.
        setOutput("kept");
        QTest::mouseClick(gadget<QCheckBox>(44), Qt::LeftButton);  // clear before: still kept
        chooseSlot(1, SlotKind::List3);
        // List 3 is empty in a new window.
        goExpectingInfo(QStringLiteral("List #3 has no items"));
        chooseSlot(1, SlotKind::Counter2);
        // A begin equal to the end, with step 1, is refused for counter 2.
        setCounter(2, "5", "5", "1");
        goExpectingInfo(QStringLiteral("wrong parameters for counter #2"));
        QCOMPARE(outputText(*window), QByteArray("kept"));
    }

    void hugeRequestIsRefusedWithoutChange() {
        setOutput("kept");
        for (int c = 1; c <= 3; ++c) {
            // Three counters from 1 to 100,000 in slots 1 to 3 make 100,000^3 = 10^15 lines.
            setCounter(c, "1", "100000", "1");
            // Counter1 + c - 1 relies on Counter1, Counter2 and Counter3 being consecutive in
            // SlotKind.
            chooseSlot(c, static_cast<SlotKind>(static_cast<int>(SlotKind::Counter1) + c - 1));
        }
        // With line ends off, the digits of one counter over 1 to 100,000 come to 488,895 bytes,
        // and each value appears in 10^10 lines. The digits alone thus make 3 × 488,895 × 10^10 =
        // 14,666,850,000,000,000 bytes.
        goExpectingInfo(
            QStringLiteral("Too much text: 1,000,000,000,000,000 lines, 14,666,850,000,000,004 bytes, more "
                           "than the limit of 1,073,741,824 bytes.\nNothing was generated; the output is "
                           "unchanged."));
        QCOMPARE(outputText(*window), QByteArray("kept"));
    }

    void cancellingProgressKeepsOutput() {
        // Progress has to show at once for the watcher to see this run.
        reopenWithProgressAtOnce();
        setOutput("kept");
        setCounter(1, "1", "300000", "1");
        chooseSlot(1, SlotKind::Counter1);
        kit_test::ModalDialogs dialogs;  // no box follows a cancelled run
        // It cancels the first progress dialog it sees and then stops polling, so the second run
        // below goes to its end.
        ProgressWatcher watcher([](QProgressDialog& progress) { progress.cancel(); });
        clickGo();
        QVERIFY(watcher.shown);
        QCOMPARE(outputText(*window), QByteArray("kept"));
        // After the cancel, no modal window is left open.
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        // Without cancelling the same run completes.
        setCounter(1, "1", "40000", "1");
        // 1 to 40,000 without line ends is added after "kept", because clear-before is off.
        clickGo();
        const QByteArray text = outputText(*window);
        QVERIFY(text.startsWith("kept12345"));
        QVERIFY(text.endsWith("3999940000"));
        // This is checked last, so it covers both runs: neither the cancel nor the finished run
        // may bring up a box.
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }

    void cancellingLeavesTheFieldAsItWas_data() {
        QTest::addColumn<bool>("clearBefore");
        QTest::addColumn<QString>("cancelAt");  // the start of the progress label at which Cancel is pressed
        // Lines of 19 or 20 bytes: Cancel shows at 16,384 lines, when several pieces of new text
        // are already on their way into the field.
        QTest::newRow("clear before, new text half handed over") << true << "Generating lines...";
        QTest::newRow("old text kept, new text half handed over") << false << "Generating lines...";
        // Only when the old text is kept is there a copying stage in which to cancel.
        QTest::newRow("old text kept, old text being copied") << false << "Copying the old text...";
    }

    void cancellingLeavesTheFieldAsItWas() {
        QFETCH(bool, clearBefore);
        QFETCH(QString, cancelAt);
        reopenWithProgressAtOnce();
        // The check box is set directly rather than clicked.
        gadget<QCheckBox>(44)->setChecked(clearBefore);
        // 1,000 old lines with an undo step, a selection and a scroll position, all captured in
        // `before`.
        fillOldText(1000);
        const FieldState before = fieldState();
        QVERIFY(before.canUndo);
        QCOMPARE(before.firstVisibleLine, 40);
        // A run of 10,000,000 lines that Cancel ends early.
        QTest::mouseClick(gadget<QCheckBox>(43), Qt::LeftButton);
        setCounter(1, "1", "10000000", "1");
        chooseSlot(1, SlotKind::Counter1);
        chooseSlot(2, SlotKind::String);
        // Each line is the counter value, followed by slot 2's ten "x" and a CR LF.
        type(14, "xxxxxxxxxx");
        QString cancelledAt;
        // A local timer is used rather than ProgressWatcher, because it waits for a particular
        // label and not just the first dialog.
        QTimer watcher;
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QProgressDialog*>(w);
                // Only a label that starts with cancelAt triggers the cancel, so Cancel falls in
                // the chosen stage; the timer stops at the first match.
                if (dialog != nullptr && dialog->isVisible() && dialog->labelText().startsWith(cancelAt)) {
                    watcher.stop();
                    // The label is recorded to show that the cancel really happened.
                    cancelledAt = dialog->labelText();
                    dialog->cancel();
                }
            }
        });
        watcher.start();
        kit_test::ModalDialogs dialogs;  // no box follows a cancelled run
        clickGo();
        // An empty label would mean the stage was never reached, and the comparison below would
        // then prove nothing.
        QVERIFY(!cancelledAt.isEmpty());
        // Everything in FieldState must match: the text, the selection, the scroll position, the
        // undo history, the code page and the line-end mode.
        QVERIFY(fieldState() == before);
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
    }

    void finishedRunShowsTheWholeNewText_data() {
        QTest::addColumn<bool>("clearBefore");
        QTest::newRow("clear before") << true;
        QTest::newRow("old text kept") << false;
    }

    void finishedRunShowsTheWholeNewText() {
        // Enough lines and old text for many pieces on the way into the field, the old
        // text across a piece boundary.
        QFETCH(bool, clearBefore);
        gadget<QCheckBox>(44)->setChecked(clearBefore);
        // 400,000 old lines, well over 5,000,000 bytes, so the kept text crosses a piece boundary.
        fillOldText(400'000);
        // The expected text starts as the old text when it is kept, then grows by the generated
        // lines.
        QByteArray expected = clearBefore ? QByteArray() : outputText(*window);
        QVERIFY(clearBefore || expected.size() > 5'000'000);
        // The counter runs from -5 to 300,000, so the first lines are "-5", "-4", and so on,
        // negative values included.
        setCounter(1, "-5", "300000", "1");
        chooseSlot(1, SlotKind::Counter1);
        QTest::mouseClick(gadget<QCheckBox>(43), Qt::LeftButton);
        // Builds the same lines the run should make: decimal values, each followed by CR LF.
        for (int n = -5; n <= 300'000; ++n) {
            expected += QByteArray::number(n) + "\r\n";
        }
        clickGo();
        // Compares the whole text, byte for byte.
        QVERIFY(outputText(*window) == expected);
        // Shown from the start, nothing selected, no undo back to the old text, and
        // UTF-8 with CR LF line ends as before.
        const FieldState after = fieldState();
        // After a run the caret is at the start with nothing selected, the view is at the top,
        // there is no undo back to the old text, and the document is not marked modified.
        QCOMPARE(after.anchor, 0);
        QCOMPARE(after.caret, 0);
        QCOMPARE(after.firstVisibleLine, 0);
        QVERIFY(!after.canUndo);
        QCOMPARE(after.codePage, QsciScintillaBase::SC_CP_UTF8);
        QCOMPARE(after.eolMode, QsciScintillaBase::SC_EOL_CRLF);
        QVERIFY(window->outputField()->SendScintilla(QsciScintillaBase::SCI_GETMODIFY) == 0);

        // The new text is edited like any other, with its own undo history.
        window->outputField()->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "y");
        QVERIFY(outputText(*window).startsWith(clearBefore ? "y-5\r\n" : "yold line 1\r\n"));
        window->outputField()->SendScintilla(QsciScintillaBase::SCI_UNDO);
        // One undo brings back exactly the generated text, so the run's text is the base of the
        // new undo history.
        QVERIFY(outputText(*window) == expected);
    }

    void dropsAcceptedAndRefused() {
        // Text with CR LF line ends, dropped whole onto lists 1 and 3.
        auto text = textData(QStringLiteral("one\r\ntwo\r\n"));
        // The second path ends in a slash.
        auto files = fileData({"/tmp/a.txt", "/tmp/folder/"});
        QVERIFY(drop(listBox(1)->viewport(), *text));
        // List 1 splits at CR only, so each LF stays at the start of the next item:
        // "one\r\ntwo\r\n" gives "one", "\ntwo" and "\n".
        QCOMPARE(items(1), (std::vector<std::string>{"one", "\ntwo", "\n"}));
        // The displayed items show each LF as a visible character; the stored items keep the LF
        // bytes.
        QCOMPARE(shownItems(1), QStringList({"one", QString::fromUtf8("\xE2\x86\xB5two"),
                                             QString::fromUtf8("\xE2\x86\xB5")}));
        QVERIFY(drop(listBox(2)->viewport(), *files));
        // List 2 keeps only the last part of each path; the trailing slash of "/tmp/folder/" still
        // gives the name "folder".
        QCOMPARE(items(2), (std::vector<std::string>{"a.txt", "folder"}));
        QVERIFY(drop(listBox(3)->viewport(), *text));
        // List 3 keeps the whole text as a single item, CR LF included.
        QCOMPARE(items(3), (std::vector<std::string>{"one\r\ntwo\r\n"}));

        // Wrong kinds, a move-only drag, and gadgets that take no drops at all.
        QVERIFY(!drop(listBox(1)->viewport(), *files));
        QVERIFY(!drop(listBox(3)->viewport(), *files));
        QVERIFY(!drop(listBox(2)->viewport(), *text));
        // A drag that offers only a move is refused even by the list that takes its kind of data.
        QVERIFY(!drop(listBox(1)->viewport(), *text, Qt::MoveAction));
        auto web = std::make_unique<QMimeData>();
        // A URL that is not a local file is refused by the file list.
        web->setUrls({QUrl(QStringLiteral("https://example.org/x.txt"))});
        QVERIFY(!drop(listBox(2)->viewport(), *web));
        // The counts have not changed since the accepted drops above.
        QCOMPARE(items(1).size(), 3U);
        QCOMPARE(items(2).size(), 2U);
        QCOMPARE(items(3).size(), 1U);
        // The output field, the slot string fields and the window itself refuse all drops.
        QVERIFY(!window->outputField()->viewport()->acceptDrops());
        QVERIFY(!field(13)->acceptDrops());
        QVERIFY(!window->acceptDrops());
    }

    void fileDropKeepsNameBytes() {
        // A name that is not UTF-8 and one holding a backslash, as a file manager sends them.
        const std::string name = std::string(kit_test::kNonUtf8Name) + ".txt";
        // The URI list is set as raw bytes, so the test controls exactly which bytes arrive.
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"),
                     kit_test::uriListOf({"/tmp/x/" + name, "/tmp/a\\b.txt"}));
        QVERIFY(drop(listBox(2)->viewport(), mime));
        // The stored names keep their bytes exactly, the backslash included.
        QCOMPARE(items(2), (std::vector<std::string>{name, "a\\b.txt"}));
        // In the displayed list, bytes that are not UTF-8 appear as U+FFFD.
        QCOMPARE(shownItems(2), QStringList({QString::fromUtf8("\uFFFD\uFFFD\uFFFD.txt"), "a\\b.txt"}));

        // The bytes go into the generated lines unchanged.
        chooseSlot(1, SlotKind::List2);
        QTest::mouseClick(gadget<QCheckBox>(43), Qt::LeftButton);
        clickGo();
        // List 2 in slot 1 with line ends on: each name, with its bytes as they are, followed by
        // CR LF.
        QCOMPARE(outputText(*window), QByteArray::fromStdString(name + "\r\na\\b.txt\r\n"));
    }

    // Each list takes its kind of drop as a copy, whatever else the drag offers, and refuses a
    // drag that offers no copy: a file manager deletes the source after a move.
    void dropsAreTakenAsCopies_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("offer");  // in kit_test::kDropOffers
        // Lists 1 and 3 get text and list 2 gets a file, each tried with every entry of
        // kDropOffers.
        for (const int number : {1, 2, 3}) {
            const char* kind = number == 2 ? "files" : "text";
            for (int offer = 0; offer < static_cast<int>(std::size(kit_test::kDropOffers)); ++offer) {
                // One row for each list and each offer: 3 × the number of offers.
                QTest::addRow("list %d, %s, %s", number, kind, kit_test::kDropOffers[offer].name)
                    << number << offer;
            }
        }
    }

    void dropsAreTakenAsCopies() {
        QFETCH(int, number);
        QFETCH(int, offer);
        const kit_test::DropOffer& offered = kit_test::kDropOffers[offer];
        QMimeData mime;
        if (number == 2) {
            mime.setData(QStringLiteral("text/uri-list"), kit_test::uriListOf({"/tmp/a.txt"}));
        } else {
            mime.setText(QStringLiteral("a"));
        }
        // offered.keys are the modifier keys held during the drop, next to the actions the drag
        // offers.
        const kit_test::DropOutcome outcome = kit_test::sendDrop(listBox(number)->viewport(), QPoint(20, 20),
                                                                 mime, offered.actions, offered.keys);
        QCOMPARE(outcome.dropped, offered.taken);
        QCOMPARE(outcome.action, offered.taken ? Qt::CopyAction : Qt::IgnoreAction);
        // The window is new, so a drop that is taken leaves exactly one item and a refused drop
        // leaves none.
        QCOMPARE(items(number).size(), offered.taken ? 1U : 0U);
    }

    void tabLeavesTheOutputField() {
        // Real key presses from slot field 7: Tab passes through the output field to
        // the first copy button, and Shift+Tab walks back.
        window->activateWindow();
        // Key clicks go to the focus widget, which needs the window to be active.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Field 19 is slot 7's string field, the last field before the output in the tab order.
        QTest::mouseClick(field(19), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), field(19));
        const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            // Each key goes to whichever widget holds focus at that moment, as real typing would.
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        };
        // Tab moves from field 19 to the output field, 20, the next in the tab order.
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window->outputField());
        press(Qt::Key_A);  // the field still takes typing
        // A second Tab leaves the output field instead of being typed into it.
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), gadget<QWidget>(24));
        // A "Z" pressed on the button does not reach the output.
        press(Qt::Key_Z);
        QCOMPARE(outputText(*window), QByteArray("a"));
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), window->outputField());
        // Backtab with Shift, which is what a real Shift+Tab delivers, leaves the output field
        // backwards and returns to field 19.
        press(Qt::Key_Backtab, Qt::ShiftModifier);  // what a real Shift+Tab delivers
        QCOMPARE(QApplication::focusWidget(), field(19));
        // Neither the Tab presses nor the Backtab added anything to the output; it holds only the
        // typed "a".
        QCOMPARE(outputText(*window), QByteArray("a"));
    }

    void progressShowsTheWholeLineCount_data() {
        QTest::addColumn<int>("counters");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("busy");
        // 16,384 lines are done out of 300,000 when the dialog is sampled.
        QTest::newRow("300,000 lines") << 1 << "300000"
                                       << "Generating lines... 16,384 of 300,000" << false;
        // Three counters over the whole 32-bit range with empty values: 2^96 empty lines make
        // no text, so the run ends at once and no progress is shown.
        QTest::newRow("2^96 empty lines") << 3 << "2147483647" << QString() << true;
    }

    void progressShowsTheWholeLineCount() {
        QFETCH(int, counters);
        QFETCH(QString, end);
        QFETCH(QString, label);
        QFETCH(bool, busy);
        reopenWithProgressAtOnce();
        for (int c = 1; c <= counters; ++c) {
            // One counter runs from 1 to 300,000 in decimal. Three counters run over the whole
            // signed 32-bit range, filled with zeros, with option "0".
            setCounter(c, counters == 1 ? "1" : "-2147483648", end, "1");
            const CounterFormat format =
                counters == 1 ? CounterFormat::Decimal : CounterFormat::FillWithZeros;
            // Counter c's format selector is 44 + c, so counter 1's is 45.
            gadget<QComboBox>(44 + c)->setCurrentIndex(static_cast<int>(format));  // selectors 45 to 47
            type(47 + c, "0");                                                     // option fields 48 to 50
            chooseSlot(c, static_cast<SlotKind>(static_cast<int>(SlotKind::Counter1) + c - 1));
        }
        QString shownLabel;
        // -1 means the watcher never set the value.
        int minimum = -1;
        int maximum = -1;
        int value = -1;
        // Records the dialog's state as it first shows, then cancels the run.
        ProgressWatcher watcher([&](QProgressDialog& progress) {
            shownLabel = progress.labelText();
            minimum = progress.minimum();
            maximum = progress.maximum();
            value = progress.value();
            progress.cancel();
        });
        clickGo();
        // An empty expected label marks the row in which no progress should show; that run also
        // leaves no text.
        if (label.isEmpty()) {
            QVERIFY(!watcher.shown);
            QCOMPARE(outputText(*window), QByteArray());
            return;
        }
        QVERIFY(watcher.shown);
        QCOMPARE(shownLabel, label);
        if (busy) {
            // A bar with no range runs as a busy indicator.
            QCOMPARE(minimum, 0);
            QCOMPARE(maximum, 0);
        } else {
            // The bar's range is 0 to 1,000. 16,384 × 1,000 / 300,000 is 54.6, and the bar shows
            // 54.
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
        reopenWithProgressAtOnce();
        setCounter(1, "1", "300000", "1");
        chooseSlot(1, SlotKind::Counter1);
        // Starts as true, so the test fails if the watcher never ran.
        bool blocked = true;
        bool openDuringRun = false;
        ProgressWatcher watcher([&](QProgressDialog& progress) {
            // The window system drops a close request for a window that a modal
            // window blocks; otherwise it delivers it to the window.
            blocked = QGuiApplication::modalWindow() != nullptr;
            // The close request is sent to the native window, as the window system would deliver
            // it.
            QCloseEvent request;
            QApplication::sendEvent(window->windowHandle(), &request);
            // Right after the request, during the run, the window must still be open.
            openDuringRun = window->isVisible();
            if (cancel) {
                progress.cancel();
            }
        });
        clickGo();
        QVERIFY(watcher.shown);
        // false here shows that the progress dialog is not modal, so the close request did reach
        // the window.
        QVERIFY(!blocked);
        QVERIFY(openDuringRun);
        // Once the run has ended, finished or cancelled, the close that was asked for takes
        // effect.
        QVERIFY(!window->isVisible());
    }

    void inputWaitsWhileARunReadsTheLists() {
        // The progress dialog is not modal: a drop, typing or "GO!" on the window
        // during the run must still not reach it.
        reopenWithProgressAtOnce();
        setCounter(1, "1", "300000", "1");
        chooseSlot(1, SlotKind::Counter1);
        kit_test::DropOutcome dropped;
        // All three inputs are made from inside the run, through the watcher.
        ProgressWatcher watcher([&](QProgressDialog&) {
            QMimeData text;
            text.setText(QStringLiteral("x"));
            dropped = kit_test::sendDrop(listBox(1)->viewport(), QPoint(20, 20), text, Qt::CopyAction);
            QTest::keyClicks(field(13), QStringLiteral("typed"));
            // A second "GO!" during the run.
            clickGo();
        });
        clickGo();
        QVERIFY(watcher.shown);
        // The drop was not even let in, let alone taken.
        QVERIFY(!dropped.entered);
        QVERIFY(items(1).empty());
        QCOMPARE(field(13)->text(), QString());
        // Only the first run's output is there: 1,688,895 bytes, with no second run after it.
        QCOMPARE(outputText(*window).size(), 1688895);  // the digits of 1 to 300,000, once
    }

    void dragOutOffersSelectedItemOfListOneAndTwo() {
        // List 1 splits this into "x", an empty item, and "y"; list 3 keeps it whole.
        auto text = textData(QStringLiteral("x\r\ry"));
        QVERIFY(drop(listBox(1)->viewport(), *text));
        QVERIFY(drop(listBox(3)->viewport(), *text));
        QCOMPARE(dragFrom(1, -1), QString());  // below the items: nothing selected
        // Pressing on row 2 selects it, and the drag offers its text.
        QCOMPARE(dragFrom(1, 2), QStringLiteral("y"));
        QCOMPARE(listBox(1)->currentRow(), 2);
        QCOMPARE(dragFrom(1, 1), QString());  // the empty item offers nothing
        QCOMPARE(dragFrom(3, 0), QString());  // list 3 is no drag source

        // The offered text dropped back on list 1 and on list 3.
        auto dragged = textData(dragFrom(1, 0));
        // The text from row 0, "x", is dropped back onto list 1 and list 3, and each adds it as
        // its last item.
        QVERIFY(drop(listBox(1)->viewport(), *dragged));
        QVERIFY(drop(listBox(3)->viewport(), *dragged));
        QCOMPARE(items(1).back(), std::string("x"));
        QCOMPARE(items(3).back(), std::string("x"));
    }

    void popupMenusActOnTheSelectedItem() {
        // Five items: b, B, a, 10, 9.
        auto text = textData(QStringLiteral("b\rB\ra\r10\r9"));
        QVERIFY(drop(listBox(1)->viewport(), *text));
        QMenu* menu = window->popupMenu(1);
        const QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions[0]->text(), QStringLiteral("Clear"));
        // Each action's data is its id from the menu table. Clear is 0, Delete Item is 3 and sort
        // is 6.
        QCOMPARE(actions[0]->data().toInt(), 0);
        QCOMPARE(actions[1]->text(), QStringLiteral("Delete Item"));
        QCOMPARE(actions[1]->data().toInt(), 3);
        QVERIFY(actions[2]->isSeparator());
        QCOMPARE(actions[3]->text(), QStringLiteral("sort"));
        QCOMPARE(actions[3]->data().toInt(), 6);
        // List 3's second action has the id 5, not list 1's 3, so each list's menu has its own
        // ids.
        QCOMPARE(window->popupMenu(3)->actions()[1]->data().toInt(), 5);
        // Every list's menu is its table, row by row.
        for (int number = 1; number <= 3; ++number) {
            const QList<QAction*> items = window->popupMenu(number)->actions();
            // kListMenus holds one table per list, numbered from 0.
            const auto& rows = kListMenus[number - 1];
            QCOMPARE(items.size(), static_cast<qsizetype>(std::size(rows)));
            for (std::size_t r = 0; r < std::size(rows); ++r) {
                const QAction* item = items[static_cast<qsizetype>(r)];
                QCOMPARE(item->isSeparator(), rows[r].entry == kit::MenuEntry::Separator);
                if (!item->isSeparator()) {
                    QCOMPARE(item->text(), QString::fromUtf8(rows[r].label));
                    QCOMPARE(item->data().toInt(), static_cast<int>(rows[r].id));
                }
            }
        }

        // Select row 0, right-click over row 3: the selection stays, the menu opens.
        QListWidget* box = listBox(1);
        // Row 0 is selected, then the right button is clicked over row 3.
        box->setCurrentRow(0);
        const QPoint overRow3 = box->visualItemRect(box->item(3)).center();
        QTest::mousePress(box->viewport(), Qt::RightButton, {}, overRow3);
        QTest::mouseRelease(box->viewport(), Qt::RightButton, {}, overRow3);
        // QTRY_VERIFY waits, because the menu may open only after further events.
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(box->currentRow(), 0);
        // Delete Item removes the selected row, 0 ("b"), not the row that was right-clicked.
        actions[1]->trigger();
        // The menu is hidden, since triggering an action from code does not close it.
        menu->hide();
        QCOMPARE(items(1), (std::vector<std::string>{"B", "a", "10", "9"}));
        QCOMPARE(shownItems(1), QStringList({"B", "a", "10", "9"}));

        // Nothing selected: Delete Item does nothing.
        box->clearSelection();
        // With no selection, Delete Item removes nothing.
        actions[1]->trigger();
        QCOMPARE(items(1).size(), 4U);

        QVERIFY(drop(listBox(1)->viewport(), *textData(QStringLiteral("b"))));
        // Sort compares the items as text, not as numbers: "10" comes before "9", and capitals
        // come before small letters.
        actions[3]->trigger();
        QCOMPARE(shownItems(1), QStringList({"10", "9", "B", "a", "b"}));
        QCOMPARE(items(1), (std::vector<std::string>{"10", "9", "B", "a", "b"}));

        // Clear empties both the displayed list and the stored items.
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
        // 1->2 appends list 1's items to list 2 and leaves list 1 as it was; twice gives a, b, a,
        // b after "c.bin".
        click(24);  // 1->2
        click(24);
        QCOMPARE(items(2), (std::vector<std::string>{"c.bin", "a", "b", "a", "b"}));
        QCOMPARE(items(1), (std::vector<std::string>{"a", "b"}));
        click(28);  // 3->1
        QCOMPARE(items(1), (std::vector<std::string>{"a", "b", "d"}));
        click(25);  // 1->3
        QCOMPARE(items(3), (std::vector<std::string>{"d", "a", "b", "d"}));
        click(26);  // 2->1
        // List 1's 3 items plus list 2's 5 give 8.
        QCOMPARE(items(1).size(), 8U);
        click(27);  // 2->3
        // List 3's 4 items plus list 2's 5 give 9.
        QCOMPARE(items(3).size(), 9U);
        click(29);  // 3->2
        // List 2's 5 items plus list 3's 9 give 14.
        QCOMPARE(items(2).size(), 14U);
        for (int number = 1; number <= 3; ++number) {
            // Each list displays as many items as it stores.
            QCOMPARE(listBox(number)->count(), static_cast<int>(items(number).size()));
        }
        // The last nine items of list 2 are list 3's nine, in the same order.
        QCOMPARE(shownItems(2).mid(5), shownItems(3));
    }
};

// QTEST_MAIN creates the application and runs every private slot as a test. The moc include is
// needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(GeneratorWindowTest)
#include "generator_window_test.moc"

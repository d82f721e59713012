// The decoder window offscreen: gadgets, live decoding, highlight, menus, drops, dialogs, start-up, quitting.
#include "decoder_window.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QSlider>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

#include "code_page.h"
#include "drop_events.h"
#include "file_faults.h"
#include "modal_dialogs.h"
#include "platform/command_line.h"
#include "substitution_table.h"
#include "table_files.h"
#include "window_checks.h"

#include <sys/stat.h>

using namespace vintrel;

namespace {

// A table file dialog with this title and the one filter, given `path` and accepted.
void chooseTableFile(kit_test::ModalDialogs& dialogs, const QString& title, const QString& path) {
    dialogs.expectFileDialog(title, [&dialogs, path](QFileDialog& dialog) {
        if (dialog.nameFilters() != QStringList{QStringLiteral("Charset (*.charset)")}) {
            dialogs.problems << "filters of \"" + dialog.windowTitle() +
                                    "\": " + dialog.nameFilters().join(", ");
        }
        dialog.selectFile(path);
        static_cast<QDialog&>(dialog).accept();  // QFileDialog hides its own accept()
    });
}

// The length requester, which opens with the prompt "длина строки" and the answer "0032" with the
// caret after it: `answer` is typed over that and confirmed with Enter, or Escape cancels.
void answerLengthRequester(kit_test::ModalDialogs& dialogs, const QString& answer, bool escape = false) {
    dialogs.expect("QDialog", "Введите длину текста", [&dialogs, answer, escape](QWidget& modal) {
        auto* field = modal.findChild<QLineEdit*>();
        const auto* prompt = modal.findChild<QLabel*>();
        if (!field || !prompt || prompt->text() != "длина строки" || field->text() != "0032" ||
            field->cursorPosition() != 4) {
            dialogs.problems
                << "the length requester does not open as \"длина строки\", \"0032\" and the caret";
            modal.close();
            return;
        }
        if (escape) {
            QTest::keyClick(field, Qt::Key_Escape);
            return;
        }
        field->setText(answer);
        QTest::keyClick(field, Qt::Key_Return);
    });
}

// A message box with this title and text, closed with Escape instead of OK.
void expectMessageClosedByEscape(kit_test::ModalDialogs& dialogs, const QString& title, const QString& text) {
    dialogs.expect("QMessageBox", title, [&dialogs, title, text](QWidget& modal) {
        const auto& box = static_cast<const QMessageBox&>(modal);
        if (box.text() != text) {
            dialogs.problems << "box \"" + title + "\": text \"" + box.text() + "\", expected \"" + text +
                                    "\"";
        }
        QTest::keyClick(&modal, Qt::Key_Escape);
    });
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string bytes(const char* text) {
    return std::string(text);
}

// A file name as the bytes that the system uses for it.
std::string nameBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The window as the program opens it, started with `argv` (once QApplication has taken out its
// own options).
std::unique_ptr<DecoderWindow> openAsStarted(const std::vector<std::string>& argv) {
    std::unique_ptr<QWidget> opened = openDecoderWindow(kit::windowFileArguments(argv));
    auto* decoder = qobject_cast<DecoderWindow*>(opened.get());
    if (decoder) {
        (void)opened.release();
    }
    return std::unique_ptr<DecoderWindow>(decoder);
}

// The table the window starts with, as a model of what its commands do to it.
SubstitutionTable startingTable() {
    SubstitutionTable table;
    (void)applyPreset(table, PresetKind::SimpleSet);
    return table;
}

QAction* findAction(QWidget* window, const QString& text) {
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Files dropped from a file manager that offers a copy, at the middle of target.
kit_test::DropOutcome dropUrls(QWidget* target, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    return kit_test::sendDrop(target, target->rect().center(), mime, Qt::CopyAction);
}

// The user's configuration folder of this test run: empty at the start, and nothing may be
// written into it.
QTemporaryDir& configFolder() {
    static QTemporaryDir folder;
    return folder;
}

// The class a gadget of this kind is made of.
const char* classOf(GadgetKind kind) {
    switch (kind) {
        case GadgetKind::Editor:
            return "QsciScintilla";
        case GadgetKind::Slider:
            return "QSlider";
        case GadgetKind::TextField:
        case GadgetKind::CodeField:
            return "QLineEdit";
    }
    return "";
}

// An edit of the input editor, as outputFollowsEveryEdit makes it.
enum class Edit { Type, TypeCyrillic, Backspace, Delete, KeyPaste, MenuPaste, MenuCut, Undo, Redo };
struct EditRow {
    const char* name;
    Edit edit;
    const char* text;  // typed or pasted, UTF-8
    int from;          // the selection before the edit, in characters; -1: the end
    int to;
};

}  // namespace

class DecoderWindowTest : public QObject {
    Q_OBJECT

public:
    // Before the application exists: Qt reads the configuration folder once, at the first use of
    // settings, so it has to be in place before anything could use them.
    static void initMain() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(configFolder().path())); }

private:
    std::unique_ptr<DecoderWindow> window;
    std::unique_ptr<kit_test::ModalDialogs> dialogs;
    QTemporaryDir dir;
    QString startDir;

    void typeInto(QWidget* widget, const QString& text) {
        widget->setFocus();
        QTest::keyClicks(widget, text);
    }

    // Gadgets by their object names, which the gadget table gives them.
    template <typename Gadget>
    Gadget* gadget(const QString& name) const {
        return window->centralWidget()->findChild<Gadget*>(name, Qt::FindDirectChildrenOnly);
    }
    QsciScintilla* inputEditor() const { return gadget<QsciScintilla>("inputEditor"); }
    QsciScintilla* outputEditor() const { return gadget<QsciScintilla>("outputEditor"); }
    QSlider* widthSlider() const { return gadget<QSlider>("widthSlider"); }
    QLineEdit* substitutionField() const { return gadget<QLineEdit>("podst"); }
    QLineEdit* codeField(int code) const { return gadget<QLineEdit>(QString::number(code)); }

    // The code field marked blue with white text: -1 when none is, -2 when several are.
    int markedCode() const {
        int marked = -1;
        for (int code = 0; code < kEntryCount; ++code) {
            const QPalette palette = codeField(code)->palette();
            if (palette.color(QPalette::Base) == QColor(0, 0, 255) &&
                palette.color(QPalette::Text) == QColor(255, 255, 255)) {
                marked = marked == -1 ? code : -2;
            }
        }
        return marked;
    }

    void checkDialogs() { QVERIFY2(dialogs->done(), qPrintable(dialogs->report())); }

    // The tables of outputFollowsEveryEdit, set through the window: returns a model of the table.
    enum class Table { Preset, Expanding, DroppingControls };
    SubstitutionTable setTable(Table table) {
        window->onMenu(CommandId::SimpleSet);
        SubstitutionTable model = startingTable();
        if (table == Table::Expanding) {
            codeField('a')->setText(QStringLiteral("aa"));
            codeField('e')->setText(QString());
            codeField(0xE0)->setText(QStringLiteral("<а>"));
            model.entries['a'] = "aa";
            model.entries['e'] = "";
            model.entries[0xE0] = "<\xE0>";
        } else if (table == Table::DroppingControls) {
            window->onMenu(CommandId::DropControlsKeepBreaks);
            (void)applyPreset(model, PresetKind::DropControlsKeepBreaks);
        }
        return model;
    }

    // Selects the row's characters in the input editor and makes its edit there.
    void makeEdit(const EditRow& row) {
        QsciScintilla* in = inputEditor();
        in->setFocus();
        const auto position = [in](int character) {
            return character < 0 ? in->SendScintilla(QsciScintillaBase::SCI_GETLENGTH)
                                 : in->SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE, 0UL,
                                                     static_cast<long>(character));
        };
        in->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(position(row.from)),
                          position(row.to));
        const QString typed = QString::fromUtf8(row.text);
        QApplication::clipboard()->setText(typed);
        switch (row.edit) {
            case Edit::Type:
                QTest::keyClicks(in, typed);
                break;
            case Edit::TypeCyrillic:
                for (const QChar c : typed) {
                    QTest::sendKeyEvent(QTest::Click, in, Qt::Key_unknown, QString(c), Qt::NoModifier);
                }
                break;
            case Edit::Backspace:
                QTest::keyClick(in, Qt::Key_Backspace);
                break;
            case Edit::Delete:
                QTest::keyClick(in, Qt::Key_Delete);
                break;
            case Edit::KeyPaste:
                QTest::keyClick(in, Qt::Key_V, Qt::ControlModifier);
                break;
            case Edit::MenuPaste:
                window->onMenu(CommandId::Paste);
                break;
            case Edit::MenuCut:
                window->onMenu(CommandId::Cut);
                break;
            case Edit::Undo:
            case Edit::Redo:
                QTest::keyClicks(in, "qq");
                QTest::keyClick(in, Qt::Key_Z, Qt::ControlModifier);
                if (row.edit == Edit::Redo) {
                    QTest::keyClick(in, Qt::Key_Y, Qt::ControlModifier);
                }
                break;
        }
    }

    // Entry `code` of the window's table as a user meets it: what a text of that one byte decodes
    // to (with the width at 0). The input is put back and decoded again afterwards.
    std::string entry(int code) const {
        const std::string kept = window->inputText();
        window->setInputText(std::string(1, static_cast<char>(code)));
        window->refreshOutput();
        std::string decoded = window->outputText();
        window->setInputText(kept);
        window->refreshOutput();
        return decoded;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        startDir = QDir::currentPath();
    }

    void init() {
        QDir::setCurrent(dir.path());  // file dialogs and "scrolly.txt" look here
        window = std::make_unique<DecoderWindow>();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        dialogs = std::make_unique<kit_test::ModalDialogs>();
    }

    void cleanup() {
        if (!QTest::currentTestFailed()) {
            checkDialogs();  // an unexpected dialog anywhere in the test
        }
        dialogs.reset();
        window.reset();
        // By bytes: QDir cannot remove a file whose name is not UTF-8.
        std::filesystem::remove_all(nameBytes(dir.path()));
        QDir().mkpath(dir.path());
        QDir::setCurrent(startDir);
    }

    void windowAndGadgets() {
        // A client area of 1000x640 under the menu bar.
        QCOMPARE(kit_test::fixedWindowProblems(*window, QStringLiteral("Vintrel 1.3.2b"),
                                               QSize(1000, 640 + window->menuBar()->height())),
                 QStringList());
        QCOMPARE(window->centralWidget()->size(), QSize(1000, 640));
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(inputEditor()->geometry(), QRect(0, 0, 500, 340));
        QCOMPARE(outputEditor()->geometry(), QRect(500, 0, 500, 340));
        QCOMPARE(widthSlider()->geometry(), QRect(500, 350, 500, 20));
        QCOMPARE(widthSlider()->minimum(), 0);
        QCOMPARE(widthSlider()->maximum(), 80);
        QCOMPARE(substitutionField()->geometry(), QRect(10, 590, 950, 20));
        QCOMPARE(substitutionField()->text(), QStringLiteral("podst"));
        QCOMPARE(substitutionField()->toolTip(), QStringLiteral("Подстановка"));
        QCOMPARE(substitutionField()->objectName(), QStringLiteral("podst"));
        struct Field {
            int code;
            QRect geometry;
            QString toolTip;
            QString text;
        };
        const Field fields[] = {
            {0, {8, 380, 20, 20}, "0:", "{0}"},
            {31, {938, 380, 20, 20}, QString("31:") + QChar(31), QString(QChar(31))},
            {65, {38, 428, 20, 20}, "65:A", "A"},
            {0xC0, {8, 524, 20, 20}, "192:А", "А"},
            {255, {938, 548, 20, 20}, "255:я", "я"},
        };
        for (const Field& f : fields) {
            QLineEdit* field = codeField(f.code);
            QCOMPARE(field->objectName(), QString::number(f.code));
            QCOMPARE(field->geometry(), f.geometry);
            QCOMPARE(field->toolTip(), f.toolTip);
            QCOMPARE(field->text(), f.text);
        }
        // Entries 10 and 13 must survive being shown in their single-line fields.
        QCOMPARE(entry(10), bytes("\n"));
        QCOMPARE(entry(13), bytes("\r"));
    }

    void everyGadgetIsWhereTheTableSays() {
        QList<QWidget*> made;
        QCOMPARE(kit_test::gadgetProblems(*window, kGadgets, classOf, &made), QStringList());
        // Events find their gadget by the number it carries; a row's tool tip is shown.
        auto widget = made.cbegin();
        for (const auto& row : kGadgets) {
            for (int i = 0; i < row.run.count; ++i, ++widget) {
                QCOMPARE((*widget)->property("gadgetId").toInt(), static_cast<int>(kit::gadgetIdOf(row, i)));
                if (*row.toolTip != '\0') {
                    QCOMPARE((*widget)->toolTip(), QString::fromUtf8(row.toolTip));
                }
            }
        }
        // Tab goes from gadget to gadget in the order of the table (compared by name, to be read).
        QStringList tableOrder;
        for (const QWidget* each : made) {
            tableOrder << each->objectName();
        }
        QStringList focusOrder;
        QWidget* w = made.front();
        do {
            if (w->parentWidget() == window->centralWidget() && (w->focusPolicy() & Qt::TabFocus) != 0) {
                focusOrder << w->objectName();
            }
            w = w->nextInFocusChain();
        } while (w != nullptr && w != made.front());
        QCOMPARE(focusOrder, tableOrder);
    }

    void codePageAgreesWithQt() {
        // Qt's own windows-1251 codec and case mapping as an independent check of the code page,
        // byte by byte. 0x98, which 1251 leaves unassigned, is left out.
        QStringDecoder decoder("windows-1251");
        QVERIFY(decoder.isValid());
        for (int b = 1; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            const std::u16string character = utf16From1251(byte);
            QCOMPARE(character.size(), std::size_t{1});
            const QChar ch(character[0]);
            if (b != 0x98) {
                QVERIFY2(decoder.decode(QByteArrayView(byte.data(), 1)) == QString(ch),
                         qPrintable(QString::number(b)));
            }
            const std::string lower = cp1251FromUtf16(std::u16string(1, ch.toLower().unicode()));
            const std::string upper = cp1251FromUtf16(std::u16string(1, ch.toUpper().unicode()));
            const auto expectLower = lower == "?" && b != '?' ? static_cast<unsigned char>(b)
                                                              : static_cast<unsigned char>(lower[0]);
            const auto expectUpper = upper == "?" && b != '?' ? static_cast<unsigned char>(b)
                                                              : static_cast<unsigned char>(upper[0]);
            QVERIFY2(toLower1251(static_cast<unsigned char>(b)) == expectLower,
                     qPrintable(QString::number(b)));
            QVERIFY2(toUpper1251(static_cast<unsigned char>(b)) == expectUpper,
                     qPrintable(QString::number(b)));
        }
    }

    void editorsKeepEveryByte() {
        std::string all = "a\r\nb\rc\nd\r\r\n\n";
        for (int b = 1; b < 256; ++b) {
            all.push_back(static_cast<char>(b));
        }
        window->setInputText(all);
        QCOMPARE(window->inputText(), all);
        window->refreshOutput();
        QCOMPARE(window->outputText(), all);
        // CR LF counts as two characters when the line width cuts the output.
        window->setInputText("ab\r\ncd");
        widthSlider()->setValue(3);
        QCOMPARE(window->outputText(), bytes("ab\r\r\n\ncd\r\n"));
    }

    void typingDecodesLive() {
        typeInto(inputEditor(), "AbA");
        QCOMPARE(window->inputText(), bytes("AbA"));
        QCOMPARE(window->outputText(), bytes("AbA"));
        QTest::keyClick(inputEditor(), Qt::Key_Return);
        QCOMPARE(window->inputText(), bytes("AbA\r\n"));  // Enter gives CR LF
        QLineEdit* field = codeField('A');
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, "Z");
        QCOMPARE(entry('A'), bytes("Z"));
        QCOMPARE(window->outputText(), bytes("ZbZ\r\n"));
        QTest::keyClicks(field, "y");
        QCOMPARE(window->outputText(), bytes("ZybZy\r\n"));
    }

    // Every kind of edit, at the start, in the middle and at the end, with the output cut or not,
    // after a capitalisation or not, and then a table change: the output is always the whole input
    // decoded, byte for byte. The text mixes one-, two- and three-byte UTF-8 characters, CR LF and
    // a control byte. The tables: the preset (one entry of three bytes), one that also doubles,
    // drops and widens entries, and one that drops 29 control codes.
    void outputFollowsEveryEdit() {
        const EditRow rows[] = {
            {"type at the start", Edit::Type, "xa", 0, 0},
            {"type in the middle", Edit::Type, "e.", 6, 6},
            {"type at the end", Edit::Type, "ya", -1, -1},
            {"type Cyrillic in the middle", Edit::TypeCyrillic, "\xD0\xB0\xE2\x84\x96", 7, 7},
            {"type over a selection", Edit::Type, "q", 2, 9},
            {"backspace the first character", Edit::Backspace, "", 1, 1},
            {"backspace after a two-byte character", Edit::Backspace, "", 7, 7},
            {"backspace at the end", Edit::Backspace, "", -1, -1},
            {"backspace a selection", Edit::Backspace, "", 1, 12},
            {"delete at the start", Edit::Delete, "", 0, 0},
            {"delete a CR LF", Edit::Delete, "", 2, 2},
            {"delete the last character", Edit::Delete, "", 18, 18},
            {"paste at the start", Edit::KeyPaste, "A\r\nb", 0, 0},
            {"paste beyond 1251 in the middle", Edit::KeyPaste,
             "\xE2\x98\x83\xF0\x9F\x98\x80"
             "e",
             5, 5},
            {"paste over everything", Edit::KeyPaste, "new", 0, -1},
            {"menu paste at the end", Edit::MenuPaste, "\xE2\x80\xA6z", -1, -1},
            {"menu paste over a selection", Edit::MenuPaste, "aa", 3, 6},
            {"menu cut in the middle", Edit::MenuCut, "", 4, 10},
            {"menu cut everything", Edit::MenuCut, "", 0, -1},
            {"undo a replaced selection", Edit::Undo, "", 2, 9},
            {"redo a replaced selection", Edit::Redo, "", 2, 9},
        };
        // Cyrillic a, be, space, "...", numero sign, CR LF, tab, a control byte.
        const std::string text = "ab\r\nc\xE0\xE1 e.\x85\xB9 a\x01\tend";
        for (const Table table : {Table::Preset, Table::Expanding, Table::DroppingControls}) {
            for (const int width : {0, 7}) {
                for (const std::optional<CommandId> capitalise :
                     {std::optional<CommandId>(), std::optional(CommandId::CapitalizeAfterDot),
                      std::optional(CommandId::CapitalizeAfterSpace)}) {
                    for (const EditRow& row : rows) {
                        const QByteArray name =
                            QByteArray(row.name) + (table == Table::Expanding ? ", expanding table" : "") +
                            (table == Table::DroppingControls ? ", controls dropped" : "") + ", width " +
                            QByteArray::number(width) + (capitalise ? ", capitalised first" : "");
                        SubstitutionTable model = setTable(table);
                        widthSlider()->setValue(width);
                        window->setInputText(text);
                        window->refreshOutput();
                        if (capitalise) {
                            window->onMenu(*capitalise);
                        }
                        makeEdit(row);
                        const std::string edited = window->inputText();
                        QVERIFY2(edited != text || row.edit == Edit::Undo, name.constData());
                        QVERIFY2(window->outputText() == decodeText(model, edited, width), name.constData());
                        // A table change afterwards decodes the edited text.
                        codeField('b')->setText(QStringLiteral("BB"));
                        model.entries['b'] = "BB";
                        QVERIFY2(window->outputText() == decodeText(model, edited, width), name.constData());
                    }
                }
            }
        }
    }

    // Positions far into a text of one-, two- and three-byte characters (counted eight bytes at a
    // time, in runs of many words): an edit there lands in the right place of the output.
    void editsFarIntoAMixedText() {
        std::string text;
        for (int i = 0; text.size() < 40'000; ++i) {
            text += i % 3 == 0 ? "ab " : i % 3 == 1 ? "\xE0\xE1\xE2 " : "\x85\xB9\r\n";
        }
        window->setInputText(text);
        window->refreshOutput();
        QsciScintilla* in = inputEditor();
        in->setFocus();
        for (const int character : {20'001, 39'998, 9}) {
            in->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                              static_cast<unsigned long>(in->SendScintilla(
                                  QsciScintillaBase::SCI_POSITIONRELATIVE, 0UL, long{character})));
            QTest::keyClicks(in, "xy");
            QTest::keyClick(in, Qt::Key_Backspace);
            QTest::keyClick(in, Qt::Key_Delete);
            const std::string edited = window->inputText();
            QCOMPARE(edited.substr(static_cast<std::size_t>(character), 1), bytes("x"));
            QVERIFY(window->outputText() == decodeText(startingTable(), edited, 0));
        }
    }

    // An edit replaces only the bytes of the output that it changes: the rest of the output
    // editor is left as it was (here an indicator on its first bytes survives a key at the end).
    void editsReplaceOnlyWhatChanged() {
        window->setInputText("first line\r\nsecond line");
        window->refreshOutput();
        QsciScintilla* out = outputEditor();
        out->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, 8UL);
        out->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, 0UL, 5L);
        QsciScintilla* in = inputEditor();
        in->setFocus();
        in->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        QTest::keyClicks(in, "!");
        QCOMPARE(window->outputText(), bytes("first line\r\nsecond line!"));
        QCOMPARE(out->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, 8UL, 2L), 1L);
        // A table change that leaves the first line alone leaves it alone in the editor too.
        codeField('!')->setText(QStringLiteral("?"));
        QCOMPARE(window->outputText(), bytes("first line\r\nsecond line?"));
        QCOMPARE(out->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, 8UL, 2L), 1L);
    }

    // Text typed into the output is replaced by the next decode, whatever the edit of the input.
    void outputEditsGiveWayToTheNextDecode() {
        window->setInputText("abc\r\ndef");
        window->refreshOutput();
        QsciScintilla* out = outputEditor();
        out->setFocus();
        out->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        QTest::keyClicks(out, "xyz");
        out->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 1UL);
        QTest::keyClick(out, Qt::Key_Delete);
        QsciScintilla* in = inputEditor();
        in->setFocus();
        in->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        QTest::keyClicks(in, "g");
        QCOMPARE(window->outputText(), bytes("abc\r\ndefg"));
        QTest::keyClicks(in, "h");
        QCOMPARE(window->outputText(), bytes("abc\r\ndefgh"));
    }

    // The caret keeps still in a line of more than 100,000 bytes, which the editor walks whole each
    // time it draws it, and blinks again in a shorter line.
    void caretKeepsStillInAVeryLongLine() {
        window->setInputText(std::string(100'001, 'a') + "\r\nshort");
        window->refreshOutput();
        QsciScintilla* in = inputEditor();
        in->setFocus();
        const long blink = in->SendScintilla(QsciScintillaBase::SCI_GETCARETPERIOD);
        QVERIFY(blink > 0);
        in->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 50'000UL);
        QTRY_COMPARE(in->SendScintilla(QsciScintillaBase::SCI_GETCARETPERIOD), 0L);
        in->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        QTRY_COMPARE(in->SendScintilla(QsciScintillaBase::SCI_GETCARETPERIOD), blink);
        window->setInputText(std::string(100'000, 'a'));
        in->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 50'000UL);
        in->viewport()->repaint();  // the editor tells of the caret when it paints
        QCoreApplication::processEvents();
        QCOMPARE(in->SendScintilla(QsciScintillaBase::SCI_GETCARETPERIOD), blink);
    }

    // QScintilla's own accessible editor walks the text up to the caret on every change; without
    // an assistive tool listening, the editors are plain editable widgets to accessibility.
    void editorsArePlainToAccessibilityWhenNoToolListens() {
        QVERIFY(!QAccessible::isActive());
        for (QsciScintilla* editor : {inputEditor(), outputEditor()}) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(editor);
            QVERIFY(accessible);
            QCOMPARE(accessible->role(), QAccessible::EditableText);
            QVERIFY(!accessible->textInterface());
        }
    }

    void codeFieldZeroNeverReachesEntryZero() {
        window->setInputText("hello world");
        window->onMenu(CommandId::CapitalizeAfterSpace);
        QCOMPARE(window->outputText(), bytes("HelloWorld"));
        typeInto(codeField(0), "x");
        QCOMPARE(codeField(0)->text(), QStringLiteral("x{0}"));
        QCOMPARE(window->outputText(), bytes("hello world"));  // but it decoded again
        QCOMPARE(entry(0), bytes("{0}"));
        chooseTableFile(*dialogs, "Сохранить файл как", dir.filePath("zero"));
        window->onMenu(CommandId::SaveTable);
        checkDialogs();
        QVERIFY(readFile(dir.filePath("zero.charset")).startsWith("000={0}\r\n"));
        // A loaded zero byte takes the field's text, not the entry.
        writeFile(dir.filePath("z.bin"), QByteArray("a\0b", 3));
        window->loadTextFile(nameBytes(dir.filePath("z.bin")));
        QCOMPARE(window->inputText(), bytes("ax{0}b"));
    }

    void sliderSetsTitleAndWidth() {
        window->setInputText("abcdefghijklmnopqrstuvwxy");
        widthSlider()->setValue(10);
        QCOMPARE(window->windowTitle(), QStringLiteral("Vintrel 1.3, w:10"));
        QCOMPARE(window->outputText(), bytes("abcdefghij\r\nklmnopqrst\r\nuvwxy\r\n"));
        widthSlider()->setValue(0);
        QCOMPARE(window->windowTitle(), QStringLiteral("Vintrel 1.3, w:0"));
        QCOMPARE(window->outputText(), bytes("abcdefghijklmnopqrstuvwxy"));
    }

    void outputKeepsItsFirstVisibleLine() {
        std::string text;
        for (int i = 0; i < 200; ++i) {
            text += "line " + std::to_string(i) + "\r\n";
        }
        window->setInputText(text);
        window->refreshOutput();
        QsciScintilla* out = outputEditor();
        out->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 40UL);
        typeInto(inputEditor(), "x");
        QCOMPARE(out->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 40L);
    }

    void highlightFollowsTheCaret() {
        window->setInputText("xA\r\ny");
        QsciScintilla* in = inputEditor();
        in->setFocus();
        in->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 1UL);
        QTRY_COMPARE_WITH_TIMEOUT(markedCode(), 65, 2000);  // the timer does it
        const QPalette marked = codeField(65)->palette();
        QCOMPARE(marked.color(QPalette::Base), QColor(0, 0, 255));
        QCOMPARE(marked.color(QPalette::Text), QColor(255, 255, 255));
        const QPalette plain = codeField(66)->palette();
        QVERIFY(plain.color(QPalette::Base) != QColor(0, 0, 255));

        in->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 2UL);
        window->onGadget(GadgetId::HighlightTimer, GadgetEvent::Tick);
        QCOMPARE(markedCode(), 13);
        QCOMPARE(codeField(65)->palette().color(QPalette::Base), plain.color(QPalette::Base));

        in->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 5UL);  // end of the text
        window->onGadget(GadgetId::HighlightTimer, GadgetEvent::Tick);
        QCOMPARE(markedCode(), 13);

        // In the output the decoded character counts: "p" shows as "П" (0xCF).
        window->onMenu(CommandId::KeyboardCapitals);
        window->setInputText("p");
        window->refreshOutput();
        outputEditor()->setFocus();
        outputEditor()->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
        window->onGadget(GadgetId::HighlightTimer, GadgetEvent::Tick);
        QCOMPARE(markedCode(), 0xCF);

        // A focused code field leaves the marking alone.
        codeField(3)->setFocus();
        window->setInputText("a");
        window->onGadget(GadgetId::HighlightTimer, GadgetEvent::Tick);
        QCOMPARE(markedCode(), 0xCF);
    }

    void menusAsBuilt() {
        // The menu table as "id:text" items under their titles ("-" a separator, ">" a submenu).
        QStringList expected;
        for (const kit::MenuRow<CommandId>& row : kMenu) {
            const QString label = QString::fromUtf8(row.label);
            switch (row.entry) {
                case kit::MenuEntry::Menu:
                    expected << label;
                    break;
                case kit::MenuEntry::Submenu:
                    expected << ">" + label;
                    break;
                case kit::MenuEntry::End:
                    break;
                case kit::MenuEntry::Item:
                    expected << QString::number(static_cast<int>(row.id)) + ":" + label;
                    break;
                case kit::MenuEntry::Separator:
                    expected << "-";
                    break;
            }
        }
        QStringList seen;
        std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            for (QAction* action : menu->actions()) {
                if (action->isSeparator()) {
                    seen << "-";
                } else if (action->menu()) {
                    seen << ">" + action->text();
                    walk(action->menu());
                } else {
                    seen << QString::number(action->data().toInt()) + ":" + action->text();
                }
            }
        };
        for (QAction* title : window->menuBar()->actions()) {
            seen << title->text();
            QVERIFY(!title->menu()->separatorsCollapsible());  // a trailing separator stays visible
            walk(title->menu());
        }
        QCOMPARE(seen, expected);
        // The shortcuts of the window itself reach their commands.
        for (const kit::ShortcutRow<CommandId>& row : kShortcuts) {
            const QList<QAction*> own = window->actions();
            QVERIFY(std::ranges::any_of(own, [&row](const QAction* action) {
                return action->shortcut() == QKeySequence(row.keys) && action->data().toInt() == int(row.id);
            }));
        }
    }

    void presetCommandsDecode() {
        window->setInputText("priwet\t1");
        struct Step {
            const char* menuText;
            std::string output;
            QString field0;
        };
        const Step steps[] = {
            {"QWERTY/ЯВЕРТЫ", "\xCF\xD0\xC8\xC2\xC5\xD2\t1", "{"},
            {"qwerty/яверты", "\xEF\xF0\xE8\xE2\xE5\xF2\t1", "{"},
            {"Убрать коды 0-31", "\xEF\xF0\xE8\xE2\xE5\xF2 1", "{0}"},
            {"Простой набор", "priwet\t1", "{0}"},
            {"Убрать коды 0-31 кроме 09/10/13", "priwet\t1", "{0}"},
            {"Подстановка", "priwet\t1", "p"},  // "podst" writes entries 0..5 only
        };
        for (const Step& step : steps) {
            QAction* action = findAction(window.get(), QString::fromUtf8(step.menuText));
            QVERIFY2(action, step.menuText);
            action->trigger();
            QCOMPARE(window->outputText(), step.output);
            QCOMPARE(codeField(0)->text(), step.field0);
        }
    }

    void selectAllShortcut() {
        QLineEdit* field = codeField(65);
        field->setFocus();
        field->setText("abc");
        field->deselect();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(field->selectedText(), QStringLiteral("abc"));

        QLineEdit* zero = codeField(0);
        zero->setFocus();
        zero->deselect();
        QTest::keyClick(zero, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(zero->selectedText().isEmpty());

        window->setInputText("some text");
        inputEditor()->setFocus();
        QTest::keyClick(inputEditor(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(inputEditor()->selectedText(), QStringLiteral("some text"));
        // Copy and paste through the menu act on the focused gadget.
        window->onMenu(CommandId::Copy);
        codeField(70)->setFocus();
        codeField(70)->selectAll();
        window->onMenu(CommandId::Paste);
        QCOMPARE(entry(70), bytes("some text"));
    }

    void fileDropsLoadTheFirstFile() {
        writeFile(dir.filePath("one.txt"), "first\r\nfile");
        writeFile(dir.filePath("two.txt"), "second");
        const QList<QUrl> urls = {QUrl::fromLocalFile(dir.filePath("one.txt")),
                                  QUrl::fromLocalFile(dir.filePath("two.txt")),
                                  QUrl::fromLocalFile(dir.filePath("three.txt"))};
        QVERIFY(dropUrls(outputEditor()->viewport(), urls).dropped);
        QCOMPARE(window->inputText(), bytes("first\r\nfile"));
        QCOMPARE(window->outputText(), bytes("first\r\nfile"));

        QVERIFY(dropUrls(codeField(100), {QUrl::fromLocalFile(dir.filePath("two.txt"))}).dropped);
        QCOMPARE(window->inputText(), bytes("second"));
        QCOMPARE(entry(100), bytes("d"));  // the field did not take the path as text

        const kit_test::DropOutcome web =
            dropUrls(window->centralWidget(), {QUrl("https://example.invalid/x.txt")});
        QVERIFY(!web.entered);
        QVERIFY(!web.dropped);
        QCOMPARE(window->inputText(), bytes("second"));

        // A dropped file that cannot be read names it; the input stays.
        dialogs->expectMessage("error", "Error reading\n" + dir.filePath("gone.txt"));
        const kit_test::DropOutcome gone =
            dropUrls(inputEditor()->viewport(), {QUrl::fromLocalFile(dir.filePath("gone.txt"))});
        QVERIFY(gone.dropped);
        QCOMPARE(gone.action, Qt::CopyAction);
        checkDialogs();
        QCOMPARE(window->inputText(), bytes("second"));
    }

    void textLoadingEdgeCases() {
        window->setInputText("kept");
        writeFile(dir.filePath("empty.txt"), "");
        window->loadTextFile(nameBytes(dir.filePath("empty.txt")));
        QCOMPARE(window->inputText(), bytes("kept"));

        dialogs->expectMessage("error", "Error reading\n" + dir.path());
        window->loadTextFile(nameBytes(dir.path()));
        checkDialogs();
        QCOMPARE(window->inputText(), bytes("kept"));

        // A named pipe with no writer is refused at once: opened, it would block the window.
        QCOMPARE(::mkfifo(dir.filePath("pipe").toLocal8Bit().constData(), 0600), 0);
        dialogs->expectMessage("error", "Error reading\n" + dir.filePath("pipe"));
        window->loadTextFile(nameBytes(dir.filePath("pipe")));
        checkDialogs();
        QCOMPARE(window->inputText(), bytes("kept"));

        writeFile(dir.filePath("bin"), QByteArray("A\0B\r\n", 5));
        window->loadTextFile(nameBytes(dir.filePath("bin")));
        QCOMPARE(window->inputText(), bytes("A{0}B\r\n"));
        QCOMPARE(window->outputText(), bytes("A{0}B\r\n"));
    }

    // A box shows a file's name and a typed answer as given: markup in them is never rendered.
    void messagesShowNamesAndAnswersAsPlainText() {
        const auto expectPlain = [this](const QString& title, const QString& text) {
            dialogs->expect("QMessageBox", title, [this, title, text](QWidget& modal) {
                auto& box = static_cast<QMessageBox&>(modal);
                if (box.text() != text || box.textFormat() != Qt::PlainText) {
                    dialogs->problems << "box \"" + title + "\" does not show \"" + text + "\" as plain text";
                }
                box.button(QMessageBox::Ok)->click();
            });
        };
        const QString name = dir.path() + "/<h1>x</h1><img src=cat.png>";
        expectPlain("error", "Error reading\n" + name);
        window->loadTextFile(nameBytes(name));
        checkDialogs();

        window->setInputText("abc");
        answerLengthRequester(*dialogs, "<b>5</b>");
        expectPlain("Ошибка ввода", "Введено:\n<b>5</b>");
        window->onMenu(CommandId::SplitLines);
        checkDialogs();
        QCOMPARE(window->inputText(), bytes("abc"));
    }

    void splitRequester() {
        window->setInputText("abcdef");
        answerLengthRequester(*dialogs, "4");
        window->onMenu(CommandId::SplitLines);
        checkDialogs();
        QCOMPARE(window->inputText(), bytes("abcd\r\nef\r\n"));
        QCOMPARE(window->outputText(), bytes("abcd\r\nef\r\n"));
    }

    void splitRequesterErrors() {
        window->setInputText("abcdef");
        struct Bad {
            QString answer;
            bool escape;
            QString shown;
        };
        const Bad bads[] = {
            {"abc", false, "Введено:\nabc"}, {"-5", false, "Введено:\n-5"}, {"", true, "Введено:\n"}};
        for (const Bad& bad : bads) {
            // The requester answers, then the error box follows (closed with Escape: no quitting).
            answerLengthRequester(*dialogs, bad.answer, bad.escape);
            expectMessageClosedByEscape(*dialogs, "Ошибка ввода", bad.shown);
            window->onMenu(CommandId::SplitLines);
            checkDialogs();
            QCOMPARE(window->inputText(), bytes("abcdef"));
            QVERIFY(window->isVisible());
        }
    }

    void capitalisationWritesTheOutput() {
        window->setInputText("HELLO. WORLD! is it? yes");
        window->onMenu(CommandId::CapitalizeAfterDot);
        QCOMPARE(window->outputText(), bytes("Hello. World! Is it? yes"));
        QCOMPARE(window->inputText(), bytes("HELLO. WORLD! is it? yes"));
        window->onMenu(CommandId::CapitalizeAfterSpace);
        QCOMPARE(window->outputText(), bytes("Hello.World!IsIt?Yes"));
        window->setInputText("");
        window->onMenu(CommandId::CapitalizeAfterDot);
        QCOMPARE(window->outputText(), bytes("Hello.World!IsIt?Yes"));
    }

    void tableSaveAndOpen() {
        codeField(66)->setText("Beta");
        chooseTableFile(*dialogs, "Сохранить файл как", dir.filePath("table"));
        window->onMenu(CommandId::SaveTable);
        checkDialogs();
        const QByteArray saved = readFile(dir.filePath("table.charset"));
        QVERIFY(saved.startsWith("000={0}\r\n001=\x01\r\n"));
        QVERIFY(saved.contains("\r\n010=[10]\r\n"));
        QVERIFY(saved.contains("\r\n066=Beta\r\n"));

        window->onMenu(CommandId::KeyboardCapitals);
        chooseTableFile(*dialogs, "Открыть файл", dir.filePath("table.charset"));
        window->onMenu(CommandId::OpenTable);
        checkDialogs();
        QCOMPARE(codeField(66)->text(), QStringLiteral("Beta"));
        QCOMPARE(codeField(0)->text(), QStringLiteral("{0}"));
        QCOMPARE(entry('p'), bytes("p"));
        QCOMPARE(entry(10), bytes("\n"));

        chooseTableFile(*dialogs, "Сохранить файл как", dir.filePath("UPPER.CHARSET"));
        window->onMenu(CommandId::SaveTable);
        checkDialogs();
        QVERIFY(QFileInfo::exists(dir.filePath("UPPER.CHARSET")));
        QVERIFY(!QFileInfo::exists(dir.filePath("UPPER.CHARSET.charset")));

        // Only the named entries change, and the output follows.
        writeFile(dir.filePath("one.charset"), "066=XY\r\n");
        window->setInputText("ABC");
        chooseTableFile(*dialogs, "Открыть файл", dir.filePath("one.charset"));
        window->onMenu(CommandId::OpenTable);
        checkDialogs();
        QCOMPARE(window->outputText(), bytes("AXYC"));
        QVERIFY(window->isVisible());
    }

    void tableFileErrors() {
        dialogs->chooseFile("Открыть файл", dir.filePath("missing.charset"));
        dialogs->expectMessage("Ошибка", "Ошибка чтения\n" + dir.filePath("missing.charset"));
        window->onMenu(CommandId::OpenTable);
        checkDialogs();

        // The extension makes the chosen name a folder: it cannot be created.
        QVERIFY(QDir(dir.path()).mkdir("folder.charset"));
        dialogs->chooseFile("Сохранить файл как", dir.filePath("folder"));
        dialogs->expectMessage("Ошибка", "Ошибка создания файла\n" + dir.filePath("folder.charset"));
        window->onMenu(CommandId::SaveTable);
        checkDialogs();

        // A dialog cancelled with Escape shows nothing and writes nothing, and the program goes on.
        dialogs->expectFileDialog("Сохранить файл как",
                                  [](QFileDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
        window->onMenu(CommandId::SaveTable);
        checkDialogs();
        QVERIFY(window->isVisible());
    }

    void entryMixingBreaksIsNotSaved() {
        QLineEdit* lf = codeField(10);
        lf->setText("\nx");
        codeField(200)->setText(QStringLiteral("a\rb"));
        QCOMPARE(entry(10), bytes("\nx"));
        dialogs->expectMessage("Ошибка",
                               "Набор не сохранён: эти записи не прочитались бы из файла такими же (перевод "
                               "строки, коды 10 и 13, вместе с другими символами; \"[10]\" в записи 10 или "
                               "\"[13]\" в записи 13; нулевой байт).\nЗаписи: 10, 200");
        window->onMenu(CommandId::SaveTable);  // refused before any dialog opens
        checkDialogs();
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // Escape that reaches the window (from any gadget), "Выход" and the close box close the
    // window, and the program ends when its window closes, with exit code 0.
    void quitPaths() {
        QVERIFY(findAction(window.get(), "Выход"));
        window->setInputText("unsaved");  // nothing is asked
        const std::function<void()> quits[] = {
            [this] { QTest::keyClick(inputEditor(), Qt::Key_Escape); },
            [this] { QTest::keyClick(codeField(7), Qt::Key_Escape); },
            [this] { findAction(window.get(), "Выход")->trigger(); },
            [this] { window->close(); },
        };
        for (const std::function<void()>& quit : quits) {
            window->show();
            QTimer stuck;  // an application that does not end fails the test instead of hanging it
            stuck.setSingleShot(true);
            connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            stuck.start(5000);
            QTimer::singleShot(0, window.get(), quit);
            QCOMPARE(QApplication::exec(), 0);
            QVERIFY(!window->isVisible());
        }
    }

    void startUpLoads() {
        window.reset();
        writeFile(dir.filePath("arg.txt"), "from the command line");
        window = openAsStarted({"vintrel", nameBytes(dir.filePath("arg.txt"))});
        QVERIFY(window->isVisible());
        QCOMPARE(window->inputText(), bytes("from the command line"));
        writeFile(dir.filePath("scrolly.txt"), QByteArray("scrolly\0", 8));
        window = openAsStarted({"vintrel", nameBytes(dir.filePath("arg.txt"))});
        QCOMPARE(window->inputText(), bytes("scrolly{0}"));
        QCOMPARE(window->outputText(), bytes("scrolly{0}"));
        writeFile(dir.filePath("scrolly.txt"), "");
        window = openAsStarted({"vintrel"});
        QCOMPARE(window->inputText(), bytes(""));
    }

    void startUpLoadsTheFirstFileNamed_data() {
        QTest::addColumn<QByteArrayList>("arguments");  // argv once QApplication has taken its options
        QTest::addColumn<QByteArray>("loaded");         // the input editor's text afterwards
        QTest::addColumn<QString>("error");             // the text of the "error" box, if one shows

        const QByteArray plain = "plain text";
        QTest::newRow("no name") << QByteArrayList{"vintrel"} << QByteArray() << QString();
        QTest::newRow("a plain name") << QByteArrayList{"vintrel", "plain.txt"} << plain << QString();
        QTest::newRow("the first of several")
            << QByteArrayList{"vintrel", "plain.txt", "missing.txt"} << plain << QString();
        QTest::newRow("a name that is not UTF-8")
            << QByteArrayList{"vintrel", QByteArray(kit_test::kNonUtf8Name) + ".txt"}
            << QByteArray("named in 1251") << QString();
        QTest::newRow("a name like an option, after --")
            << QByteArrayList{"vintrel", "--", "-notes.txt", "plain.txt"} << QByteArray("dash notes")
            << QString();
        QTest::newRow("-- alone is no name") << QByteArrayList{"vintrel", "--"} << QByteArray() << QString();
        QTest::newRow("a file named --, after --")
            << QByteArrayList{"vintrel", "--", "--"} << QByteArray() << QStringLiteral("Error reading\n--");
        QTest::newRow("X11 options left on another platform")
            << QByteArrayList{"vintrel", "-display", ":0", "--name", "n", "-sync", "plain.txt"} << plain
            << QString();
        QTest::newRow("unreadable") << QByteArrayList{"vintrel", "missing.txt", "plain.txt"} << QByteArray()
                                    << QStringLiteral("Error reading\nmissing.txt");
    }

    // A text file named on the command line loads as a dropped file does, only the first; names are
    // the bytes given, relative to the working folder (the test's folder here).
    void startUpLoadsTheFirstFileNamed() {
        QFETCH(QByteArrayList, arguments);
        QFETCH(QByteArray, loaded);
        QFETCH(QString, error);
        writeFile(dir.filePath("plain.txt"), "plain text");
        writeFile(dir.filePath("-notes.txt"), "dash notes");
        kit_test::writeBytes(std::string(kit_test::kNonUtf8Name) + ".txt", "named in 1251");

        std::vector<std::string> argv;
        for (const QByteArray& argument : std::as_const(arguments)) {
            argv.push_back(argument.toStdString());
        }
        if (!error.isEmpty()) {
            dialogs->expectMessage("error", error);
        }
        window = openAsStarted(argv);
        checkDialogs();
        QCOMPARE(window->inputText(), loaded.toStdString());
    }

    void failedSaveKeepsTheOldTable() {
        const QByteArray old = "065=old\r\n";
        writeFile(dir.filePath("table.charset"), old);
        dialogs->chooseFile("Сохранить файл как", dir.filePath("table"));
        dialogs->expectMessage("Ошибка", "Ошибка создания файла\n" + dir.filePath("table.charset"));
        {
            const kit_test::FileSizeLimit fullDisk(100);  // the new table is about 1800 bytes
            window->onMenu(CommandId::SaveTable);
        }
        checkDialogs();
        QCOMPARE(readFile(dir.filePath("table.charset")), old);
        QCOMPARE(kit_test::folderNames(nameBytes(dir.path())), std::set<std::string>{"table.charset"});
    }

    void namesThatAreNotUtf8() {
        const std::string name = nameBytes(dir.path()) + "/" + kit_test::kNonUtf8Name + ".txt";
        kit_test::writeBytes(name, "named in 1251");
        window = openAsStarted({"vintrel", name});
        QCOMPARE(window->inputText(), bytes("named in 1251"));

        window->setInputText("");
        QMimeData mime;
        mime.setData("text/uri-list", kit_test::uriListOf({name}));
        QVERIFY(kit_test::sendDrop(inputEditor()->viewport(), {10, 10}, mime, Qt::CopyAction).dropped);
        QCOMPARE(window->inputText(), bytes("named in 1251"));

        // Such a name is shown with replacement characters, only in the message.
        const std::string missing = nameBytes(dir.path()) + "/" + kit_test::kNonUtf8Name + ".gone";
        dialogs->expectMessage("error", "Error reading\n" + dir.path() + "/\uFFFD\uFFFD\uFFFD.gone");
        window->loadTextFile(missing);
        checkDialogs();
    }

    void dropsAreTakenAsCopies() {
        writeFile(dir.filePath("dropped.txt"), "dropped");
        QMimeData files;
        files.setData("text/uri-list", kit_test::uriListOf({nameBytes(dir.filePath("dropped.txt"))}));
        QMimeData text;
        text.setText("T");
        struct Target {
            const char* name;
            QWidget* widget;
            bool takesText;
        };
        const Target targets[] = {
            {"input editor", inputEditor()->viewport(), true},
            {"output editor", outputEditor()->viewport(), true},
            {"code field", codeField(100), true},
            {"substitution field", substitutionField(), true},
            {"slider", widthSlider(), false},
            {"client area", window->centralWidget(), false},
        };
        for (const Target& target : targets) {
            for (const kit_test::DropOffer& offer : kit_test::kDropOffers) {
                for (const QMimeData* mime : {&files, &text}) {
                    const bool isFile = mime == &files;
                    const QString row =
                        QString("%1, %2, %3").arg(target.name, offer.name, isFile ? "file" : "text");
                    window->setInputText("");
                    window->refreshOutput();
                    codeField(100)->setText("d");
                    substitutionField()->setText("podst");
                    const kit_test::DropOutcome outcome = kit_test::sendDrop(
                        target.widget, target.widget->rect().center(), *mime, offer.actions, offer.keys);
                    const bool taken = offer.taken && (isFile || target.takesText);
                    QVERIFY2(outcome.dropped == taken, qPrintable(row));
                    QVERIFY2(outcome.action == (taken ? Qt::CopyAction : Qt::IgnoreAction), qPrintable(row));
                    if (isFile) {
                        QVERIFY2((window->inputText() == "dropped") == taken, qPrintable(row));
                    }
                }
            }
        }
    }

    void singleLineFieldsHoldWhatIsStored() {
        enum class How { Typed, CtrlV, Menu };
        struct Case {
            const char* name;
            QString before;
            int cursor;
            QString inserted;
            How how;
            QString shown;
            int cursorAfter;
            std::string stored;  // the entry, for a code field that writes one
        };
        const QString zero(QChar(0));
        const Case cases[] = {
            {"paste cut at a zero character", "ab", 1, "x" + zero + "y", How::CtrlV, "axb", 2, "axb"},
            {"paste that starts with a zero character", "ab", 2, zero + "z", How::CtrlV, "ab", 2, "ab"},
            {"paste through the menu", "", 0, "q" + zero + "r", How::Menu, "q", 1, "q"},
            {"paste of a character 1251 has not", "XY", 1, "a\u263Ab", How::CtrlV, "Xa?bY", 4, "Xa?bY"},
            {"paste of a character beyond 16 bits", "", 0, "\U0001F600!", How::CtrlV, "?!", 2, "?!"},
            {"typed character 1251 has not", "ab", 2, "\u263A", How::Typed, "ab?", 3, "ab?"},
            {"typed Cyrillic stays", "", 0, "\u0416", How::Typed, "\u0416", 1, "\xC6"},  // Ж
        };
        struct Field {
            QLineEdit* field;
            int entry;  // -1: the field writes no entry
        };
        const Field fields[] = {{codeField(65), 65}, {codeField(0), -1}, {substitutionField(), -1}};
        for (const Field& f : fields) {
            for (const Case& c : cases) {
                if (c.how == How::Menu && f.field == codeField(0)) {
                    continue;  // the edit menu leaves code field 0 alone
                }
                const QString row = f.field->objectName() + ": " + c.name;
                f.field->setFocus();
                f.field->setText(c.before);
                f.field->setCursorPosition(c.cursor);
                if (c.how == How::Typed) {
                    QTest::sendKeyEvent(QTest::Click, f.field, Qt::Key_unknown, c.inserted, Qt::NoModifier);
                } else {
                    QApplication::clipboard()->setText(c.inserted);
                    if (c.how == How::CtrlV) {
                        QTest::keyClick(f.field, Qt::Key_V, Qt::ControlModifier);
                    } else {
                        window->onMenu(CommandId::Paste);
                    }
                }
                QVERIFY2(f.field->text() == c.shown, qPrintable(row + " shows " + f.field->text()));
                QVERIFY2(f.field->cursorPosition() == c.cursorAfter, qPrintable(row));
                if (f.entry >= 0) {
                    QVERIFY2(entry(f.entry) == c.stored, qPrintable(row));
                }
            }
        }

        // The mended insertion is one step of the undo history, like any paste.
        QLineEdit* field = codeField(66);
        field->setFocus();
        field->setText("ab");
        QApplication::clipboard()->setText("\u263A" + zero + "z");
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("ab?"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("ab"));
        QCOMPARE(entry(66), bytes("ab"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(field->text(), QStringLiteral("ab?"));

        // The editors take a text with its length: a zero byte does not end it.
        window->setInputText(std::string("a\0b", 3));
        QCOMPARE(window->inputText(), std::string("a\0b", 3));
        window->refreshOutput();
        QCOMPARE(window->outputText(), bytes("a{0}b"));
    }

    void noSettingsFileIsWritten() {
        QVERIFY(QDir(dir.path()).mkdir("other"));
        writeFile(dir.filePath("other/t.charset"), "065=Q\r\n");
        // Open: go to another folder, take a file there.
        dialogs->chooseFile("Открыть файл", "t.charset", dir.filePath("other"));
        window->onMenu(CommandId::OpenTable);
        checkDialogs();
        QCOMPARE(entry(65), bytes("Q"));
        // Save: cancelled once, then saved.
        dialogs->cancelFileDialog("Сохранить файл как");
        window->onMenu(CommandId::SaveTable);
        chooseTableFile(*dialogs, "Сохранить файл как", dir.filePath("other/saved"));
        window->onMenu(CommandId::SaveTable);
        checkDialogs();
        QVERIFY(QFileInfo::exists(dir.filePath("other/saved.charset")));
        window.reset();
        QCOMPARE(
            QDir(configFolder().path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    }
};

QTEST_MAIN(DecoderWindowTest)
#include "decoder_window_test.moc"

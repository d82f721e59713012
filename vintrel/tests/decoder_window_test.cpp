// The decoder window under the offscreen platform: live decoding, code fields, slider,
// highlight, menus, drops, requester and message boxes, start-up loads and quitting.
#include "decoder_window.h"

#include <filesystem>
#include <functional>
#include <memory>

#include <QAbstractButton>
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
#include <QTemporaryDir>
#include <QTimer>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

#include "drop_events.h"
#include "file_faults.h"
#include "table_files.h"

using namespace vintrel;

namespace {

// Runs handler on the next modal dialog once it is showing; a test arms it before the action.
void whenModal(std::function<void(QWidget*)> handler) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, handler] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        handler(modal);
    });
    timer->start();
}

struct SeenBox {
    QString title;
    QString text;
    bool hadIcon = true;
    int buttons = 0;
};

// Expects a message box next, records it and answers it with OK (or Escape).
void expectMessageBox(const std::shared_ptr<SeenBox>& seen, bool escape = false) {
    whenModal([seen, escape](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->hadIcon = box->icon() != QMessageBox::NoIcon;
        seen->buttons = static_cast<int>(box->buttons().size());
        if (escape) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            box->button(QMessageBox::Ok)->click();
        }
    });
}

// Answers the next file dialog with a file name; optional follow-up for a box that comes after.
void answerFileDialog(const QString& expectedTitle, const QString& path) {
    whenModal([expectedTitle, path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), expectedTitle);
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Charset (*.charset)")});
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

void answerRequester(const QString& answer, bool escape = false) {
    whenModal([answer, escape](QWidget* modal) {
        QCOMPARE(modal->windowTitle(), QStringLiteral("Введите длину текста"));
        auto* field = modal->findChild<QLineEdit*>();
        QVERIFY(field);
        QCOMPARE(field->text(), QStringLiteral("0032"));
        QCOMPARE(field->cursorPosition(), 4);
        QVERIFY(modal->findChild<QLabel*>());
        QCOMPARE(modal->findChild<QLabel*>()->text(), QStringLiteral("длина строки"));
        if (escape) {
            QTest::keyClick(field, Qt::Key_Escape);
            return;
        }
        field->setText(answer);
        QTest::keyClick(field, Qt::Key_Return);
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

QAction* findAction(QWidget* window, const QString& text) {
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

void dropFiles(QWidget* target, const QList<QUrl>& urls, bool expectAccepted) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QCOMPARE(enter.isAccepted(), expectAccepted);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QCOMPARE(drop.isAccepted(), expectAccepted);
}

// The user's configuration folder of this test run: empty at the start, and nothing may be
// written into it.
QTemporaryDir& configFolder() {
    static QTemporaryDir folder;
    return folder;
}

}  // namespace

class DecoderWindowTest : public QObject {
    Q_OBJECT

public:
    // Before the application exists: Qt reads the configuration folder once, at the first use of
    // settings, so it has to be in place before anything could use them.
    static void initMain() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(configFolder().path())); }

private:
    std::unique_ptr<DecoderWindow> window;
    QTemporaryDir dir;
    QString startDir;

    void typeInto(QWidget* widget, const QString& text) {
        widget->setFocus();
        QTest::keyClicks(widget, text);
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
    }

    void cleanup() {
        window.reset();
        // By bytes: QDir cannot remove a file whose name is not UTF-8.
        std::filesystem::remove_all(nameBytes(dir.path()));
        QDir().mkpath(dir.path());
        QDir::setCurrent(startDir);
    }

    void windowAndGadgets() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Vintrel 1.3.2b"));
        QCOMPARE(window->centralWidget()->size(), QSize(1000, 640));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(window->inputEditor()->geometry(), QRect(0, 0, 500, 340));
        QCOMPARE(window->outputEditor()->geometry(), QRect(500, 0, 500, 340));
        QCOMPARE(window->widthSlider()->geometry(), QRect(500, 350, 500, 20));
        QCOMPARE(window->widthSlider()->minimum(), 0);
        QCOMPARE(window->widthSlider()->maximum(), 80);
        QCOMPARE(window->substitutionField()->geometry(), QRect(10, 590, 950, 20));
        QCOMPARE(window->substitutionField()->text(), QStringLiteral("podst"));
        QCOMPARE(window->substitutionField()->toolTip(), QStringLiteral("Подстановка"));
        QCOMPARE(window->substitutionField()->objectName(), QStringLiteral("podst"));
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
            QLineEdit* field = window->codeField(f.code);
            QCOMPARE(field->objectName(), QString::number(f.code));
            QCOMPARE(field->geometry(), f.geometry);
            QCOMPARE(field->toolTip(), f.toolTip);
            QCOMPARE(field->text(), f.text);
        }
        // Entries 10 and 13 must survive being shown in their single-line fields.
        QCOMPARE(window->table().entries[10], bytes("\n"));
        QCOMPARE(window->table().entries[13], bytes("\r"));
    }

    void codePageRoundTrip() {
        std::string all;
        for (int b = 1; b < 256; ++b) {
            all.push_back(static_cast<char>(b));
        }
        const QString shown = qStringFrom1251(all);
        QCOMPARE(QSet<QChar>(shown.begin(), shown.end()).size(), 255);
        QCOMPARE(cp1251FromQString(shown), all);
        QCOMPARE(cp1251FromUtf8(utf8From1251(all).toStdString()), all);
        QCOMPARE(cp1251FromQString(QStringLiteral("Ж☺")), bytes("\xC6?"));
        // The code page's own case mapping, checked against Qt's.
        for (int b = 1; b < 256; ++b) {
            const char c = static_cast<char>(b);
            const QChar ch = qStringFrom1251(std::string_view(&c, 1))[0];
            const std::string lower = cp1251FromQString(QString(ch.toLower()));
            const std::string upper = cp1251FromQString(QString(ch.toUpper()));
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
        window->widthSlider()->setValue(3);
        QCOMPARE(window->outputText(), bytes("ab\r\r\n\ncd\r\n"));
    }

    void typingDecodesLive() {
        typeInto(window->inputEditor(), "AbA");
        QCOMPARE(window->inputText(), bytes("AbA"));
        QCOMPARE(window->outputText(), bytes("AbA"));
        QTest::keyClick(window->inputEditor(), Qt::Key_Return);
        QCOMPARE(window->inputText(), bytes("AbA\r\n"));  // Enter gives CR LF
        QLineEdit* field = window->codeField('A');
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, "Z");
        QCOMPARE(window->table().entries['A'], bytes("Z"));
        QCOMPARE(window->outputText(), bytes("ZbZ\r\n"));
        QTest::keyClicks(field, "y");
        QCOMPARE(window->outputText(), bytes("ZybZy\r\n"));
    }

    void codeFieldZeroNeverReachesEntryZero() {
        window->setInputText("hello world");
        window->onMenu(CommandId::CapitalizeAfterSpace);
        QCOMPARE(window->outputText(), bytes("HelloWorld"));
        typeInto(window->codeField(0), "x");
        QCOMPARE(window->codeField(0)->text(), QStringLiteral("x{0}"));
        QCOMPARE(window->table().entries[0], bytes("{0}"));
        QCOMPARE(window->outputText(), bytes("hello world"));  // but it decoded again
        QVERIFY(formatTableFile(window->table()).starts_with("000={0}\r\n"));
        // A loaded zero byte takes the field's text, not the entry.
        writeFile(dir.filePath("z.bin"), QByteArray("a\0b", 3));
        window->loadTextFile(nameBytes(dir.filePath("z.bin")));
        QCOMPARE(window->inputText(), bytes("ax{0}b"));
    }

    void sliderSetsTitleAndWidth() {
        window->setInputText("abcdefghijklmnopqrstuvwxy");
        window->widthSlider()->setValue(10);
        QCOMPARE(window->windowTitle(), QStringLiteral("Vintrel 1.3, w:10"));
        QCOMPARE(window->outputText(), bytes("abcdefghij\r\nklmnopqrst\r\nuvwxy\r\n"));
        window->widthSlider()->setValue(0);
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
        QsciScintilla* out = window->outputEditor();
        out->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 40UL);
        typeInto(window->inputEditor(), "x");
        QCOMPARE(out->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 40L);
    }

    void highlightFollowsTheCaret() {
        window->setInputText("xA\r\ny");
        QsciScintilla* in = window->inputEditor();
        in->setFocus();
        in->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 1UL);
        QTRY_COMPARE_WITH_TIMEOUT(window->highlightedCode(), 65, 2000);  // the timer does it
        const QPalette marked = window->codeField(65)->palette();
        QCOMPARE(marked.color(QPalette::Base), QColor(0, 0, 255));
        QCOMPARE(marked.color(QPalette::Text), QColor(255, 255, 255));
        const QPalette plain = window->codeField(66)->palette();
        QVERIFY(plain.color(QPalette::Base) != QColor(0, 0, 255));

        in->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 2UL);
        window->highlightCodeAtCaret();
        QCOMPARE(window->highlightedCode(), 13);
        QCOMPARE(window->codeField(65)->palette().color(QPalette::Base), plain.color(QPalette::Base));

        in->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 5UL);  // end of the text
        window->highlightCodeAtCaret();
        QCOMPARE(window->highlightedCode(), 13);

        // In the output the decoded character counts: "p" shows as "П" (0xCF).
        window->onMenu(CommandId::KeyboardCapitals);
        window->setInputText("p");
        window->refreshOutput();
        window->outputEditor()->setFocus();
        window->outputEditor()->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
        window->highlightCodeAtCaret();
        QCOMPARE(window->highlightedCode(), 0xCF);

        // A focused code field leaves the marking alone.
        window->codeField(3)->setFocus();
        window->setInputText("a");
        window->highlightCodeAtCaret();
        QCOMPARE(window->highlightedCode(), 0xCF);
    }

    void menusAsBuilt() {
        // Title, then items as "id:text" ("-" a separator, ">" a submenu).
        const QStringList expected = {
            "Файло",
            "0:Сохранить набор...",
            "1:Открыть набор...",
            "-",
            "2:Выход",
            "Правка",
            "14:Вырезать\tCtrl+X",
            "15:Копировать\tCtrl+C",
            "-",
            "13:Вставить\tCtrl+V",
            "-",
            "16:Выбрать все\tCtrl+A",
            "-",
            "Текст",
            "4:Простой набор",
            "-",
            "3:Подстановка",
            "-",
            "5:Убрать коды 0-31",
            "6:Заменить коды 0-31 кроме 09/10/13 пробелами",
            "10:Убрать коды 0-31 кроме 09/10/13",
            "-",
            "8:qwerty/яверты",
            "7:QWERTY/ЯВЕРТЫ",
            "-",
            "9:Разбить длиной N...",
            ">CAPS LOCK",
            "11:После точки(.)",
            "12:после пробела",
        };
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
            QCOMPARE(window->codeField(0)->text(), step.field0);
        }
    }

    void selectAllShortcut() {
        QLineEdit* field = window->codeField(65);
        field->setFocus();
        field->setText("abc");
        field->deselect();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(field->selectedText(), QStringLiteral("abc"));

        QLineEdit* zero = window->codeField(0);
        zero->setFocus();
        zero->deselect();
        QTest::keyClick(zero, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(zero->selectedText().isEmpty());

        window->setInputText("some text");
        window->inputEditor()->setFocus();
        QTest::keyClick(window->inputEditor(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(window->inputEditor()->selectedText(), QStringLiteral("some text"));
        // Copy and paste through the menu act on the focused gadget.
        window->onMenu(CommandId::Copy);
        window->codeField(70)->setFocus();
        window->codeField(70)->selectAll();
        window->onMenu(CommandId::Paste);
        QCOMPARE(window->table().entries[70], bytes("some text"));
    }

    void fileDropsLoadTheFirstFile() {
        writeFile(dir.filePath("one.txt"), "first\r\nfile");
        writeFile(dir.filePath("two.txt"), "second");
        const QList<QUrl> urls = {QUrl::fromLocalFile(dir.filePath("one.txt")),
                                  QUrl::fromLocalFile(dir.filePath("two.txt")),
                                  QUrl::fromLocalFile(dir.filePath("three.txt"))};
        dropFiles(window->outputEditor()->viewport(), urls, true);
        QCOMPARE(window->inputText(), bytes("first\r\nfile"));
        QCOMPARE(window->outputText(), bytes("first\r\nfile"));

        dropFiles(window->codeField(100), {QUrl::fromLocalFile(dir.filePath("two.txt"))}, true);
        QCOMPARE(window->inputText(), bytes("second"));
        QCOMPARE(window->table().entries[100], bytes("d"));  // the field did not take the path as text

        dropFiles(window->centralWidget(), {QUrl("https://example.invalid/x.txt")}, false);
        QCOMPARE(window->inputText(), bytes("second"));

        // A dropped file that cannot be read names it; the input stays.
        auto seen = std::make_shared<SeenBox>();
        expectMessageBox(seen);
        dropFiles(window->inputEditor()->viewport(), {QUrl::fromLocalFile(dir.filePath("gone.txt"))}, true);
        QCOMPARE(seen->title, QStringLiteral("error"));
        QCOMPARE(seen->text, "Error reading\n" + dir.filePath("gone.txt"));
        QVERIFY(!seen->hadIcon);
        QCOMPARE(seen->buttons, 1);
        QCOMPARE(window->inputText(), bytes("second"));
    }

    void textLoadingEdgeCases() {
        window->setInputText("kept");
        writeFile(dir.filePath("empty.txt"), "");
        window->loadTextFile(nameBytes(dir.filePath("empty.txt")));
        QCOMPARE(window->inputText(), bytes("kept"));

        auto seen = std::make_shared<SeenBox>();
        expectMessageBox(seen);
        window->loadTextFile(nameBytes(dir.path()));
        QCOMPARE(seen->text, "Error reading\n" + dir.path());
        QCOMPARE(window->inputText(), bytes("kept"));

        writeFile(dir.filePath("bin"), QByteArray("A\0B\r\n", 5));
        window->loadTextFile(nameBytes(dir.filePath("bin")));
        QCOMPARE(window->inputText(), bytes("A{0}B\r\n"));
        QCOMPARE(window->outputText(), bytes("A{0}B\r\n"));
    }

    void splitRequester() {
        window->setInputText("abcdef");
        answerRequester("4");
        window->onMenu(CommandId::SplitLines);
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
            QSignalSpy quit(window.get(), &DecoderWindow::quitRequested);
            auto seen = std::make_shared<SeenBox>();
            // The requester answers, then the error box follows (closed with Escape: no quitting).
            whenModal([bad, seen](QWidget* modal) {
                auto* field = modal->findChild<QLineEdit*>();
                if (bad.escape) {
                    QTest::keyClick(field, Qt::Key_Escape);
                } else {
                    field->setText(bad.answer);
                    QTest::keyClick(field, Qt::Key_Return);
                }
                expectMessageBox(seen, true);
            });
            window->onMenu(CommandId::SplitLines);
            QCOMPARE(seen->title, QStringLiteral("Ошибка ввода"));
            QCOMPARE(seen->text, bad.shown);
            QCOMPARE(window->inputText(), bytes("abcdef"));
            QCOMPARE(quit.count(), 0);
            QVERIFY(!window->isQuitting());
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
        QSignalSpy quit(window.get(), &DecoderWindow::quitRequested);
        window->codeField(66)->setText("Beta");
        answerFileDialog("Сохранить файл как", dir.filePath("table"));
        window->onMenu(CommandId::SaveTable);
        const QByteArray saved = readFile(dir.filePath("table.charset"));
        QVERIFY(saved.startsWith("000={0}\r\n001=\x01\r\n"));
        QVERIFY(saved.contains("\r\n010=[10]\r\n"));
        QVERIFY(saved.contains("\r\n066=Beta\r\n"));

        window->onMenu(CommandId::KeyboardCapitals);
        answerFileDialog("Открыть файл", dir.filePath("table.charset"));
        window->onMenu(CommandId::OpenTable);
        QCOMPARE(window->codeField(66)->text(), QStringLiteral("Beta"));
        QCOMPARE(window->codeField(0)->text(), QStringLiteral("{0}"));
        QCOMPARE(window->table().entries['p'], bytes("p"));
        QCOMPARE(window->table().entries[10], bytes("\n"));

        answerFileDialog("Сохранить файл как", dir.filePath("UPPER.CHARSET"));
        window->onMenu(CommandId::SaveTable);
        QVERIFY(QFileInfo::exists(dir.filePath("UPPER.CHARSET")));
        QVERIFY(!QFileInfo::exists(dir.filePath("UPPER.CHARSET.charset")));

        // Only the named entries change, and the output follows.
        writeFile(dir.filePath("one.charset"), "066=XY\r\n");
        window->setInputText("ABC");
        answerFileDialog("Открыть файл", dir.filePath("one.charset"));
        window->onMenu(CommandId::OpenTable);
        QCOMPARE(window->outputText(), bytes("AXYC"));
        QCOMPARE(quit.count(), 0);
    }

    void tableFileErrors() {
        auto seen = std::make_shared<SeenBox>();
        whenModal([this, seen](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            dialog->selectFile(dir.filePath("missing.charset"));
            QMetaObject::invokeMethod(dialog, "accept");
            expectMessageBox(seen);
        });
        window->onMenu(CommandId::OpenTable);
        QCOMPARE(seen->title, QStringLiteral("Ошибка"));
        QCOMPARE(seen->text, "Ошибка чтения\n" + dir.filePath("missing.charset"));

        // The extension makes the chosen name a folder: it cannot be created.
        QVERIFY(QDir(dir.path()).mkdir("folder.charset"));
        auto created = std::make_shared<SeenBox>();
        whenModal([this, created](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            dialog->selectFile(dir.filePath("folder"));
            QMetaObject::invokeMethod(dialog, "accept");
            expectMessageBox(created);
        });
        window->onMenu(CommandId::SaveTable);
        QCOMPARE(created->title, QStringLiteral("Ошибка"));
        QCOMPARE(created->text, "Ошибка создания файла\n" + dir.filePath("folder.charset"));

        // A cancelled dialog shows nothing and writes nothing.
        whenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        window->onMenu(CommandId::SaveTable);
        QVERIFY(!window->isQuitting());
    }

    void entryMixingBreaksIsNotSaved() {
        QLineEdit* lf = window->codeField(10);
        lf->setText("\nx");
        window->codeField(200)->setText(QStringLiteral("a\rb"));
        QCOMPARE(window->table().entries[10], bytes("\nx"));
        auto seen = std::make_shared<SeenBox>();
        expectMessageBox(seen);
        window->onMenu(CommandId::SaveTable);  // refused before any dialog opens
        QCOMPARE(seen->title, QStringLiteral("Ошибка"));
        QVERIFY(seen->text.endsWith("Записи: 10, 200"));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void quitPaths() {
        QSignalSpy quit(window.get(), &DecoderWindow::quitRequested);
        window->setInputText("unsaved");
        QTest::keyClick(window->inputEditor(), Qt::Key_Escape);
        QCOMPARE(quit.count(), 1);
        QVERIFY(window->isQuitting());
    }

    void quitByMenuAndCloseBox() {
        QSignalSpy quit(window.get(), &DecoderWindow::quitRequested);
        QAction* exit = findAction(window.get(), "Выход");
        QVERIFY(exit);
        exit->trigger();
        QCOMPARE(quit.count(), 1);
        window = std::make_unique<DecoderWindow>();
        QSignalSpy closed(window.get(), &DecoderWindow::quitRequested);
        window->show();
        window->close();
        QCOMPARE(closed.count(), 1);
    }

    void startUpLoads() {
        window.reset();
        writeFile(dir.filePath("arg.txt"), "from the command line");
        {
            DecoderWindow w;
            w.loadStartupFiles({"vintrel", nameBytes(dir.filePath("arg.txt"))});
            QCOMPARE(w.inputText(), bytes("from the command line"));
        }
        writeFile(dir.filePath("scrolly.txt"), QByteArray("scrolly\0", 8));
        {
            DecoderWindow w;
            w.loadStartupFiles({"vintrel", nameBytes(dir.filePath("arg.txt"))});
            QCOMPARE(w.inputText(), bytes("scrolly{0}"));
            QCOMPARE(w.outputText(), bytes("scrolly{0}"));
        }
        writeFile(dir.filePath("scrolly.txt"), "");
        {
            DecoderWindow w;
            w.loadStartupFiles({"vintrel"});
            QCOMPARE(w.inputText(), bytes(""));
        }
    }

    void failedSaveKeepsTheOldTable() {
        const QByteArray old = "065=old\r\n";
        writeFile(dir.filePath("table.charset"), old);
        auto seen = std::make_shared<SeenBox>();
        whenModal([this, seen](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            dialog->selectFile(dir.filePath("table"));
            QMetaObject::invokeMethod(dialog, "accept");
            expectMessageBox(seen);
        });
        {
            const kit_test::FileSizeLimit fullDisk(100);  // the new table is about 1800 bytes
            window->onMenu(CommandId::SaveTable);
        }
        QCOMPARE(seen->title, QStringLiteral("Ошибка"));
        QCOMPARE(seen->text, "Ошибка создания файла\n" + dir.filePath("table.charset"));
        QCOMPARE(readFile(dir.filePath("table.charset")), old);
        QCOMPARE(kit_test::folderNames(nameBytes(dir.path())), std::set<std::string>{"table.charset"});
    }

    void namesThatAreNotUtf8() {
        const std::string name = nameBytes(dir.path()) + "/" + kit_test::kNonUtf8Name + ".txt";
        kit_test::writeBytes(name, "named in 1251");
        window->loadStartupFiles({"vintrel", name});
        QCOMPARE(window->inputText(), bytes("named in 1251"));

        window->setInputText("");
        QMimeData mime;
        mime.setData("text/uri-list", kit_test::uriListOf({name}));
        QVERIFY(
            kit_test::sendDrop(window->inputEditor()->viewport(), {10, 10}, mime, Qt::CopyAction).dropped);
        QCOMPARE(window->inputText(), bytes("named in 1251"));

        // Such a name is shown with replacement characters, only in the message.
        const std::string missing = nameBytes(dir.path()) + "/" + kit_test::kNonUtf8Name + ".gone";
        auto seen = std::make_shared<SeenBox>();
        expectMessageBox(seen);
        window->loadTextFile(missing);
        QCOMPARE(seen->text, "Error reading\n" + dir.path() + "/\uFFFD\uFFFD\uFFFD.gone");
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
            {"input editor", window->inputEditor()->viewport(), true},
            {"output editor", window->outputEditor()->viewport(), true},
            {"code field", window->codeField(100), true},
            {"substitution field", window->substitutionField(), true},
            {"slider", window->widthSlider(), false},
            {"client area", window->centralWidget(), false},
        };
        struct Offer {
            const char* name;
            Qt::DropActions actions;
            Qt::KeyboardModifiers keys;
            bool taken;
        };
        const Offer offers[] = {
            {"copy or move, Shift held", Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, true},
            {"move only", Qt::MoveAction, Qt::NoModifier, false},
            {"copy", Qt::CopyAction, Qt::NoModifier, true},
        };
        for (const Target& target : targets) {
            for (const Offer& offer : offers) {
                for (const QMimeData* mime : {&files, &text}) {
                    const bool isFile = mime == &files;
                    const QString row =
                        QString("%1, %2, %3").arg(target.name, offer.name, isFile ? "file" : "text");
                    window->setInputText("");
                    window->refreshOutput();
                    window->codeField(100)->setText("d");
                    window->substitutionField()->setText("podst");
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
        };
        const QString zero(QChar(0));
        const Case cases[] = {
            {"paste cut at a zero character", "ab", 1, "x" + zero + "y", How::CtrlV, "axb", 2},
            {"paste that starts with a zero character", "ab", 2, zero + "z", How::CtrlV, "ab", 2},
            {"paste through the menu", "", 0, "q" + zero + "r", How::Menu, "q", 1},
            {"paste of a character 1251 has not", "XY", 1, "a\u263Ab", How::CtrlV, "Xa?bY", 4},
            {"paste of a character beyond 16 bits", "", 0, "\U0001F600!", How::CtrlV, "?!", 2},
            {"typed character 1251 has not", "ab", 2, "\u263A", How::Typed, "ab?", 3},
            {"typed Cyrillic stays", "", 0, "\u0416", How::Typed, "\u0416", 1},
        };
        struct Field {
            QLineEdit* field;
            int entry;  // -1: the field writes no entry
        };
        const Field fields[] = {
            {window->codeField(65), 65}, {window->codeField(0), -1}, {window->substitutionField(), -1}};
        for (const Field& f : fields) {
            for (const Case& c : cases) {
                if (c.how == How::Menu && f.field == window->codeField(0)) {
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
                    QVERIFY2(window->table().entries[static_cast<std::size_t>(f.entry)] ==
                                 cp1251FromQString(c.shown),
                             qPrintable(row));
                }
            }
        }

        // The mended insertion is one step of the undo history, like any paste.
        QLineEdit* field = window->codeField(66);
        field->setFocus();
        field->setText("ab");
        QApplication::clipboard()->setText("\u263A" + zero + "z");
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("ab?"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("ab"));
        QCOMPARE(window->table().entries[66], bytes("ab"));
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
        whenModal([this](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            dialog->setDirectory(dir.filePath("other"));
            dialog->selectFile("t.charset");
            QMetaObject::invokeMethod(dialog, "accept");
        });
        window->onMenu(CommandId::OpenTable);
        QCOMPARE(window->table().entries[65], bytes("Q"));
        // Save: cancelled once, then saved.
        whenModal([](QWidget* modal) { QMetaObject::invokeMethod(modal, "reject"); });
        window->onMenu(CommandId::SaveTable);
        answerFileDialog("Сохранить файл как", dir.filePath("other/saved"));
        window->onMenu(CommandId::SaveTable);
        QVERIFY(QFileInfo::exists(dir.filePath("other/saved.charset")));
        window.reset();
        QCOMPARE(
            QDir(configFolder().path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    }
};

QTEST_MAIN(DecoderWindowTest)
#include "decoder_window_test.moc"

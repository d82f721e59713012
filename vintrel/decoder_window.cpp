// The decoder window: input and output editors, width slider, substitution field,
// the 256 code fields, the menus, and the handlers that answer every event.
#include "decoder_window.h"

#include <limits>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>
#include <Qsci/qsciscintilla.h>

#include "file_access.h"
#include "table_files.h"
#include "text_transforms.h"

namespace vintrel {

namespace {

// ---- Code page 1251 <-> Unicode -------------------------------------------------------

struct CodePageTables {
    std::array<char16_t, 256> unicode{};          // byte -> character
    std::array<unsigned char, 65536> byte{};      // character -> byte ('?' where 1251 has none)
    std::array<std::array<char, 4>, 256> utf8{};  // byte -> its UTF-8 form
    std::array<unsigned char, 256> utf8Length{};

    CodePageTables() {
        byte.fill('?');
        QStringDecoder decoder("windows-1251");
        for (int b = 0; b < 256; ++b) {
            char16_t c = static_cast<char16_t>(b);
            if (b >= 0x80 && decoder.isValid()) {
                const char raw = static_cast<char>(b);
                const QString decoded = decoder.decode(QByteArrayView(&raw, 1));
                // 0x98 has no character in 1251: it keeps the C1 control of the same number,
                // so that every byte still has a character of its own.
                if (decoded.size() == 1 && decoded[0] != QChar::ReplacementCharacter &&
                    byte[decoded[0].unicode()] == '?') {
                    c = decoded[0].unicode();
                }
            }
            unicode[static_cast<std::size_t>(b)] = c;
            byte[c] = static_cast<unsigned char>(b);
            auto& out = utf8[static_cast<std::size_t>(b)];
            unsigned char& length = utf8Length[static_cast<std::size_t>(b)];
            if (c < 0x80) {
                out[0] = static_cast<char>(c);
                length = 1;
            } else if (c < 0x800) {
                out[0] = static_cast<char>(0xC0 | (c >> 6));
                out[1] = static_cast<char>(0x80 | (c & 0x3F));
                length = 2;
            } else {
                out[0] = static_cast<char>(0xE0 | (c >> 12));
                out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out[2] = static_cast<char>(0x80 | (c & 0x3F));
                length = 3;
            }
        }
        byte['?'] = '?';
    }
};

const CodePageTables& codePage() {
    static const CodePageTables tables;
    return tables;
}

// ---- Menus --------------------------------------------------------------------------------

enum class MenuRowKind { Title, Item, Separator, Submenu, SubmenuItem };

struct MenuRow {
    MenuRowKind kind;
    const char* text;
    CommandId command;  // used by Item and SubmenuItem rows only
};

// The menu bar, top to bottom; "\t" separates the shortcut hint shown at the right.
constexpr MenuRow kMenuTable[] = {
    {MenuRowKind::Title, "Файло", CommandId::SaveTable},
    {MenuRowKind::Item, "Сохранить набор...", CommandId::SaveTable},
    {MenuRowKind::Item, "Открыть набор...", CommandId::OpenTable},
    {MenuRowKind::Separator, "", CommandId::SaveTable},
    {MenuRowKind::Item, "Выход", CommandId::Quit},
    {MenuRowKind::Title, "Правка", CommandId::SaveTable},
    {MenuRowKind::Item, "Вырезать\tCtrl+X", CommandId::Cut},
    {MenuRowKind::Item, "Копировать\tCtrl+C", CommandId::Copy},
    {MenuRowKind::Separator, "", CommandId::SaveTable},
    {MenuRowKind::Item, "Вставить\tCtrl+V", CommandId::Paste},
    {MenuRowKind::Separator, "", CommandId::SaveTable},
    {MenuRowKind::Item, "Выбрать все\tCtrl+A", CommandId::SelectAll},
    {MenuRowKind::Separator, "", CommandId::SaveTable},
    {MenuRowKind::Title, "Текст", CommandId::SaveTable},
    {MenuRowKind::Item, "Простой набор", CommandId::SimpleSet},
    {MenuRowKind::Separator, "", CommandId::SaveTable},
    {MenuRowKind::Item, "Подстановка", CommandId::SubstitutionString},
    {MenuRowKind::Separator, "", CommandId::SaveTable},
    {MenuRowKind::Item, "Убрать коды 0-31", CommandId::BlankControls},
    {MenuRowKind::Item, "Заменить коды 0-31 кроме 09/10/13 пробелами", CommandId::BlankControlsKeepBreaks},
    {MenuRowKind::Item, "Убрать коды 0-31 кроме 09/10/13", CommandId::DropControlsKeepBreaks},
    {MenuRowKind::Separator, "", CommandId::SaveTable},
    {MenuRowKind::Item, "qwerty/яверты", CommandId::KeyboardLowerCase},
    {MenuRowKind::Item, "QWERTY/ЯВЕРТЫ", CommandId::KeyboardCapitals},
    {MenuRowKind::Separator, "", CommandId::SaveTable},
    {MenuRowKind::Item, "Разбить длиной N...", CommandId::SplitLines},
    {MenuRowKind::Submenu, "CAPS LOCK", CommandId::SaveTable},
    {MenuRowKind::SubmenuItem, "После точки(.)", CommandId::CapitalizeAfterDot},
    {MenuRowKind::SubmenuItem, "после пробела", CommandId::CapitalizeAfterSpace},
};

const char* const kTableFilter = "Charset (*.charset)";

// ---- Single-line fields ----------------------------------------------------------------------

// Whether a field's text is what the table stores of it: no zero character (a text ends there)
// and only characters that code page 1251 has.
bool storable(const QString& text) {
    return !text.contains(QChar(0)) && qStringFrom1251(cp1251FromQString(text)) == text;
}

// Text going into a field, as it is stored: cut at its first zero character, and every
// character that 1251 has not turned into the "?" that it becomes in the table.
QString storedForm(const QString& text) {
    const qsizetype zero = text.indexOf(QChar(0));
    return qStringFrom1251(cp1251FromQString(zero < 0 ? text : text.left(zero)));
}

// Refuses a change that would leave the field with text that is not storable, and keeps it for
// the field to make again in its stored form.
class StorableText : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& text, int& pos) const override {
        if (storable(text)) {
            return Acceptable;
        }
        refused = {text, pos};
        return Invalid;
    }

    struct Change {
        QString text;
        int cursor;
    };
    mutable std::optional<Change> refused;
};

// A single-line edit field that shows what is stored: whatever is typed, pasted or dropped into
// it is cut at its first zero character, and a character that 1251 has not shows as "?" at once.
// The field first refuses such an insertion (taking it back exactly, undo history included) and
// then inserts the stored form in its place, so the cursor ends after it and undo still works.
class SingleLineField : public QLineEdit {
public:
    explicit SingleLineField(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
        guard = new StorableText(this);  // not in the initialiser list: making it sends this field an event
        setValidator(guard);
    }

    // Makes again, in its stored form, an insertion that the field has just refused.
    void settleInput() {
        if (!guard || !guard->refused) {
            return;
        }
        const StorableText::Change refused = *guard->refused;
        guard->refused.reset();
        const QString now = text();
        if (!storable(now)) {
            setText(storedForm(now));  // set from outside, not typed: nothing to take back
            return;
        }
        // The refused change replaced the selection (or nothing at the cursor) by the inserted
        // text, and ended with the cursor after it; the field is back as it was before.
        const int start = hasSelectedText() ? selectionStart() : cursorPosition();
        const int end = hasSelectedText() ? selectionEnd() : start;
        const qsizetype kept = now.size() - end;
        if (refused.cursor >= start && refused.text.size() - refused.cursor == kept &&
            refused.text.startsWith(QStringView(now).left(start)) &&
            refused.text.endsWith(QStringView(now).right(kept))) {
            insert(storedForm(refused.text.mid(start, refused.cursor - start)));
        } else {
            QString whole = refused.text;  // some other kind of change: keep its text, stored
            whole.remove(QChar(0));
            setText(storedForm(whole));
        }
    }

protected:
    bool event(QEvent* event) override {
        const bool handled = QLineEdit::event(event);
        settleInput();  // after a key, an input method, a drop or a paste from the context menu
        return handled;
    }

private:
    StorableText* guard = nullptr;
};

void settleInput(QLineEdit* field) {
    if (auto* single = dynamic_cast<SingleLineField*>(field)) {
        single->settleInput();
    }
}

// The modal requester of "Разбить длиной N...": one field, one OK button; Escape or the
// close box cancel, and a cancelled requester answers with the empty string.
QString askLineLength(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName("lineLengthRequester");
    dialog.setWindowTitle(QStringLiteral("Введите длину текста"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("длина строки"), &dialog));
    auto* answer = new SingleLineField(QStringLiteral("0032"), &dialog);
    answer->setCursorPosition(static_cast<int>(answer->text().size()));
    layout->addWidget(answer);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    return answer->text();
}

QString joinNumbers(const std::vector<int>& numbers) {
    QStringList parts;
    for (int n : numbers) {
        parts << QString::number(n);
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace

// ---- Conversions --------------------------------------------------------------------------

QByteArray utf8From1251(std::string_view bytes) {
    const CodePageTables& cp = codePage();
    // Sized exactly first: a large text should not fault in three times its size.
    std::size_t size = 0;
    for (char c : bytes) {
        size += cp.utf8Length[static_cast<unsigned char>(c)];
    }
    QByteArray result;
    result.resize(static_cast<qsizetype>(size));
    char* out = result.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            *out++ = c;
        } else {
            const auto& form = cp.utf8[b];
            for (unsigned char i = 0; i < cp.utf8Length[b]; ++i) {
                *out++ = form[i];
            }
        }
    }
    return result;
}

std::string cp1251FromUtf8(std::string_view utf8) {
    const CodePageTables& cp = codePage();
    std::string result;
    result.resize(utf8.size());
    char* out = result.data();
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            *out++ = static_cast<char>(lead);
            ++i;
            continue;
        }
        std::size_t length = 1;
        char32_t c = 0xFFFD;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
        }
        if (length > 1 && i + length <= size) {
            c = lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k) {
                if ((in[i + k] & 0xC0) != 0x80) {
                    c = 0xFFFD;
                    length = k;
                    break;
                }
                c = (c << 6) | (in[i + k] & 0x3F);
            }
        } else {
            length = 1;
        }
        *out++ = static_cast<char>(c < 0x10000 ? cp.byte[c] : '?');
        i += length;
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

QString qStringFrom1251(std::string_view bytes) {
    const CodePageTables& cp = codePage();
    QString result;
    result.resize(static_cast<qsizetype>(bytes.size()));
    QChar* out = result.data();
    for (char c : bytes) {
        *out++ = QChar(cp.unicode[static_cast<unsigned char>(c)]);
    }
    return result;
}

std::string cp1251FromQString(const QString& text) {
    const CodePageTables& cp = codePage();
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;  // a character outside the 16-bit range: 1251 has none of those
        }
        result.push_back(c.isSurrogate() ? '?' : static_cast<char>(cp.byte[c.unicode()]));
    }
    return result;
}

// ---- Window arithmetic --------------------------------------------------------------------

QPoint codeFieldPosition(int code) {
    return {8 + 30 * (code % 32), 380 + 24 * (code / 32)};
}

QString codeFieldToolTip(int code) {
    const char byte = static_cast<char>(code);
    return QString::number(code) + QLatin1Char(':') +
           (code == 0 ? QString() : qStringFrom1251(std::string_view(&byte, 1)));
}

QString widthTitle(int width) {
    return QStringLiteral("Vintrel 1.3, w:") + QString::number(width);
}

// ---- The window ---------------------------------------------------------------------------

DecoderWindow::DecoderWindow(QWidget* parent) : QMainWindow(parent) {
    // No settings file: Qt's own file dialog writes its history, last folder and view state to
    // the user's settings when it closes. "/dev/null" is no folder, so no file can be made under
    // it, not even by root, and every run starts from the same state.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));

    // No maximise button and a fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Vintrel 1.3.2b"));

    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    const QFont courier(QStringLiteral("Courier"), 8);
    auto makeEditor = [&](int id, const char* name, int x) {
        auto* editor = new QsciScintilla(client);
        editor->setObjectName(name);
        editor->setProperty("gadgetId", id);
        editor->viewport()->setProperty("gadgetId", id);
        editor->setGeometry(x, 0, 500, 340);
        editor->setUtf8(true);
        editor->setEolMode(QsciScintilla::EolWindows);
        editor->setFont(courier);
        for (int margin = 0; margin < 5; ++margin) {
            editor->setMarginWidth(margin, 0);
        }
        editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1UL);
        editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);
        editor->setFrameShape(QFrame::StyledPanel);
        editor->setFrameShadow(QFrame::Sunken);
        return editor;
    };
    input = makeEditor(kInputEditorId, "inputEditor", 0);
    output = makeEditor(kOutputEditorId, "outputEditor", 500);
    // The output is replaced on every decode: an undo history would only grow.
    output->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
    connect(input, &QsciScintilla::textChanged, this,
            [this] { onGadget(kInputEditorId, GadgetEvent::Change); });

    setAcceptDrops(true);
    qApp->installEventFilter(this);  // Escape, Control+A and file drops anywhere on the window

    highlightTimer = new QTimer(this);
    highlightTimer->setInterval(kHighlightPeriodMs);
    connect(highlightTimer, &QTimer::timeout, this, &DecoderWindow::highlightCodeAtCaret);
    highlightTimer->start();

    slider = new QSlider(Qt::Horizontal, client);
    slider->setObjectName("widthSlider");
    slider->setProperty("gadgetId", kWidthSliderId);
    slider->setGeometry(500, 350, 500, 20);
    slider->setRange(0, kMaxLineWidth);
    slider->setValue(0);
    connect(slider, &QSlider::valueChanged, this, [this] { onGadget(kWidthSliderId, GadgetEvent::Change); });

    substitution = new SingleLineField(QStringLiteral("podst"), client);
    substitution->setObjectName("podst");
    substitution->setProperty("gadgetId", kSubstitutionFieldId);
    substitution->setGeometry(10, 590, 950, 20);
    substitution->setToolTip(QStringLiteral("Подстановка"));

    buildMenus();

    auto* selectAll = new QAction(this);
    selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    selectAll->setShortcutContext(Qt::WindowShortcut);
    connect(selectAll, &QAction::triggered, this, [this] { onMenu(CommandId::SelectAll); });
    addAction(selectAll);

    createCodeFields(client);
    mirrorFields(applyPreset(substitutionTable, PresetKind::SimpleSet));

    adjustSize();
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void DecoderWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* menu = nullptr;
    QMenu* submenu = nullptr;
    for (const MenuRow& row : kMenuTable) {
        const QString text = QString::fromUtf8(row.text);
        switch (row.kind) {
            case MenuRowKind::Title:
                menu = bar->addMenu(text);
                // Every separator of the table is shown, the one that closes "Правка" included.
                menu->setSeparatorsCollapsible(false);
                submenu = nullptr;
                break;
            case MenuRowKind::Separator:
                menu->addSeparator();
                break;
            case MenuRowKind::Submenu:
                submenu = menu->addMenu(text);
                break;
            case MenuRowKind::Item:
            case MenuRowKind::SubmenuItem: {
                QMenu* target = row.kind == MenuRowKind::SubmenuItem ? submenu : menu;
                QAction* action = target->addAction(text);
                const CommandId command = row.command;
                action->setData(static_cast<int>(command));
                connect(action, &QAction::triggered, this, [this, command] { onMenu(command); });
                break;
            }
        }
    }
}

void DecoderWindow::createCodeFields(QWidget* client) {
    for (int k = 0; k < kEntryCount; ++k) {
        auto* field = new SingleLineField(QString(), client);
        field->setObjectName(QString::number(k));
        field->setProperty("gadgetId", k);
        field->setMaxLength(std::numeric_limits<int>::max());
        field->setGeometry(QRect(codeFieldPosition(k), QSize(20, 20)));
        field->setToolTip(codeFieldToolTip(k));
        connect(field, &QLineEdit::textChanged, this, [this, k] { onGadget(k, GadgetEvent::Change); });
        codeFields[static_cast<std::size_t>(k)] = field;
    }
    fieldPalette = codeFields[0]->palette();
}

void DecoderWindow::loadStartupFiles(const std::vector<std::string>& arguments) {
    if (arguments.size() > 1) {
        loadTextFile(arguments[1]);
    }
    const QFileInfo scrolly(QStringLiteral("scrolly.txt"));
    if (scrolly.isFile() && scrolly.size() > 0) {
        loadTextFile("scrolly.txt");
    }
}

// ---- Event table --------------------------------------------------------------------------

void DecoderWindow::onMenu(CommandId command) {
    switch (command) {
        case CommandId::SaveTable:
            saveTableFile();
            break;
        case CommandId::OpenTable:
            openTableFile();
            break;
        case CommandId::Quit:
            requestQuit();
            break;
        case CommandId::SubstitutionString:
            mirrorFields(applySubstitutionString(substitutionTable, cp1251FromQString(substitution->text())));
            break;
        case CommandId::SimpleSet:
            mirrorFields(applyPreset(substitutionTable, PresetKind::SimpleSet));
            break;
        case CommandId::BlankControls:
            mirrorFields(applyPreset(substitutionTable, PresetKind::BlankControls));
            break;
        case CommandId::BlankControlsKeepBreaks:
            mirrorFields(applyPreset(substitutionTable, PresetKind::BlankControlsKeepBreaks));
            break;
        case CommandId::DropControlsKeepBreaks:
            mirrorFields(applyPreset(substitutionTable, PresetKind::DropControlsKeepBreaks));
            break;
        case CommandId::KeyboardCapitals:
            mirrorFields(applyKeyboardPairs(substitutionTable, false));
            break;
        case CommandId::KeyboardLowerCase:
            mirrorFields(applyKeyboardPairs(substitutionTable, true));
            break;
        case CommandId::SplitLines:
            splitInputLines();
            break;
        case CommandId::CapitalizeAfterDot:
            capitalizeAfterDot();
            break;
        case CommandId::CapitalizeAfterSpace:
            capitalizeAfterSpace();
            break;
        case CommandId::Cut:
        case CommandId::Copy:
        case CommandId::Paste:
        case CommandId::SelectAll:
            editFocusedGadget(command);
            break;
    }
}

void DecoderWindow::onGadget(int gadgetId, GadgetEvent type) {
    // A changed code field other than 0 writes its entry; code field 0 never reaches entry 0.
    if (type == GadgetEvent::Change && gadgetId >= 1 && gadgetId < kEntryCount) {
        substitutionTable.entries[static_cast<std::size_t>(gadgetId)] =
            cp1251FromQString(codeFields[static_cast<std::size_t>(gadgetId)]->text());
    }

    if (gadgetId == kWidthSliderId) {
        setWindowTitle(widthTitle(slider->value()));
        refreshOutput();
    } else if (gadgetId >= 0 && gadgetId <= kInputEditorId) {
        // A preset writes many fields at once and decodes once when it is done.
        if (!updatingFields) {
            refreshOutput();
        }
    }
    // The output editor (257) and the substitution field (300) are not answered.
}

void DecoderWindow::onDrop(const std::vector<std::string>& paths) {
    // Only the first dropped file is loaded.
    if (!paths.empty()) {
        loadTextFile(paths.front());
    }
}

void DecoderWindow::onClose() {
    requestQuit();
}

void DecoderWindow::requestQuit() {
    if (quitting) {
        return;
    }
    quitting = true;
    highlightTimer->stop();
    emit quitRequested();
}

// ---- Decoding -----------------------------------------------------------------------------

std::string DecoderWindow::editorText(const QsciScintilla* editor) {
    // Read the editor's own buffer in place rather than copying it out first.
    const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* text =
        static_cast<const char*>(editor->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    if (!text || length <= 0) {
        return std::string();
    }
    return cp1251FromUtf8(std::string_view(text, static_cast<std::size_t>(length)));
}

void DecoderWindow::setEditorText(QsciScintilla* editor, std::string_view text) {
    // Handed over with its length: SCI_SETTEXT takes a C string and would stop at a zero byte.
    const QByteArray utf8 = utf8From1251(text);
    editor->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    editor->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()),
                          utf8.constData());
}

std::string DecoderWindow::inputText() const {
    return editorText(input);
}

std::string DecoderWindow::outputText() const {
    return editorText(output);
}

void DecoderWindow::setInputText(std::string_view text) {
    const QSignalBlocker blocker(input);
    setEditorText(input, text);
    // A replaced text starts a new history, as a replaced edit-control text does.
    input->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
}

void DecoderWindow::refreshOutput() {
    decodeTextInto(substitutionTable, inputText(), slider->value(), decodedBuffer);
    // Keep the same region of the output in view across the replacement.
    const long firstLine = output->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    setEditorText(output, decodedBuffer);
    output->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(firstLine));
}

void DecoderWindow::mirrorFields(const WrittenFields& written) {
    updatingFields = true;
    for (int k = 0; k < kEntryCount; ++k) {
        if (!written.test(static_cast<std::size_t>(k))) {
            continue;
        }
        QLineEdit* field = codeFields[static_cast<std::size_t>(k)];
        field->setText(qStringFrom1251(substitutionTable.entries[static_cast<std::size_t>(k)]));
        field->setCursorPosition(0);  // a narrow field shows the start of a long entry
    }
    updatingFields = false;
    refreshOutput();
}

// ---- Highlight ----------------------------------------------------------------------------

void DecoderWindow::highlightCodeAtCaret() {
    const int focused = gadgetIdOf(focusWidget());
    if (focused != kInputEditorId && focused != kOutputEditorId) {
        return;
    }
    const QsciScintilla* editor = focused == kInputEditorId ? input : output;
    const long start = editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (start >= length) {
        return;  // caret at the end: the previous marking stays
    }
    // The character just after the caret: one UTF-8 sequence of at most 4 bytes.
    std::string sequence;
    for (long pos = start; pos < length && pos < start + 4; ++pos) {
        const auto byte = static_cast<char>(
            editor->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(pos)));
        if (pos > start && (static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
            break;
        }
        sequence.push_back(byte);
    }
    const std::string bytes = cp1251FromUtf8(sequence);
    if (bytes.empty()) {
        return;
    }
    const int code = static_cast<unsigned char>(bytes[0]);

    for (int k = 0; k < kEntryCount; ++k) {
        QLineEdit* field = codeFields[static_cast<std::size_t>(k)];
        if (k == code) {
            QPalette marked = fieldPalette;
            marked.setColor(QPalette::Base, QColor(0, 0, 255));
            marked.setColor(QPalette::Text, QColor(255, 255, 255));
            field->setPalette(marked);
        } else if (k == highlighted) {
            field->setPalette(fieldPalette);
        }
    }
    highlighted = code;
}

// ---- Text transforms ----------------------------------------------------------------------

void DecoderWindow::splitInputLines() {
    const std::string text = inputText();
    const QString answer = askLineLength(this);
    const std::optional<std::int32_t> length = lineLengthFromAnswer(cp1251FromQString(answer));
    if (!length) {
        showMessage(QStringLiteral("Ошибка ввода"), QStringLiteral("Введено:\n") + answer);
        return;
    }
    setInputText(cutIntoLines(text, static_cast<std::size_t>(*length)));
    refreshOutput();
}

void DecoderWindow::capitalizeAfterDot() {
    const std::string text = inputText();
    if (!text.empty()) {
        setEditorText(output, vintrel::capitalizeAfterDot(text));
    }
}

void DecoderWindow::capitalizeAfterSpace() {
    const std::string text = inputText();
    if (!text.empty()) {
        setEditorText(output, vintrel::capitalizeAfterSpace(text));
    }
}

// ---- Files --------------------------------------------------------------------------------

void DecoderWindow::saveTableFile() {
    // Refused before anything is asked or written: the line format cannot hold such entries.
    const std::vector<int> unsavable = entriesWithLineBreaks(substitutionTable);
    if (!unsavable.empty()) {
        showMessage(QStringLiteral("Ошибка"),
                    QStringLiteral("Набор не сохранён: записи, где перевод строки (коды 10, 13) стоит "
                                   "вместе с другими символами, нельзя записать в файл.\nЗаписи: ") +
                        joinNumbers(unsavable));
        return;
    }
    QFileDialog dialog(this, QStringLiteral("Сохранить файл как"), QDir::currentPath(),
                       QString::fromUtf8(kTableFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().value(0).isEmpty()) {
        return;
    }
    const QByteArray chosen = QFile::encodeName(dialog.selectedFiles().value(0));
    const std::string name = withCharsetExtension(chosen.toStdString());
    const QString shownName = QFile::decodeName(QByteArray::fromStdString(name));
    switch (writeTableFile(std::filesystem::path(name), substitutionTable)) {
        case FileOutcome::Done:
            break;
        case FileOutcome::CannotCreate:
        case FileOutcome::CannotRead:
        case FileOutcome::HasLineBreaks:
            showMessage(QStringLiteral("Ошибка"), QStringLiteral("Ошибка создания файла\n") + shownName);
            break;
    }
}

void DecoderWindow::openTableFile() {
    QFileDialog dialog(this, QStringLiteral("Открыть файл"), QDir::currentPath(),
                       QString::fromUtf8(kTableFilter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Any name is taken: one that does not exist gets the program's own reading error.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().value(0).isEmpty()) {
        return;
    }
    const QString name = dialog.selectedFiles().value(0);
    const std::optional<std::string> bytes =
        readWholeFile(std::filesystem::path(QFile::encodeName(name).toStdString()));
    if (!bytes) {
        showMessage(QStringLiteral("Ошибка"), QStringLiteral("Ошибка чтения\n") + name);
        return;
    }
    mirrorFields(applyTableFile(substitutionTable, *bytes));
}

void DecoderWindow::loadTextFile(const std::string& path) {
    const std::optional<std::string> bytes = readWholeFile(std::filesystem::path(path));
    if (!bytes) {
        // Shown as text only here: a byte that is not UTF-8 shows as a replacement character.
        showMessage(QStringLiteral("error"), QStringLiteral("Error reading\n") + QString::fromUtf8(path));
        return;
    }
    if (!bytes->empty()) {
        std::array<std::string, kEntryCount> fieldTexts;
        for (std::size_t k = 0; k < fieldTexts.size(); ++k) {
            fieldTexts[k] = cp1251FromQString(codeFields[k]->text());
        }
        setInputText(substituteLoadedBytes(*bytes, fieldTexts));
    }
    refreshOutput();
}

void DecoderWindow::showMessage(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, this);
    box.exec();
}

// ---- Edit commands ------------------------------------------------------------------------

void DecoderWindow::editFocusedGadget(CommandId command) {
    QWidget* focused = focusWidget();
    const int id = gadgetIdOf(focused);
    if (id <= 0) {
        return;  // no focused gadget, or code field 0
    }
    if (id == kInputEditorId || id == kOutputEditorId) {
        QsciScintilla* editor = id == kInputEditorId ? input : output;
        unsigned int message = QsciScintillaBase::SCI_SELECTALL;
        if (command == CommandId::Cut) {
            message = QsciScintillaBase::SCI_CUT;
        } else if (command == CommandId::Copy) {
            message = QsciScintillaBase::SCI_COPY;
        } else if (command == CommandId::Paste) {
            message = QsciScintillaBase::SCI_PASTE;
        }
        editor->SendScintilla(message);
        return;
    }
    QLineEdit* field = id < kEntryCount ? codeFields[static_cast<std::size_t>(id)]
                                        : (id == kSubstitutionFieldId ? substitution : nullptr);
    if (!field) {
        return;
    }
    if (command == CommandId::Cut) {
        field->cut();
    } else if (command == CommandId::Copy) {
        field->copy();
    } else if (command == CommandId::Paste) {
        field->paste();
        settleInput(field);
    } else {
        field->selectAll();
    }
}

// ---- Events -------------------------------------------------------------------------------

int DecoderWindow::gadgetIdOf(const QObject* object) const {
    for (const QObject* o = object; o && o != this; o = o->parent()) {
        const QVariant id = o->property("gadgetId");
        if (id.isValid()) {
            return id.toInt();
        }
    }
    return -1;
}

bool DecoderWindow::belongsToWindow(const QObject* object) const {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->window() == this;
}

bool DecoderWindow::handleDrag(QObject* target, QDropEvent* drop) {
    const QMimeData* mime = drop->mimeData();
    if (!mime) {
        return false;
    }
    // A drop is only ever taken as a copy: the source of an accepted move deletes its data (a file
    // manager its file). A drag that offers no copy is refused.
    if (!(drop->possibleActions() & Qt::CopyAction)) {
        drop->ignore();
        return true;
    }
    if (!mime->hasUrls()) {
        // Text: the edit field under the pointer takes it itself. A drag within the window is
        // the fields' own editing; one from another program is offered to them as a copy only.
        if (drop->source()) {
            return false;
        }
        forwardAsCopy(target, drop);
        return true;
    }
    // Files, anywhere on the window: the names as the raw bytes of the list, not as text, which
    // would lose a name that is not UTF-8.
    const QByteArray uriList = mime->data(QStringLiteral("text/uri-list"));
    const std::vector<std::string> paths =
        pathsFromUriList(std::string_view(uriList.constData(), static_cast<std::size_t>(uriList.size())));
    if (paths.empty()) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (drop->type() == QEvent::Drop) {
        onDrop(paths);
    }
    return true;
}

void DecoderWindow::forwardAsCopy(QObject* target, QDropEvent* drop) {
    // An edit field accepts what the drag proposes (a move, with Shift held): offered nothing
    // but a copy, a copy is all it can take.
    const QPoint at = drop->position().toPoint();
    forwardingDrop = true;
    bool accepted = false;
    if (drop->type() == QEvent::DragEnter) {
        QDragEnterEvent copy(at, Qt::CopyAction, drop->mimeData(), drop->buttons(), drop->modifiers());
        QCoreApplication::sendEvent(target, &copy);
        accepted = copy.isAccepted();
    } else if (drop->type() == QEvent::DragMove) {
        QDragMoveEvent copy(at, Qt::CopyAction, drop->mimeData(), drop->buttons(), drop->modifiers());
        QCoreApplication::sendEvent(target, &copy);
        accepted = copy.isAccepted();
    } else {
        QDropEvent copy(drop->position(), Qt::CopyAction, drop->mimeData(), drop->buttons(),
                        drop->modifiers());
        QCoreApplication::sendEvent(target, &copy);
        accepted = copy.isAccepted();
    }
    forwardingDrop = false;
    if (accepted) {
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
    } else {
        drop->ignore();
    }
}

bool DecoderWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            // Escape ends the program only when it reaches this window; an Escape that a dialog
            // takes (a requester, a file dialog, a message box) closes that dialog alone.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && belongsToWindow(watched) &&
                !QApplication::activeModalWidget()) {
                requestQuit();
                return true;
            }
            break;
        }
        case QEvent::ShortcutOverride: {
            // Control+A belongs to the window (menu item 16), not to the focused field's own
            // select-all: leaving the override unaccepted lets the window's shortcut fire.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier &&
                belongsToWindow(watched)) {
                return true;
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (!forwardingDrop && belongsToWindow(watched)) {
                return handleDrag(watched, static_cast<QDropEvent*>(event));
            }
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            const QVariant id = watched->property("gadgetId");
            if (id.isValid()) {
                onGadget(id.toInt(),
                         event->type() == QEvent::FocusIn ? GadgetEvent::FocusIn : GadgetEvent::FocusOut);
            }
            break;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void DecoderWindow::closeEvent(QCloseEvent* event) {
    onClose();
    event->accept();
}

}  // namespace vintrel

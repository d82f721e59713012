// The decoder window: gadgets and menus made from the tables, and the four handlers that answer every event.
#include "decoder_window.h"

#include <cstdint>
#include <functional>
#include <limits>

#include <QAccessible>
#include <QAccessibleWidget>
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
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>
#include <Qsci/qsciscintilla.h>

#include "code_page.h"
#include "incremental_decode.h"
#include "messages.h"
#include "platform/file_access.h"
#include "platform/startup.h"
#include "table_files.h"
#include "text_transforms.h"

namespace vintrel {

namespace {

// ---- Code page 1251 at the widgets' boundary ----------------------------------------------

// QString holds UTF-16 code units, which the code page module converts: only they cross here.
QString qStringFrom1251(std::string_view bytes) {
    return QString::fromStdU16String(utf16From1251(bytes));
}

std::string cp1251FromQString(const QString& text) {
    const QStringView units(text);
    return cp1251FromUtf16(std::u16string_view(units.utf16(), static_cast<std::size_t>(units.size())));
}

// ---- Gadgets ------------------------------------------------------------------------------

bool isCodeField(GadgetId id) {
    return static_cast<int>(id) >= 0 && static_cast<int>(id) < kEntryCount;
}

// The case of the handlers' switches that answers a gadget: the 256 code fields share one.
GadgetId handledAs(GadgetId id) {
    return isCodeField(id) ? GadgetId::CodeField : id;
}

QString codeFieldToolTip(int code) {
    const char byte = static_cast<char>(code);
    return QString::number(code) + QLatin1Char(':') +
           (code == 0 ? QString() : qStringFrom1251(std::string_view(&byte, 1)));
}

// The editor's bytes [position, position + length) where they lie: the editor closes its gap
// there first if it must.
std::string_view editorBytes(const QsciScintilla* editor, long position, long length) {
    if (length <= 0) {
        return {};
    }
    const long address = editor->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                               static_cast<unsigned long>(position), length);
    return {reinterpret_cast<const char*>(static_cast<std::intptr_t>(address)),
            static_cast<std::size_t>(length)};
}

// The input editor. QScintilla tells of an insertion or a deletion only before it is made (see
// createGadget): once the event that made it has been handled, `afterEvent` lets the window
// decode it.
class InputEditor : public QsciScintilla {
public:
    using QsciScintilla::QsciScintilla;

    std::function<void()> afterEvent;

protected:
    bool event(QEvent* event) override {
        const bool handled = QsciScintilla::event(event);
        settle();
        return handled;
    }
    // Mouse, drops and the context menu arrive here.
    bool viewportEvent(QEvent* event) override {
        const bool handled = QsciScintilla::viewportEvent(event);
        settle();
        return handled;
    }

private:
    void settle() {
        if (afterEvent) {
            afterEvent();
        }
    }
};

// QScintilla's own accessible editor counts the characters from the start of the text to the
// caret whenever the caret or the text has changed, before every repaint: in a large text each
// key costs a walk over it. It is made only when an assistive tool listens; otherwise an editor
// is a plain editable widget to accessibility. Qt asks the factories for the most derived class
// first, and QScintilla's answers for its base class only.
QAccessibleInterface* editorAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("QsciScintilla") && !QAccessible::isActive()) {
        if (auto* editor = qobject_cast<QsciScintilla*>(object)) {
            return new QAccessibleWidget(editor, QAccessible::EditableText);
        }
    }
    return nullptr;
}

// A caret line of more bytes than this keeps its caret still. QScintilla walks a whole line each
// time it draws any of it, even when its layout is kept: a caret blinking in a line of megabytes
// keeps the program busy while nothing happens.
constexpr long kSteadyCaretLineLength = 100'000;

// Stops the editor's caret blinking while it stands in such a line, and lets it blink again in a
// shorter one.
void keepCaretStillInLongLines(QsciScintilla* editor) {
    const long caretPeriod = editor->SendScintilla(QsciScintillaBase::SCI_GETCARETPERIOD);
    QObject::connect(editor, &QsciScintillaBase::SCN_UPDATEUI, editor, [editor, caretPeriod](int) {
        const long caret = editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        const long line =
            editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
        const long length =
            editor->SendScintilla(QsciScintillaBase::SCI_LINELENGTH, static_cast<unsigned long>(line));
        const long period = length > kSteadyCaretLineLength ? 0 : caretPeriod;
        if (period != editor->SendScintilla(QsciScintillaBase::SCI_GETCARETPERIOD)) {
            // Not while the editor paints, which is when it tells of the caret.
            QTimer::singleShot(0, editor, [editor, period] {
                editor->SendScintilla(QsciScintillaBase::SCI_SETCARETPERIOD,
                                      static_cast<unsigned long>(period));
            });
        }
    });
}

QString widthTitle(int width) {
    return QStringLiteral("Vintrel 1.3, w:") + QString::number(width);
}

constexpr char kTableFilter[] = "Charset (*.charset)";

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

}  // namespace

// ---- The window ---------------------------------------------------------------------------

DecoderWindow::DecoderWindow(QWidget* parent) : QMainWindow(parent) {
    // No settings file: Qt's own file dialog would write its history there when it closes.
    kit::keepNoSettings();

    // No maximise button and a fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Vintrel 1.3.2b"));

    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    setAcceptDrops(true);
    qApp->installEventFilter(this);  // Escape, Control+A and file drops anywhere on the window

    highlightTimer = new QTimer(this);
    highlightTimer->setInterval(kHighlightPeriodMs);
    connect(highlightTimer, &QTimer::timeout, this,
            [this] { onGadget(GadgetId::HighlightTimer, GadgetEvent::Tick); });
    highlightTimer->start();

    // Before any editor exists: naming a gadget already makes its accessible object.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(editorAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    createGadgets(client);
    buildMenus();
    mirrorFields(applyPreset(substitutionTable, PresetKind::SimpleSet));

    adjustSize();
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

DecoderWindow::~DecoderWindow() {
    // The input editor outlives the members that its events reach: children go last.
    static_cast<InputEditor*>(input)->afterEvent = nullptr;
}

void DecoderWindow::createGadgets(QWidget* client) {
    for (const auto& row : kGadgets) {
        for (int i = 0; i < row.run.count; ++i) {
            const GadgetId id = kit::gadgetIdOf(row, i);
            QWidget* gadget = createGadget(row.kind, id, QString::fromUtf8(row.caption), client);
            const QString name = kit::gadgetName(row, i);
            gadget->setObjectName(name);
            gadget->setAccessibleName(name);
            gadget->setProperty("gadgetId", static_cast<int>(id));
            gadget->setGeometry(kit::gadgetGeometry(row, i));
            if (*row.toolTip != '\0') {
                gadget->setToolTip(QString::fromUtf8(row.toolTip));
            }
        }
    }
    fieldPalette = codeFields[0]->palette();
}

QWidget* DecoderWindow::createGadget(GadgetKind kind, GadgetId id, const QString& caption, QWidget* client) {
    switch (kind) {
        case GadgetKind::Editor:
            return createEditor(id, client);
        case GadgetKind::Slider:
            slider = new QSlider(Qt::Horizontal, client);
            slider->setRange(0, kMaxLineWidth);
            slider->setValue(0);
            connect(slider, &QSlider::valueChanged, this, [this, id] { onGadget(id, GadgetEvent::Change); });
            return slider;
        case GadgetKind::TextField:
            substitution = new SingleLineField(caption, client);
            return substitution;
        case GadgetKind::CodeField: {
            const int code = static_cast<int>(id);
            auto* field = new SingleLineField(caption, client);
            field->setMaxLength(std::numeric_limits<int>::max());
            field->setToolTip(codeFieldToolTip(code));
            connect(field, &QLineEdit::textChanged, this, [this, id] { onGadget(id, GadgetEvent::Change); });
            codeFields[static_cast<std::size_t>(code)] = field;
            return field;
        }
    }
    return nullptr;
}

QsciScintilla* DecoderWindow::createEditor(GadgetId id, QWidget* client) {
    QsciScintilla* editor = id == GadgetId::InputEditor ? new InputEditor(client) : new QsciScintilla(client);
    editor->viewport()->setProperty("gadgetId", static_cast<int>(id));
    editor->setUtf8(true);
    editor->setEolMode(QsciScintilla::EolWindows);
    editor->setFont(QFont(QStringLiteral("Courier"), 8));
    for (int margin = 0; margin < 5; ++margin) {
        editor->setMarginWidth(margin, 0);
    }
    editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1UL);
    editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);
    editor->setFrameShape(QFrame::StyledPanel);
    editor->setFrameShadow(QFrame::Sunken);
    keepCaretStillInLongLines(editor);
    // QScintilla counts the characters from the start of the text up to every insertion or deletion
    // it is told of, for its accessibility events: a key in the middle of a large text would cost a
    // walk over half of it. The editors tell only of insertions and deletions about to be made,
    // which it does not count, unless an assistive tool listened when the window was made (it then
    // needs those events).
    auto modifications = static_cast<unsigned long>(QsciScintillaBase::SC_MOD_BEFOREINSERT |
                                                    QsciScintillaBase::SC_MOD_BEFOREDELETE);
    if (QAccessible::isActive()) {
        modifications |= static_cast<unsigned long>(QsciScintillaBase::SC_MOD_INSERTTEXT |
                                                    QsciScintillaBase::SC_MOD_DELETETEXT);
    }
    editor->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, modifications);
    if (id == GadgetId::InputEditor) {
        connectInputEditor(editor);
    } else {
        connectOutputEditor(editor);
    }
    return editor;
}

void DecoderWindow::connectInputEditor(QsciScintilla* editor) {
    input = editor;
    connect(editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int modification, const char*, int length, int, int, int, int, int, int) {
                noteInputEdit(position, modification, length);
            });
    static_cast<InputEditor*>(editor)->afterEvent = [this] {
        settleInputEdit();
    };
}

void DecoderWindow::connectOutputEditor(QsciScintilla* editor) {
    output = editor;
    // The output is also an edit field: an edit made there means the copy of its text has to be
    // read again.
    connect(editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this] { onGadget(GadgetId::OutputEditor, GadgetEvent::Change); });
    // The output is replaced on every decode: an undo history would only grow.
    editor->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
}

void DecoderWindow::buildMenus() {
    kit::buildMenuBar<CommandId>(menuBar(), kMenu, kShortcuts, this, commandActions);
    for (QAction* title : menuBar()->actions()) {
        // Every separator of the table is shown, the one that closes "Правка" included.
        title->menu()->setSeparatorsCollapsible(false);
    }
}

void DecoderWindow::loadStartupFiles(const std::vector<std::string>& names) {
    if (!names.empty()) {
        loadTextFile(names.front());
    }
    const QFileInfo scrolly(QStringLiteral("scrolly.txt"));
    if (scrolly.isFile() && scrolly.size() > 0) {
        loadTextFile("scrolly.txt");
    }
}

std::unique_ptr<QWidget> openDecoderWindow(const std::vector<std::string>& fileArguments) {
    auto window = std::make_unique<DecoderWindow>();
    window->show();
    window->loadStartupFiles(fileArguments);
    return window;
}

// ---- Event table --------------------------------------------------------------------------

void DecoderWindow::onMenu(CommandId id) {
    switch (id) {
        case CommandId::SaveTable:
            saveTableFile();
            break;
        case CommandId::OpenTable:
            openTableFile();
            break;
        case CommandId::Quit:
            kit::closeAfterThisEvent(this);  // the program ends when its window closes
            break;
        case CommandId::SaveOutput:
            saveOutputFile();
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
            showCapitalised(capitalizeAfterDot);
            break;
        case CommandId::CapitalizeAfterSpace:
            showCapitalised(capitalizeAfterSpace);
            break;
        case CommandId::Cut:
        case CommandId::Copy:
        case CommandId::Paste:
        case CommandId::SelectAll:
            editFocusedGadget(id);
            break;
    }
}

void DecoderWindow::onGadget(GadgetId id, GadgetEvent event) {
    switch (handledAs(id)) {
        case GadgetId::CodeField:
            // A changed code field other than 0 writes its entry; code field 0 never reaches entry 0.
            if (event == GadgetEvent::Change && id != GadgetId::CodeField) {
                const auto code = static_cast<std::size_t>(id);
                substitutionTable.entries[code] = cp1251FromQString(codeFields[code]->text());
            }
            // Every event of a code field decodes; a preset writes many fields at once and decodes
            // once when it is done.
            if (!updatingFields) {
                refreshOutput();
            }
            break;
        case GadgetId::InputEditor:
            // Every event of the input decodes, an edit only where it changes the output.
            decodeInput(event);
            break;
        case GadgetId::OutputEditor:
            // An edit made in the output, not by a decode: its text is read again before the next
            // decode replaces what differs.
            if (event == GadgetEvent::Change && !replacingOutput) {
                outputEdited = true;
            }
            break;
        case GadgetId::WidthSlider:
            setWindowTitle(widthTitle(slider->value()));
            refreshOutput();
            break;
        case GadgetId::SubstitutionField:
            break;  // not answered: "Подстановка" reads it
        case GadgetId::HighlightTimer:
            highlightCodeAtCaret();
            break;
    }
}

void DecoderWindow::onDrop(std::optional<GadgetId> target, const QMimeData& mime) {
    // Files, the only drops that reach here (text goes to the field under the pointer itself):
    // wherever they land, the first one is loaded into the input.
    const std::vector<std::string> paths = kit::droppedPaths(mime);
    if (paths.empty()) {
        return;
    }
    if (!target) {
        loadTextFile(paths.front());  // the window outside the gadgets
        return;
    }
    switch (handledAs(*target)) {
        case GadgetId::InputEditor:
        case GadgetId::OutputEditor:
        case GadgetId::WidthSlider:
        case GadgetId::SubstitutionField:
        case GadgetId::CodeField:
            loadTextFile(paths.front());
            break;
        case GadgetId::HighlightTimer:
            break;  // no widget: nothing lands on it
    }
}

bool DecoderWindow::onClose() {
    // Nothing is kept between runs, so nothing is asked: the window closes at once.
    highlightTimer->stop();
    return true;
}

void DecoderWindow::closeEvent(QCloseEvent* event) {
    if (onClose()) {
        event->accept();
    } else {
        event->ignore();
    }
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
    const std::string utf8 = utf8From1251(text);
    editor->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    editor->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()),
                          utf8.data());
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
    inputBytes.assign(text);
    pendingEdit.reset();
    outputDecodesInput = false;  // not decoded yet
}

void DecoderWindow::refreshOutput() {
    // The input is read whole again: a full decode also brings the kept copy back in step.
    pendingEdit.reset();
    inputBytes = inputText();
    decodeTextInto(substitutionTable, inputBytes, slider->value(), decodedBuffer);
    showOutput(decodedBuffer);
    outputDecodesInput = true;
}

void DecoderWindow::noteInputEdit(int position, int modification, int length) {
    const bool deletion = (modification & QsciScintillaBase::SC_MOD_BEFOREDELETE) != 0;
    if (!deletion && (modification & QsciScintillaBase::SC_MOD_BEFOREINSERT) == 0) {
        return;
    }
    // An edit is announced once the one before it has been made: that one is decoded first.
    settleInputEdit();
    // Announced before it is made: the editor still holds the text that inputBytes copies, so the
    // positions are counted in it.
    InputEdit edit;
    edit.position = position;
    edit.at = utf8CharacterCount(editorBytes(input, 0, position));
    if (deletion) {
        edit.removed = utf8CharacterCount(editorBytes(input, position, length));
    } else {
        edit.inserted = length;
    }
    pendingEdit = edit;
    // Edits made other than by an event of the editor itself are decoded when the program is
    // next idle, at the latest.
    QTimer::singleShot(0, this, [this] { settleInputEdit(); });
}

void DecoderWindow::settleInputEdit() {
    if (pendingEdit) {
        onGadget(GadgetId::InputEditor, GadgetEvent::Change);
    }
}

void DecoderWindow::decodeInput(GadgetEvent event) {
    // Decoding is byte by byte: an edit of input bytes [a, b) changes the decoded text only from
    // the decoded position of a to that of b. That holds for the plain decoded text; a cut one
    // (each line ending moves) or one that a capitalisation replaced is decoded whole.
    const bool patchable = outputDecodesInput && !outputEdited && slider->value() == 0;
    if (patchable && event == GadgetEvent::Change && pendingEdit) {
        const InputEdit edit = *pendingEdit;
        pendingEdit.reset();
        const std::string inserted = cp1251FromUtf8(editorBytes(input, edit.position, edit.inserted));
        const std::string_view before(inputBytes);
        const std::size_t start = decodedLength(substitutionTable, before.substr(0, edit.at));
        const std::size_t removed = decodedLength(substitutionTable, before.substr(edit.at, edit.removed));
        const std::string decoded = decodeText(substitutionTable, inserted, 0);
        inputBytes.replace(edit.at, edit.removed, inserted);
        replaceOutputRange(start, removed, decoded);
    } else if (patchable && event != GadgetEvent::Change && !pendingEdit) {
        replaceOutputRange(0, 0, {});  // decoded again, the same text
    } else {
        refreshOutput();
    }
}

void DecoderWindow::showOutput(std::string_view text) {
    if (outputEdited) {
        outputBytes = outputText();
        outputEdited = false;
    }
    // Only the bytes that differ are replaced: the editor keeps the layout of every other line.
    const ChangedRange range = changedRange(outputBytes, text);
    replaceOutputRange(range.start, range.removed, text.substr(range.start, range.inserted));
}

void DecoderWindow::replaceOutputRange(std::size_t start, std::size_t removed, std::string_view text) {
    const long firstLine = output->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    if (removed > 0 || !text.empty()) {
        const std::string_view before(outputBytes);
        const std::size_t from = utf8LengthOf1251(before.substr(0, start));
        const std::size_t to = from + utf8LengthOf1251(before.substr(start, removed));
        const std::string utf8 = utf8From1251(text);
        replacingOutput = true;
        output->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(from),
                              static_cast<long>(to));
        // With its length: a zero byte is text here.
        output->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()),
                              utf8.data());
        replacingOutput = false;
        outputBytes.replace(start, removed, text);
    }
    // As after a whole new text: the caret at the start, nothing selected, and the same region
    // of the output in view.
    output->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, 0UL);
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
    const std::optional<GadgetId> focused = gadgetOf(focusWidget());
    if (focused != GadgetId::InputEditor && focused != GadgetId::OutputEditor) {
        return;
    }
    const QsciScintilla* editor = focused == GadgetId::InputEditor ? input : output;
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
        showMessage(messageFor(Outcome::LineLengthRefused, answer));
        return;
    }
    setInputText(cutIntoLines(text, static_cast<std::size_t>(*length)));
    refreshOutput();
}

void DecoderWindow::showCapitalised(std::string (*capitalise)(std::string_view)) {
    const std::string text = inputText();
    if (!text.empty()) {
        showOutput(capitalise(text));
        output->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 0UL);  // shown from its start
        outputDecodesInput = false;
    }
}

// ---- Files --------------------------------------------------------------------------------

void DecoderWindow::saveTableFile() {
    // Refused before anything is asked or written: the line format cannot hold such entries.
    const std::vector<int> unsavable = unsavableEntries(substitutionTable);
    if (!unsavable.empty()) {
        showMessage(messageFor(Outcome::TableNotSavable, entryNumbers(unsavable)));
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
    const Outcome outcome = writeTableFile(std::filesystem::path(name), substitutionTable);
    if (outcome != Outcome::Done) {
        showMessage(messageFor(outcome, QFile::decodeName(QByteArray::fromStdString(name))));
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
    const kit::FileRead read = kit::readWholeFile(QFile::encodeName(name).toStdString());
    if (read.outcome != kit::ReadOutcome::Read) {
        showMessage(messageFor(Outcome::CannotReadTable, name));
        return;
    }
    mirrorFields(applyTableFile(substitutionTable, read.bytes));
}

void DecoderWindow::saveOutputFile() {
    QFileDialog dialog(this, QStringLiteral("Сохранить вывод как"), QDir::currentPath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().value(0).isEmpty()) {
        return;
    }
    // The output editor's bytes as they are: no line breaks or control codes change on the way.
    const QString name = dialog.selectedFiles().value(0);
    if (kit::replaceFile(QFile::encodeName(name).toStdString(), outputText()) !=
        kit::ReplaceOutcome::Replaced) {
        showMessage(messageFor(Outcome::CannotCreateOutput, name));
    }
}

void DecoderWindow::loadTextFile(const std::string& path) {
    // Only an ordinary file: a folder cannot be read, and a named pipe would block the window.
    const kit::FileRead read = kit::readWholeFile(path, kit::ReadFrom::OrdinaryFiles);
    if (read.outcome != kit::ReadOutcome::Read) {
        // Shown as text only here: a byte that is not UTF-8 shows as a replacement character.
        showMessage(messageFor(Outcome::CannotReadText, QString::fromUtf8(path)));
        return;
    }
    if (!read.bytes.empty()) {
        std::array<std::string, kEntryCount> fieldTexts;
        for (std::size_t k = 0; k < fieldTexts.size(); ++k) {
            fieldTexts[k] = cp1251FromQString(codeFields[k]->text());
        }
        setInputText(substituteLoadedBytes(read.bytes, fieldTexts));
    }
    refreshOutput();
}

void DecoderWindow::showMessage(const Message& message) {
    QMessageBox box(QMessageBox::NoIcon, message.title, message.text, QMessageBox::Ok, this);
    // The text ends with a file's name or a typed answer: shown as given, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// ---- Edit commands ------------------------------------------------------------------------

void DecoderWindow::editFocusedGadget(CommandId command) {
    const std::optional<GadgetId> focused = gadgetOf(focusWidget());
    // Nothing without a focused gadget, and code field 0 is left alone.
    if (!focused || *focused == GadgetId::CodeField) {
        return;
    }
    QLineEdit* field = nullptr;
    switch (handledAs(*focused)) {
        case GadgetId::InputEditor:
        case GadgetId::OutputEditor: {
            QsciScintilla* editor = *focused == GadgetId::InputEditor ? input : output;
            unsigned int message = QsciScintillaBase::SCI_SELECTALL;
            if (command == CommandId::Cut) {
                message = QsciScintillaBase::SCI_CUT;
            } else if (command == CommandId::Copy) {
                message = QsciScintillaBase::SCI_COPY;
            } else if (command == CommandId::Paste) {
                message = QsciScintillaBase::SCI_PASTE;
            }
            editor->SendScintilla(message);
            settleInputEdit();
            return;
        }
        case GadgetId::CodeField:
            field = codeFields[static_cast<std::size_t>(*focused)];
            break;
        case GadgetId::SubstitutionField:
            field = substitution;
            break;
        case GadgetId::WidthSlider:
        case GadgetId::HighlightTimer:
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

std::optional<GadgetId> DecoderWindow::gadgetOf(const QObject* object) const {
    for (const QObject* o = object; o && o != this; o = o->parent()) {
        const QVariant id = o->property("gadgetId");
        if (id.isValid()) {
            return static_cast<GadgetId>(id.toInt());
        }
    }
    return std::nullopt;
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
    if (!mime->hasUrls()) {
        // Text: the edit field under the pointer takes it itself. A drag within the window is the
        // fields' own editing; one from another program is offered to them as a copy only, and
        // one that offers no copy is refused: the source of an accepted move deletes its data.
        if (!(drop->possibleActions() & Qt::CopyAction)) {
            drop->ignore();
            return true;
        }
        if (drop->source()) {
            return false;
        }
        forwardAsCopy(target, drop);
        return true;
    }
    // Files, anywhere on the window, as copies (a file manager deletes the source of a move).
    if (kit::takeAsCopy(drop, !kit::droppedPaths(*mime).empty()) && drop->type() == QEvent::Drop) {
        onDrop(gadgetOf(target), *mime);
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
            // Escape is "Выход" only when it reaches this window; an Escape that a dialog takes
            // (a requester, a file dialog, a message box) closes that dialog alone.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && belongsToWindow(watched) &&
                !QApplication::activeModalWidget()) {
                onMenu(CommandId::Quit);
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
                onGadget(static_cast<GadgetId>(id.toInt()),
                         event->type() == QEvent::FocusIn ? GadgetEvent::FocusIn : GadgetEvent::FocusOut);
            }
            break;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace vintrel

// The decoder window: gadget, menu and shortcut tables, and the four handlers that answer every event.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QMainWindow>
#include <QPalette>

#include "platform/window_tables.h"
#include "substitution_table.h"

class QDropEvent;
class QLineEdit;
class QMimeData;
class QSlider;
class QTimer;
class QsciScintilla;

namespace vintrel {

struct Message;

// Gadget numbers name the gadgets in events; they are part of the design: do not renumber. Code
// field k has number k, the byte value whose entry it shows.
enum class GadgetId : int {
    CodeField = 0,  // the first of the 256 code fields
    InputEditor = 256,
    OutputEditor = 257,
    SubstitutionField = 300,
    WidthSlider = 301,
    HighlightTimer = 302,  // no widget: the timer that marks the code field of the character at the caret
};

// Menu item identifiers: fixed numbers, do not renumber.
enum class CommandId : int {
    SaveTable = 0,
    OpenTable = 1,
    Quit = 2,
    SubstitutionString = 3,
    SimpleSet = 4,
    BlankControls = 5,
    BlankControlsKeepBreaks = 6,
    KeyboardCapitals = 7,
    KeyboardLowerCase = 8,
    SplitLines = 9,
    DropControlsKeepBreaks = 10,
    CapitalizeAfterDot = 11,
    CapitalizeAfterSpace = 12,
    Paste = 13,
    Cut = 14,
    Copy = 15,
    SelectAll = 16,
    SaveOutput = 17,
};

enum class GadgetEvent {
    Change,
    FocusIn,
    FocusOut,
    Tick,  // of the highlight timer, every kHighlightPeriodMs
};

enum class GadgetKind {
    Editor,     // multi-line, UTF-8 inside, 1251 bytes outside
    Slider,     // horizontal
    TextField,  // single line, holding what 1251 can store
    CodeField,  // a text field that shows and edits the entry of its number
};

// In creation order, which is also the focus order. A code field's tool tip is "k:" and the
// character of byte k.
inline constexpr kit::GadgetRow<GadgetId, GadgetKind> kGadgets[] = {
    // The text to decode, left.
    {GadgetId::InputEditor, GadgetKind::Editor, 0, 0, 500, 340, "", "inputEditor"},
    // The decoded text, right.
    {GadgetId::OutputEditor, GadgetKind::Editor, 500, 0, 500, 340, "", "outputEditor"},
    // The line width, 0..80, under the output.
    {GadgetId::WidthSlider, GadgetKind::Slider, 500, 350, 500, 20, "", "widthSlider"},
    // The substitution string, along the bottom.
    {GadgetId::SubstitutionField, GadgetKind::TextField, 10, 590, 950, 20, "podst", "podst", kit::GadgetRun(),
     "Подстановка"},
    // Code fields 0..255: 8 rows of 32, each 30 pixels right of the one before and 24 below the one above.
    {GadgetId::CodeField, GadgetKind::CodeField, 8, 380, 20, 20, "", "", {256, 32, 30, 24}},
};

// The menu bar, top to bottom; "\t" separates the shortcut hint shown at the right. Control+X,
// Control+C and Control+V have no shortcut of the window: the edit fields handle those themselves.
inline constexpr kit::MenuRow<CommandId> kMenu[] = {
    {kit::MenuEntry::Menu, "Файло"},
    {kit::MenuEntry::Item, "Сохранить набор...", CommandId::SaveTable},
    {kit::MenuEntry::Item, "Открыть набор...", CommandId::OpenTable},
    {kit::MenuEntry::Separator, ""},
    {kit::MenuEntry::Item, "Выход", CommandId::Quit},
    {kit::MenuEntry::Item, "Сохранить вывод...", CommandId::SaveOutput},
    {kit::MenuEntry::Menu, "Правка"},
    {kit::MenuEntry::Item, "Вырезать\tCtrl+X", CommandId::Cut},
    {kit::MenuEntry::Item, "Копировать\tCtrl+C", CommandId::Copy},
    {kit::MenuEntry::Separator, ""},
    {kit::MenuEntry::Item, "Вставить\tCtrl+V", CommandId::Paste},
    {kit::MenuEntry::Separator, ""},
    {kit::MenuEntry::Item, "Выбрать все\tCtrl+A", CommandId::SelectAll},
    {kit::MenuEntry::Separator, ""},
    {kit::MenuEntry::Menu, "Текст"},
    {kit::MenuEntry::Item, "Простой набор", CommandId::SimpleSet},
    {kit::MenuEntry::Separator, ""},
    {kit::MenuEntry::Item, "Подстановка", CommandId::SubstitutionString},
    {kit::MenuEntry::Separator, ""},
    {kit::MenuEntry::Item, "Убрать коды 0-31", CommandId::BlankControls},
    {kit::MenuEntry::Item, "Заменить коды 0-31 кроме 09/10/13 пробелами", CommandId::BlankControlsKeepBreaks},
    {kit::MenuEntry::Item, "Убрать коды 0-31 кроме 09/10/13", CommandId::DropControlsKeepBreaks},
    {kit::MenuEntry::Separator, ""},
    {kit::MenuEntry::Item, "qwerty/яверты", CommandId::KeyboardLowerCase},
    {kit::MenuEntry::Item, "QWERTY/ЯВЕРТЫ", CommandId::KeyboardCapitals},
    {kit::MenuEntry::Separator, ""},
    {kit::MenuEntry::Item, "Разбить длиной N...", CommandId::SplitLines},
    {kit::MenuEntry::Submenu, "CAPS LOCK"},
    {kit::MenuEntry::Item, "После точки(.)", CommandId::CapitalizeAfterDot},
    {kit::MenuEntry::Item, "после пробела", CommandId::CapitalizeAfterSpace},
};

// Shortcuts of the window itself: "Выбрать все" selects in the focused gadget, not the field's
// own select-all. Escape, which ends the program ("Выход"), is a polled key (see eventFilter).
inline constexpr kit::ShortcutRow<CommandId> kShortcuts[] = {
    {Qt::CTRL | Qt::Key_A, CommandId::SelectAll},
};

constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 640;
constexpr int kHighlightPeriodMs = 500;

class DecoderWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit DecoderWindow(QWidget* parent = nullptr);
    ~DecoderWindow() override;

    // The handlers of the event tables: every command, every gadget event, every file drop, and
    // whether the window may close now.
    void onMenu(CommandId id);
    void onGadget(GadgetId id, GadgetEvent event);
    void onDrop(std::optional<GadgetId> target, const QMimeData& mime);
    [[nodiscard]] bool onClose();

    // Start-up loads: the first of `names` (the command line's file names, as bytes), then
    // "scrolly.txt" of the current folder.
    void loadStartupFiles(const std::vector<std::string>& names);
    // path: the file name as bytes, turned into text only to be shown.
    void loadTextFile(const std::string& path);
    void refreshOutput();

    [[nodiscard]] std::string inputText() const;
    [[nodiscard]] std::string outputText() const;
    // Replaces the input editor's text without decoding; callers decode afterwards.
    void setInputText(std::string_view text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createGadgets(QWidget* client);
    QWidget* createGadget(GadgetKind kind, GadgetId id, const QString& caption, QWidget* client);
    QsciScintilla* createEditor(GadgetId id, QWidget* client);
    void connectInputEditor(QsciScintilla* editor);
    void connectOutputEditor(QsciScintilla* editor);
    void buildMenus();
    void highlightCodeAtCaret();
    void saveTableFile();
    void openTableFile();
    void saveOutputFile();
    void splitInputLines();
    void showCapitalised(std::string (*capitalise)(std::string_view));
    void mirrorFields(const WrittenFields& written);
    void editFocusedGadget(CommandId command);
    void showMessage(const Message& message);
    [[nodiscard]] std::optional<GadgetId> gadgetOf(const QObject* object) const;
    [[nodiscard]] bool belongsToWindow(const QObject* object) const;
    bool handleDrag(QObject* target, QDropEvent* drop);
    void forwardAsCopy(QObject* target, QDropEvent* drop);
    static std::string editorText(const QsciScintilla* editor);
    static void setEditorText(QsciScintilla* editor, std::string_view text);
    void noteInputEdit(int position, int modification, int length);
    void settleInputEdit();
    void decodeInput(GadgetEvent event);
    void showOutput(std::string_view text);
    void replaceOutputRange(std::size_t start, std::size_t removed, std::string_view text);

    // An edit of the input editor as it was announced, before it was made: at character `at`,
    // `removed` characters go, or `inserted` UTF-8 bytes come at byte `position`.
    struct InputEdit {
        std::size_t at = 0;
        std::size_t removed = 0;
        long position = 0;
        long inserted = 0;
    };

    SubstitutionTable substitutionTable;
    std::string decodedBuffer;             // kept between decodes so a large output is not allocated anew
    std::string inputBytes;                // the input editor's text in 1251, kept in step with its edits
    std::string outputBytes;               // the output editor's text in 1251
    bool outputDecodesInput = false;       // outputBytes is decodeText(inputBytes, width) as it stands
    bool outputEdited = false;             // edited in the editor since outputBytes was last right
    bool replacingOutput = false;          // a decode is writing to the output editor
    std::optional<InputEdit> pendingEdit;  // announced, not yet decoded
    QsciScintilla* input = nullptr;
    QsciScintilla* output = nullptr;
    QSlider* slider = nullptr;
    QLineEdit* substitution = nullptr;
    std::array<QLineEdit*, kEntryCount> codeFields{};
    QPalette fieldPalette;
    QTimer* highlightTimer = nullptr;
    int highlighted = -1;
    bool updatingFields = false;
    bool forwardingDrop = false;  // a text drag being handed to its gadget as a copy
    kit::CommandActions<CommandId> commandActions;
};

// Opens the decoder's window, shown, with the first of `fileArguments` (the command line's file
// names, as bytes) loaded.
[[nodiscard]] std::unique_ptr<QWidget> openDecoderWindow(const std::vector<std::string>& fileArguments);

}  // namespace vintrel

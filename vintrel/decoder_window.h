// The decoder window: gadgets made from one table, the menus, and the handlers that answer every event.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QMainWindow>
#include <QPalette>
#include <QRect>

#include "substitution_table.h"

class QDropEvent;
class QLineEdit;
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

enum class GadgetEvent { Change, FocusIn, FocusOut };

enum class GadgetKind {
    Editor,     // multi-line, UTF-8 inside, 1251 bytes outside
    Slider,     // horizontal
    TextField,  // single line, holding what 1251 can store
    CodeField,  // a text field that shows and edits the entry of its number
};

// A run of gadgets made by one row of kGadgets: numbered on from the row's id, placed in rows of
// `columns`, pitchX apart across and pitchY apart down.
struct GadgetRun {
    int count = 1;
    int columns = 1;
    int pitchX = 0;
    int pitchY = 0;
};

struct GadgetRow {
    GadgetId id;
    GadgetKind kind;
    QRect geometry;       // on the client area; of the first gadget of a run
    const char* caption;  // the initial text
    const char* toolTip;  // empty: none (a code field has "k:" and the character of byte k)
    const char* name;     // objectName and accessible name; empty: the gadget's number
    GadgetRun run = {};
};

// In creation order, which is also the focus order.
inline constexpr GadgetRow kGadgets[] = {
    // The text to decode, left.
    {GadgetId::InputEditor, GadgetKind::Editor, {0, 0, 500, 340}, "", "", "inputEditor"},
    // The decoded text, right.
    {GadgetId::OutputEditor, GadgetKind::Editor, {500, 0, 500, 340}, "", "", "outputEditor"},
    // The line width, 0..80, under the output.
    {GadgetId::WidthSlider, GadgetKind::Slider, {500, 350, 500, 20}, "", "", "widthSlider"},
    // The substitution string, along the bottom.
    {GadgetId::SubstitutionField, GadgetKind::TextField, {10, 590, 950, 20}, "podst", "Подстановка", "podst"},
    // Code fields 0..255: 8 rows of 32, each 30 pixels right of the one before and 24 below the one above.
    {GadgetId::CodeField, GadgetKind::CodeField, {8, 380, 20, 20}, "", "", "", {256, 32, 30, 24}},
};

constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 640;
constexpr int kHighlightPeriodMs = 500;

class DecoderWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit DecoderWindow(QWidget* parent = nullptr);
    ~DecoderWindow() override;

    // Start-up loads: the first file named on the command line, then "scrolly.txt" of the current
    // directory. `arguments`: argv as the system gave it once QApplication has taken out Qt's own
    // options, so that any file name opens; before "--", an argument that begins with '-' is an
    // option, not a name.
    void loadStartupFiles(const std::vector<std::string>& arguments);

    // The handlers of the event table.
    void onMenu(CommandId command);
    void onGadget(GadgetId gadget, GadgetEvent event);
    void onDrop(const std::vector<std::string>& paths);
    void onClose();

    void refreshOutput();
    void highlightCodeAtCaret();
    // path: the file name as bytes, turned into text only to be shown.
    void loadTextFile(const std::string& path);
    void saveTableFile();
    void openTableFile();
    void saveOutputFile();
    void splitInputLines();
    void capitalizeAfterDot();
    void capitalizeAfterSpace();

    const SubstitutionTable& table() const { return substitutionTable; }
    std::string inputText() const;
    std::string outputText() const;
    // Replaces the input editor's text without decoding; callers decode afterwards.
    void setInputText(std::string_view text);

signals:
    // The program is to end with exit code 0 (Escape, "Выход" or the close box).
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createGadgets(QWidget* client);
    QWidget* createGadget(const GadgetRow& row, GadgetId id, QWidget* client);
    void buildMenus();
    void mirrorFields(const WrittenFields& written);
    void editFocusedGadget(CommandId command);
    void showMessage(const Message& message);
    void requestQuit();
    std::optional<GadgetId> gadgetIdOf(const QObject* object) const;
    bool belongsToWindow(const QObject* object) const;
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
    bool quitting = false;
};

}  // namespace vintrel

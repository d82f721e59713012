// The decoder window: input and output editors, width slider, substitution field,
// the 256 code fields, the menus, and the handlers that answer every event.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QMainWindow>
#include <QPalette>
#include <QString>

#include "substitution_table.h"

class QDropEvent;
class QLineEdit;
class QSlider;
class QTimer;
class QsciScintilla;

namespace vintrel {

// Code page 1251 at the boundary of the widgets: every byte 1..255 has its own character
// and comes back unchanged. A character that 1251 cannot hold becomes "?".
QByteArray utf8From1251(std::string_view bytes);
std::string cp1251FromUtf8(std::string_view utf8);
QString qStringFrom1251(std::string_view bytes);
std::string cp1251FromQString(const QString& text);

// Gadget identifiers are part of the design: code fields 0..255 are the byte values.
constexpr int kInputEditorId = 256;
constexpr int kOutputEditorId = 257;
constexpr int kSubstitutionFieldId = 300;
constexpr int kWidthSliderId = 301;

constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 640;
constexpr int kHighlightPeriodMs = 500;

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
};

enum class GadgetEvent { Change, FocusIn, FocusOut };

// Window arithmetic, kept free of widgets so it can be checked on its own.
QPoint codeFieldPosition(int code);
QString codeFieldToolTip(int code);
QString widthTitle(int width);

class DecoderWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit DecoderWindow(QWidget* parent = nullptr);

    // Start-up loads: the first command-line parameter, then "scrolly.txt" of the current directory.
    // The parameters are the bytes the system gave (argv), so that any file name can be opened.
    void loadStartupFiles(const std::vector<std::string>& arguments);

    // The handlers of the event table.
    void onMenu(CommandId command);
    void onGadget(int gadgetId, GadgetEvent type);
    void onDrop(const std::vector<std::string>& paths);
    void onClose();

    void refreshOutput();
    void highlightCodeAtCaret();
    // path: the file name as bytes, turned into text only to be shown.
    void loadTextFile(const std::string& path);
    void saveTableFile();
    void openTableFile();
    void splitInputLines();
    void capitalizeAfterDot();
    void capitalizeAfterSpace();

    const SubstitutionTable& table() const { return substitutionTable; }
    std::string inputText() const;
    std::string outputText() const;
    // Replaces the input editor's text without decoding; callers decode afterwards.
    void setInputText(std::string_view text);

    QsciScintilla* inputEditor() const { return input; }
    QsciScintilla* outputEditor() const { return output; }
    QLineEdit* codeField(int code) const { return codeFields[static_cast<std::size_t>(code)]; }
    QLineEdit* substitutionField() const { return substitution; }
    QSlider* widthSlider() const { return slider; }
    int highlightedCode() const { return highlighted; }
    bool isQuitting() const { return quitting; }

signals:
    // The program is to end with exit code 0 (Escape, "Выход" or the close box).
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void createCodeFields(QWidget* client);
    void mirrorFields(const WrittenFields& written);
    void editFocusedGadget(CommandId command);
    void showMessage(const QString& title, const QString& text);
    void requestQuit();
    int gadgetIdOf(const QObject* object) const;
    bool belongsToWindow(const QObject* object) const;
    bool handleDrag(QObject* target, QDropEvent* drop);
    void forwardAsCopy(QObject* target, QDropEvent* drop);
    static std::string editorText(const QsciScintilla* editor);
    static void setEditorText(QsciScintilla* editor, std::string_view text);

    SubstitutionTable substitutionTable;
    std::string decodedBuffer;  // kept between decodes so a large output is not allocated anew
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

// The window of palomir: the file list fed by drops, the run settings, "go!" and the
// estimate list.
#pragma once

#include <string>
#include <vector>

#include <QListWidget>
#include <QString>
#include <QWidget>

#include "code_emitters.h"
#include "difference_scan.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QMessageBox;
class QMimeData;
class QPushButton;
class QRadioButton;

namespace palomir {

// Gadget numbers name the gadgets in events; they are part of the design: do not renumber.
enum class GadgetId : int {
    FileList = 0,
    EstimateList = 1,
    ScanAttributesBox = 2,
    BinOption = 3,
    IncOption = 4,
    EstimateBox = 5,
    GoButton = 6,
    WayOneOption = 7,
    WayTwoOption = 8,
};

enum class GadgetEvent { LeftClick, RightClick, Change, DragStart };

constexpr int clientWidth = 520;
constexpr int clientHeight = 200;

// The item data role of FileList that holds an item's path as the bytes the system gave;
// the item's text only shows it, with a replacement character for bytes that are not UTF-8.
constexpr int pathBytesRole = Qt::UserRole;

QString windowTitleText();

// Local file paths of a drop as bytes, read from the raw text/uri-list data, in the order
// the desktop delivered them; empty when the drop carries no local files (text, web links).
std::vector<std::string> droppedFilePaths(const QMimeData& mime);

// The text of the box shown after a run that met failures; empty when all went well.
QString runErrorText(const RunResult& result);

// A list box that takes dropped files as a copy and hands their paths on.
class FileDropList : public QListWidget {
    Q_OBJECT

public:
    explicit FileDropList(QWidget* parent);

signals:
    void filesDropped(const std::vector<std::string>& paths);

protected:
    // Drags over the list's frame and scroll bars reach the list itself, not its viewport.
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class GeneratorWindow : public QWidget {
    Q_OBJECT

public:
    explicit GeneratorWindow(QWidget* parent = nullptr);

    // The settings of a run as the gadgets show them now.
    RunSettings runSettings() const;

    void onGadget(GadgetId gadget, GadgetEvent type);
    void onDrop(const std::vector<std::string>& paths);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createGadgets();
    void startRun();
    void showMessage(const QString& title, const QString& text);
    void keepOnScreen(QMessageBox& box) const;

    // Live from start-up to the end: a short or unreadable screen leaves earlier bytes here.
    ScreenBuffers screens;

    FileDropList* fileList = nullptr;
    QListWidget* estimateList = nullptr;
    QCheckBox* scanAttributesBox = nullptr;
    QRadioButton* binOption = nullptr;
    QRadioButton* incOption = nullptr;
    QPushButton* goButton = nullptr;
    QCheckBox* estimateBox = nullptr;
    QRadioButton* wayOneOption = nullptr;
    QRadioButton* wayTwoOption = nullptr;
};

}  // namespace palomir

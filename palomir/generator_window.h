// The window of palomir: the file list fed by drops, the run settings, "go!" and the estimate list.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <QListWidget>
#include <QWidget>

#include "code_emitters.h"
#include "difference_scan.h"

class QMenu;

namespace palomir {

struct Message;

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

// A click on a button, check box or option; the lists send no gadget events.
enum class GadgetEvent { LeftClick };

enum class GadgetKind {
    DropList,  // a list box that takes dropped files
    ListBox,
    CheckBox,
    Option,  // joins the group of an option created straight before it
    PushButton,
};

struct GadgetRow {
    GadgetId id;
    GadgetKind kind;
    int x, y, width, height;  // inside the client area
    const char* caption;
    const char* name;  // the gadget's objectName and accessible name
};

// In creation order, which is also the keyboard focus order: 6 comes before 5. "BIN" and "INC"
// form one option group, "way 1" and "way 2" another.
inline constexpr std::array<GadgetRow, 9> kGadgets{{
    // id, kind, x, y, width, height, caption, name
    {GadgetId::FileList, GadgetKind::DropList, 5, 25, 250, 175, "", "FileList"},
    {GadgetId::EstimateList, GadgetKind::ListBox, 260, 25, 250, 175, "", "EstimateList"},
    {GadgetId::ScanAttributesBox, GadgetKind::CheckBox, 5, 5, 100, 20, "Scan atrributes",
     "ScanAttributesBox"},
    {GadgetId::BinOption, GadgetKind::Option, 105, 5, 40, 20, "BIN", "BinOption"},
    {GadgetId::IncOption, GadgetKind::Option, 145, 5, 40, 20, "INC", "IncOption"},
    {GadgetId::GoButton, GadgetKind::PushButton, 185, 5, 40, 20, "go!", "GoButton"},
    {GadgetId::EstimateBox, GadgetKind::CheckBox, 225, 5, 100, 20, "Estimate", "EstimateBox"},
    {GadgetId::WayOneOption, GadgetKind::Option, 325, 5, 60, 20, "way 1", "WayOneOption"},
    {GadgetId::WayTwoOption, GadgetKind::Option, 385, 5, 60, 20, "way 2", "WayTwoOption"},
}};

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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createGadgets();
    void onGadget(GadgetId id, GadgetEvent type);
    void onDrop(const std::vector<std::string>& paths);
    void onClose();

    void startRun();
    // The file list's menu, at `position` inside its viewport: "Save snapshot…", with the list.
    void showFileListMenu(const QPoint& position);
    // Asks for the snapshot's name and speed and writes it for the list, with the run settings.
    void saveSnapshot();
    [[nodiscard]] std::vector<std::string> listedPaths() const;
    // The settings of a run as the gadgets show them now.
    [[nodiscard]] RunSettings runSettings() const;
    void showMessage(const Message& message);

    // The gadget with that number, as the class its row in kGadgets creates.
    template <typename T>
    [[nodiscard]] T* gadget(GadgetId id) const {
        return static_cast<T*>(gadgets[static_cast<std::size_t>(id)]);
    }
    [[nodiscard]] FileDropList* fileList() const { return gadget<FileDropList>(GadgetId::FileList); }
    [[nodiscard]] QListWidget* estimateList() const { return gadget<QListWidget>(GadgetId::EstimateList); }

    // Live from start-up to the end: a short or unreadable screen leaves earlier bytes here.
    ScreenBuffers screens;

    // The file list's right-click menu; it pops up and returns, its item acts when chosen.
    QMenu* fileListMenu = nullptr;

    // Indexed by gadget number.
    std::array<QWidget*, kGadgets.size()> gadgets{};
};

}  // namespace palomir

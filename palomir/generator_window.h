// The window of palomir: the file list fed by drops, the run settings, "go!" and the estimate list.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QListWidget>
#include <QPoint>
#include <QWidget>

#include "code_emitters.h"
#include "difference_scan.h"
#include "platform/window_tables.h"

class QMenu;
class QMimeData;

namespace palomir {

struct Message;

// Gadget numbers name the gadgets in events; they are part of the design: do not renumber. The
// next free number is 9.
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

// Command numbers name the items of the file list's menu; do not renumber. The next free number
// is 2.
enum class CommandId : int {
    SaveSnapshot = 0,
    FastCode = 1,
};

enum class GadgetEvent {
    LeftClick,    // on a button, check box or option
    ContextMenu,  // a right click on the file list; the estimate list sends no events
};

enum class GadgetKind {
    DropList,  // a list box that takes dropped files
    ListBox,
    CheckBox,
    Option,  // joins the group of an option created straight before it
    PushButton,
};

// In creation order, which is also the keyboard focus order: 6 comes before 5. "BIN" and "INC"
// form one option group, "way 1" and "way 2" another.
inline constexpr kit::GadgetRow<GadgetId, GadgetKind> kGadgets[] = {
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
};

// Every row is one gadget.
inline constexpr std::size_t kGadgetCount = std::size(kGadgets);

// The file list's right-click menu. It is the window's only menu: there is no menu bar and there
// are no shortcuts.
inline constexpr kit::MenuRow<CommandId> kFileListMenu[] = {
    {kit::MenuEntry::Item, "Save snapshot\u2026", CommandId::SaveSnapshot},
    // Checked: runs and snapshots use the fast form of the routines (CodeForm::Fast).
    {kit::MenuEntry::Item, "Fast code", CommandId::FastCode, {}, kit::Check::Off},
};

// A list box that takes dropped files as a copy and hands the drop on.
class FileDropList : public QListWidget {
    Q_OBJECT

public:
    explicit FileDropList(QWidget* parent);

signals:
    // A drop that was taken: it holds local files.
    void dropped(const QMimeData& mime);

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

    // Every event of the window reaches one of these four.
    void onMenu(CommandId id);
    void onGadget(GadgetId id, GadgetEvent event);
    // nullopt: on the window outside any gadget (the window takes no drops there).
    void onDrop(std::optional<GadgetId> target, const QMimeData& mime);
    // Whether the window may close now.
    [[nodiscard]] bool onClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createGadgets();
    [[nodiscard]] QWidget* makeGadget(GadgetKind kind, const QString& caption);
    void connectGadget(QWidget* widget, GadgetId id);
    void createFileListMenu();

    void startRun();
    // The file list's menu, at fileListMenuAt: "Save snapshot…", usable with items in the list, and
    // "Fast code", always usable.
    void showFileListMenu();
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
    // Where the right click that opens it was, inside the list's viewport.
    QPoint fileListMenuAt;
    kit::CommandActions<CommandId> commands;

    // Indexed by gadget number.
    std::array<QWidget*, kGadgetCount> gadgets{};
};

// Opens palomir's window, shown. It takes screen files by drops only: names given on the command
// line without --batch are left alone.
[[nodiscard]] std::unique_ptr<QWidget> openWindow(const std::vector<std::string>& fileArguments);

}  // namespace palomir

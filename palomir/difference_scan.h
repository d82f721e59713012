// ZX screen dumps: their layout, loading, the pairing of a file list and the scan for changed bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace palomir {

constexpr std::size_t kScreenBytes = 6912;        // bitmap followed by attributes
constexpr std::size_t kBitmapBytes = 6144;        // 192 pixel lines of 32 bytes
constexpr std::size_t kAttributeOffset = 6144;    // attributes start right after the bitmap
constexpr std::size_t kBytesPerLine = 32;         // pixel line and attribute row alike
constexpr std::size_t kPixelLines = 192;          // three thirds of 8 character rows of 8 lines
constexpr std::uint16_t kScreenAddress = 0x4000;  // Z80 address of offset 0

// The image of the screen memory from 0x4000 to 0x5AFF.
using ScreenDump = std::array<std::uint8_t, kScreenBytes>;

// The two buffers of the program. They start zero-filled and are never cleared: a short
// or unreadable file leaves bytes of the previous load in place.
struct ScreenBuffers {
    ScreenDump oldScreen{};
    ScreenDump newScreen{};
};

// One byte of the new screen that differs from the old one.
struct Store {
    std::uint8_t value = 0;
    std::uint16_t address = 0;  // 0x4000 + offset

    friend bool operator==(const Store&, const Store&) = default;
};

enum class ScanOrder {
    Linear,        // offsets in ascending order ("way 1")
    DisplayLines,  // pixel lines top to bottom, each attribute row after the first line of its character row
                   // ("way 2")
};

// Reads up to 6912 bytes from the start of the file into the buffer. A shorter file
// replaces only its leading bytes. Returns false when the file could not be opened or
// read (a missing file, a folder); the buffer is then left exactly as it was.
[[nodiscard]] bool loadScreen(const std::string& path, ScreenDump& buffer);

// The screens of a run, in list order. Each comes from a path (bytes): a screen file, read as
// loadScreen reads it each time the run needs it; a frame of a picture, decoded beforehand and
// taken as it is; or a picture that could not be decoded, which reads as a file that cannot be
// read. Every frame of a picture has the picture's path, so that its code files go next to the
// picture and failures name it.
class ScreenList {
public:
    ScreenList() = default;
    // Screen files only. Not explicit: a list of screen files is a list of screens.
    ScreenList(std::vector<std::string> files);
    ScreenList(std::initializer_list<std::string> files);

    void addFile(std::string path);
    void addFrame(std::string path, const ScreenDump& screen);
    void addUndecodable(std::string path);

    [[nodiscard]] std::size_t size() const { return entryPaths.size(); }
    [[nodiscard]] bool empty() const { return entryPaths.empty(); }
    // One path for each screen of the list.
    [[nodiscard]] const std::vector<std::string>& paths() const { return entryPaths; }

    // Screen `index` into the buffer: a frame copied, a file read by loadScreen. False, with the
    // buffer left as it was, when the file could not be read or the picture could not be decoded.
    [[nodiscard]] bool load(std::size_t index, ScreenDump& buffer) const;

private:
    static constexpr std::size_t kFile = static_cast<std::size_t>(-1);
    static constexpr std::size_t kUndecodable = static_cast<std::size_t>(-2);

    std::vector<std::string> entryPaths;
    std::vector<std::size_t> sources;  // for each entry kFile, kUndecodable or its place in frames
    std::vector<ScreenDump> frames;
};

// The partner of file i in a list of n files: the next one, the last wrapping to the first.
[[nodiscard]] std::size_t successorIndex(std::size_t index, std::size_t count);

// The step from the start offset of one pixel line to that of the line below, done on
// the high and low byte the way Z80 screen code does it.
[[nodiscard]] std::uint16_t nextLineOffset(std::uint16_t offset);

// Lists the differing bytes (bitmap only, or bitmap and attributes) grouped by their new
// value, 0 first, and in scan order within one value. Reuses the capacity of `stores`.
void scanDifferences(const ScreenDump& oldScreen, const ScreenDump& newScreen, ScanOrder order,
                     bool includeAttributes, std::vector<Store>& stores);

}  // namespace palomir

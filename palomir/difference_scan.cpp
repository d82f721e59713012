// ZX screen dumps, their loading, the pairing of a file list and the difference scan.
#include "difference_scan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace palomir {

bool loadScreen(const std::string& path, ScreenDump& buffer) {
    // Only ordinary files: opening a named pipe would block the run until some writer appears.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    // One read of at most a screen; no stdio buffer needed in between.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // Read into a scratch copy first so that a read error (a folder opens but cannot be
    // read) leaves the buffer untouched.
    ScreenDump data;
    const std::size_t got = std::fread(data.data(), 1, data.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return false;
    }
    std::copy_n(data.begin(), got, buffer.begin());
    return true;
}

ScreenList::ScreenList(std::vector<std::string> files)
    : entryPaths(std::move(files)), sources(entryPaths.size(), kFile) {}

ScreenList::ScreenList(std::initializer_list<std::string> files)
    : ScreenList(std::vector<std::string>(files)) {}

void ScreenList::addFile(std::string path) {
    entryPaths.push_back(std::move(path));
    sources.push_back(kFile);
}

void ScreenList::addFrame(std::string path, const ScreenDump& screen) {
    entryPaths.push_back(std::move(path));
    sources.push_back(frames.size());
    frames.push_back(screen);
}

void ScreenList::addUndecodable(std::string path) {
    entryPaths.push_back(std::move(path));
    sources.push_back(kUndecodable);
}

bool ScreenList::load(std::size_t index, ScreenDump& buffer) const {
    const std::size_t source = sources[index];
    if (source == kFile) {
        return loadScreen(entryPaths[index], buffer);
    }
    if (source == kUndecodable) {
        return false;
    }
    buffer = frames[source];
    return true;
}

std::size_t successorIndex(std::size_t index, std::size_t count) {
    return index + 1 == count ? 0 : index + 1;
}

std::uint16_t nextLineOffset(std::uint16_t offset) {
    unsigned high = (offset >> 8) & 0xFFu;
    unsigned low = offset & 0xFFu;
    high = (high + 1) & 0xFFu;
    if ((high & 7u) != 0) {
        return static_cast<std::uint16_t>((high << 8) | low);
    }
    // Next character row: the low byte steps by 32; without a carry we stay in the same
    // third of the screen, so the high byte goes back to the row's first line.
    low += 32;
    if (low <= 0xFFu) {
        high = (high - 8) & 0xFFu;
    }
    return static_cast<std::uint16_t>((high << 8) | (low & 0xFFu));
}

namespace {

using Positions = std::array<std::uint16_t, kScreenBytes>;

// Appends the offsets in [begin, end) at which the screens differ, in ascending order.
// Equal stretches are skipped eight bytes at a time.
void collectDifferences(const std::uint8_t* oldBytes, const std::uint8_t* newBytes, std::size_t begin,
                        std::size_t end, Positions& positions, std::size_t& found) {
    std::size_t p = begin;
    for (; p + 8 <= end; p += 8) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, oldBytes + p, 8);
        std::memcpy(&b, newBytes + p, 8);
        if (a == b) {
            continue;
        }
        for (std::size_t k = p; k < p + 8; ++k) {
            if (oldBytes[k] != newBytes[k]) {
                positions[found++] = static_cast<std::uint16_t>(k);
            }
        }
    }
    for (; p < end; ++p) {
        if (oldBytes[p] != newBytes[p]) {
            positions[found++] = static_cast<std::uint16_t>(p);
        }
    }
}

}  // namespace

void scanDifferences(const ScreenDump& oldScreen, const ScreenDump& newScreen, ScanOrder order,
                     bool includeAttributes, std::vector<Store>& stores) {
    // One pass in scan order collects the differing offsets ...
    Positions positions;
    std::size_t found = 0;
    const std::uint8_t* oldBytes = oldScreen.data();
    const std::uint8_t* newBytes = newScreen.data();
    switch (order) {
        case ScanOrder::Linear:
            collectDifferences(oldBytes, newBytes, 0, includeAttributes ? kScreenBytes : kBitmapBytes,
                               positions, found);
            break;
        case ScanOrder::DisplayLines: {
            std::uint16_t line = 0;
            for (std::size_t y = 0; y < kPixelLines; ++y) {
                collectDifferences(oldBytes, newBytes, line, line + kBytesPerLine, positions, found);
                if (includeAttributes && y % 8 == 0) {
                    const std::size_t row = kAttributeOffset + kBytesPerLine * (y / 8);
                    collectDifferences(oldBytes, newBytes, row, row + kBytesPerLine, positions, found);
                }
                line = nextLineOffset(line);
            }
            break;
        }
    }

    // ... and a counting sort by new value groups them, keeping scan order within a value.
    std::array<std::uint32_t, 257> groupStart{};
    for (std::size_t i = 0; i < found; ++i) {
        ++groupStart[static_cast<std::size_t>(newBytes[positions[i]]) + 1];
    }
    for (std::size_t v = 1; v < groupStart.size(); ++v) {
        groupStart[v] += groupStart[v - 1];
    }
    stores.resize(found);
    for (std::size_t i = 0; i < found; ++i) {
        const std::uint16_t p = positions[i];
        const std::uint8_t value = newBytes[p];
        stores[groupStart[value]++] = Store{value, static_cast<std::uint16_t>(kScreenAddress + p)};
    }
}

}  // namespace palomir

// Screen layout, loading, pairing and the difference scan.
#include "difference_scan.h"

#include <algorithm>
#include <random>
#include <tuple>

#include <gtest/gtest.h>

#include "test_files.h"

#include <sys/stat.h>

namespace palomir {
namespace {

using testing::ScratchFolder;
using testing::writeBytes;

// The start offsets of the 192 pixel lines as the display-line scan steps through them: from line
// 0 at offset 0, one nextLineOffset per line.
std::vector<std::uint16_t> steppedLineOffsets() {
    std::vector<std::uint16_t> offsets{0};
    while (offsets.size() < kPixelLines) {
        offsets.push_back(nextLineOffset(offsets.back()));
    }
    return offsets;
}

TEST(ScreenLayout, LineOffsetsOfKnownLines) {
    // Rows: pixel line, start offset in the dump.
    const std::vector<std::pair<std::size_t, std::uint16_t>> rows = {
        {0, 0x0000},  {1, 0x0100},  {7, 0x0700},  {8, 0x0020},   {9, 0x0120},   {56, 0x00E0},  {63, 0x07E0},
        {64, 0x0800}, {65, 0x0900}, {72, 0x0820}, {127, 0x0FE0}, {128, 0x1000}, {184, 0x10E0}, {191, 0x17E0},
    };
    const std::vector<std::uint16_t> offsets = steppedLineOffsets();
    for (const auto& [y, offset] : rows) {
        EXPECT_EQ(offsets[y], offset) << "line " << y;
    }
}

// Offset of pixel line y as the screen layout describes it, independently of the bit pattern the
// code uses: a third of the screen (64 lines) takes 2048 bytes, the lines of one character row lie
// 256 bytes apart, and the character rows of a third 32 bytes apart.
std::size_t layoutLineOffset(std::size_t y) {
    return 2048 * (y / 64) + 256 * (y % 8) + 32 * (y / 8 % 8);
}

TEST(ScreenLayout, NextLineOffsetWalksEveryLineThenLeavesTheBitmap) {
    std::uint16_t offset = 0;
    for (std::size_t y = 1; y < 192; ++y) {
        offset = nextLineOffset(offset);
        // ASSERT stops at the first wrong line, because every later offset is stepped from this
        // one and would repeat the error.
        ASSERT_EQ(offset, layoutLineOffset(y)) << "line " << y;
    }
    EXPECT_EQ(nextLineOffset(offset), 6144);
}

TEST(ScreenLayout, LinesCoverTheBitmapOnce) {
    // The test counts hits rather than marking them, so an offset reached twice shows up as a 2
    // and an offset never reached shows up as a 0.
    std::vector<int> seen(kBitmapBytes, 0);
    for (const std::uint16_t line : steppedLineOffsets()) {
        for (std::size_t x = 0; x < kBytesPerLine; ++x) {
            ++seen[line + x];
        }
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
}

TEST(Pairing, SuccessorWrapsToTheFirst) {
    // Rows: index, list length, partner.
    const std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> rows = {
        {0, 1, 0}, {0, 2, 1}, {1, 2, 0}, {0, 3, 1}, {1, 3, 2}, {2, 3, 0},
    };
    for (const auto& [i, n, partner] : rows) {
        // With a list of one, index 0 is its own partner. Otherwise the last index pairs with
        // index 0.
        EXPECT_EQ(successorIndex(i, n), partner) << i << " of " << n;
    }
}

// The scan as the plain rule states it: for each value, visit every position in scan order and
// take those that differ and hold that value. Visit order built from the screen layout,
// independently of nextLineOffset.
std::vector<Store> referenceScan(const ScreenDump& before, const ScreenDump& after, ScanOrder order,
                                 bool attributes) {
    std::vector<std::size_t> visit;
    if (order == ScanOrder::Linear) {
        // Memory order covers the 6144 bitmap bytes, plus the 768 attribute bytes after them when
        // attributes are scanned.
        for (std::size_t p = 0; p < (attributes ? 6912u : 6144u); ++p) {
            visit.push_back(p);
        }
    } else {
        for (std::size_t y = 0; y < 192; ++y) {
            const std::size_t line = layoutLineOffset(y);
            for (std::size_t x = 0; x < 32; ++x) {
                visit.push_back(line + x);
            }
            if (attributes && y % 8 == 0) {
                for (std::size_t x = 0; x < 32; ++x) {
                    visit.push_back(6144 + 32 * (y / 8) + x);
                }
            }
        }
    }
    std::vector<Store> stores;
    // Values are the outer loop, so the stores group by ascending value and keep visit order
    // within each value. The scan must reproduce that order exactly.
    for (unsigned v = 0; v < 256; ++v) {
        for (std::size_t p : visit) {
            // A byte equal in both dumps never gives a store, whatever its value.
            if (before[p] != after[p] && after[p] == v) {
                // An address is the offset plus 0x4000, so the attribute offset 0x1800 becomes
                // 0x5800.
                stores.push_back(Store{static_cast<std::uint8_t>(v), static_cast<std::uint16_t>(0x4000 + p)});
            }
        }
    }
    return stores;
}

// The stores of a scan into a fresh list.
std::vector<Store> scan(const ScreenDump& before, const ScreenDump& after, ScanOrder order, bool attributes) {
    std::vector<Store> stores;
    scanDifferences(before, after, order, attributes, stores);
    return stores;
}

TEST(DifferenceScan, MatchesTheValueByValueRuleOnRandomScreens) {
    // The fixed seed makes a failing screen reproducible.
    std::mt19937 random(1234);
    // Densities from a few changed bytes to nearly all, over a small value range so that
    // every value group holds many stores in both orders.
    for (int density : {1, 30, 500, 1000}) {
        ScreenDump before{};
        ScreenDump after{};
        for (std::size_t p = 0; p < kScreenBytes; ++p) {
            // Before-values stay in 0 to 3 and after-values in 0 to 3 or 255. A byte drawn for
            // change can get its old value again and then gives no store. Density 1000 redraws
            // every byte.
            before[p] = static_cast<std::uint8_t>(random() % 4);
            after[p] = random() % 1000 < static_cast<unsigned>(density)
                           ? static_cast<std::uint8_t>(random() % 6 == 0 ? 255 : random() % 4)
                           : before[p];
        }
        for (ScanOrder order : {ScanOrder::Linear, ScanOrder::DisplayLines}) {
            for (bool attributes : {false, true}) {
                // All four combinations of order and attributes are checked against the reference
                // on the same pair of screens.
                EXPECT_EQ(scan(before, after, order, attributes),
                          referenceScan(before, after, order, attributes))
                    << "density " << density << " order " << static_cast<int>(order) << " attributes "
                    << attributes;
            }
        }
    }
}

TEST(DifferenceScan, EveryByteChangedVisitsDisplayLinesWithAttributeRows) {
    ScreenDump before{};
    ScreenDump after;
    after.fill(7);
    const std::vector<Store> stores = scan(before, after, ScanOrder::DisplayLines, true);
    // Every byte changes from 0 to 7, so there is one value group and the list order is the visit
    // order itself.
    ASSERT_EQ(stores.size(), 6912u);
    // Line 0, attribute row 0, line 1, ... line 7, line 8, attribute row 1.
    EXPECT_EQ(stores[0].address, 0x4000);
    EXPECT_EQ(stores[31].address, 0x401F);
    EXPECT_EQ(stores[32].address, 0x5800);
    EXPECT_EQ(stores[63].address, 0x581F);
    EXPECT_EQ(stores[64].address, 0x4100);
    EXPECT_EQ(stores[64 + 32 * 7].address, 0x4020);
    EXPECT_EQ(stores[64 + 32 * 8].address, 0x5820);
    EXPECT_EQ(stores.back().address, 0x57FF);
    EXPECT_EQ(scan(before, after, ScanOrder::DisplayLines, false).size(), 6144u);
}

struct ScanCase {
    const char* name;
    std::vector<std::pair<std::size_t, std::uint8_t>> before;  // offset, byte; the rest 0
    std::vector<std::pair<std::size_t, std::uint8_t>> after;
    ScanOrder order;
    bool attributes;
    // Value and address pairs in the exact order the scan must return them.
    std::vector<Store> expected;
};

TEST(DifferenceScan, Examples) {
    // In the second case, value order beats address order. The two bytes cleared to 0 come first,
    // and 0xFF at 0x4300 comes last although 0x4400 lies above it.
    const std::vector<ScanCase> cases = {
        {"identical screens", {{5, 9}}, {{5, 9}}, ScanOrder::Linear, true, {}},
        {"a byte changed to 0 heads the list, one from 0 to 255 ends it",
         {{0x100, 0x44}, {0x200, 0x55}},
         {{0x300, 0xFF}, {0x400, 0x01}},
         ScanOrder::Linear,
         false,
         {{0, 0x4100}, {0, 0x4200}, {1, 0x4400}, {255, 0x4300}}},
        {"unchanged bytes give nothing whatever their value",
         {{0, 3}, {1, 3}},
         {{0, 3}, {1, 4}},
         ScanOrder::Linear,
         false,
         {{4, 0x4001}}},
        {"attribute change without attributes", {}, {{6144 + 40, 0x38}}, ScanOrder::Linear, false, {}},
        {"attribute change with attributes",
         {},
         {{6144 + 40, 0x38}},
         ScanOrder::Linear,
         true,
         {{0x38, 0x5828}}},
        {"last attribute byte", {}, {{6911, 1}}, ScanOrder::DisplayLines, true, {{1, 0x5AFF}}},
        {"line 8 before line 1 in memory order",
         {},
         {{0x0020, 9}, {0x0100, 9}},
         ScanOrder::Linear,
         false,
         {{9, 0x4020}, {9, 0x4100}}},
        {"line 1 before line 8 in display order",
         {},
         {{0x0020, 9}, {0x0100, 9}},
         ScanOrder::DisplayLines,
         false,
         {{9, 0x4100}, {9, 0x4020}}},
        {"attribute row 0 straight after line 0",
         {},
         {{0x0100, 5}, {0x1800, 5}, {0x0000, 5}},
         ScanOrder::DisplayLines,
         true,
         {{5, 0x4000}, {5, 0x5800}, {5, 0x4100}}},
        {"attributes after the whole bitmap in memory order",
         {},
         {{0x0100, 5}, {0x1800, 5}, {0x0000, 5}},
         ScanOrder::Linear,
         true,
         {{5, 0x4000}, {5, 0x4100}, {5, 0x5800}}},
    };
    for (const ScanCase& c : cases) {
        // Both dumps start as all zeros, so an offset listed only in after changes from 0.
        ScreenDump before{};
        ScreenDump after{};
        for (const auto& [offset, byte] : c.before) {
            before[offset] = byte;
        }
        for (const auto& [offset, byte] : c.after) {
            after[offset] = byte;
        }
        EXPECT_EQ(scan(before, after, c.order, c.attributes), c.expected) << c.name;
    }
}

TEST(DifferenceScan, ReusedOutputIsReplaced) {
    ScreenDump before{};
    ScreenDump after{};
    after[3] = 1;
    std::vector<Store> stores(100, Store{9, 0x5000});
    // The 100 stale stores are expected to be gone rather than kept ahead of the new one.
    scanDifferences(before, after, ScanOrder::Linear, false, stores);
    EXPECT_EQ(stores, (std::vector<Store>{{1, 0x4003}}));
}

class LoadScreen : public ::testing::Test {
protected:
    // Filling the buffer with 0xEE makes every byte that loadScreen writes, or leaves alone,
    // visible.
    LoadScreen() { buffer.fill(0xEE); }
    ScratchFolder folder;
    ScreenDump buffer;
};

TEST_F(LoadScreen, FullAndLongerFilesGiveTheFirst6912Bytes) {
    std::vector<std::uint8_t> bytes(7000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    writeBytes(folder.file("long.scr"), bytes);
    ASSERT_TRUE(loadScreen(folder.file("long.scr"), buffer));
    // Only the buffer's 6912 bytes are compared. The file's 88 further bytes must simply be
    // ignored. The i * 7 pattern wraps at 256, so neighbouring bytes differ.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bytes.begin()));
}

TEST_F(LoadScreen, ShortFileReplacesOnlyItsLeadingBytes) {
    // A short file still counts as a success.
    writeBytes(folder.file("short.scr"), {1, 2, 3});
    ASSERT_TRUE(loadScreen(folder.file("short.scr"), buffer));
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(buffer[3], 0xEE);
    EXPECT_EQ(buffer[6911], 0xEE);
}

TEST_F(LoadScreen, EmptyFileIsReadAndChangesNothing) {
    writeBytes(folder.file("empty.scr"), {});
    // Reading zero bytes is a success, not a failure.
    EXPECT_TRUE(loadScreen(folder.file("empty.scr"), buffer));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0xEE; }));
}

TEST_F(LoadScreen, MissingFileFolderOrPipeFailsAndLeavesTheBuffer) {
    // A named pipe without a writer would block an open for reading forever.
    ASSERT_EQ(::mkfifo(folder.file("pipe.scr").c_str(), 0600), 0);
    // The four paths are a missing file, the folder itself, an empty path and the pipe made above.
    for (const std::string& path :
         {folder.file("missing.scr"), folder.path.string(), std::string(), folder.file("pipe.scr")}) {
        EXPECT_FALSE(loadScreen(path, buffer)) << path;
        // The buffer is checked after each path, so a partial write by any one of them shows.
        EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0xEE; }))
            << path;
    }
}

}  // namespace
}  // namespace palomir

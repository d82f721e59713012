// The item lists: splitting dropped text, file names, copying, deleting, sorting.
#include "item_lists.h"

#include <gtest/gtest.h>

namespace lumbrek {
namespace {

using Items = std::vector<std::string>;

struct SplitCase {
    const char* name;
    std::string text;
    Items expected;
};

class DroppedText : public testing::TestWithParam<SplitCase> {};

// The list already holds "old", so the expected items are that entry followed by the row's items,
// which checks that dropped text is appended and nothing is replaced.
TEST_P(DroppedText, SplitsAtCarriageReturnsElseAtLineFeeds) {
    ItemList list;
    list.items = {"old"};
    addDroppedText(list, GetParam().text);
    Items expected{"old"};
    expected.insert(expected.end(), GetParam().expected.begin(), GetParam().expected.end());
    EXPECT_EQ(list.items, expected);
}

// When splitting is at carriage returns, the line feed of each CRLF stays at the start of the next
// item, as in "one\r\ntwo" giving "one" and "\ntwo". A trailing separator, or empty text, still
// yields a final empty item.
INSTANTIATE_TEST_SUITE_P(
    Table, DroppedText,
    testing::Values(SplitCase{"CrLfLines", "one\r\ntwo\r\nthree", {"one", "\ntwo", "\nthree"}},
                    SplitCase{"FinalLineEnd", "one\r\ntwo\r\nthree\r\n", {"one", "\ntwo", "\nthree", "\n"}},
                    SplitCase{"TwoCarriageReturns", "a\r\rb", {"a", "", "b"}}, SplitCase{"Empty", "", {""}},
                    SplitCase{"OnlyCr", "\r", {"", ""}},
                    // With no carriage return anywhere the line feeds separate the items.
                    SplitCase{"LineFeedLines", "a\nb\tc", {"a", "b\tc"}},
                    SplitCase{"LineFeedFinalLineEnd", "one\ntwo\n", {"one", "two", ""}},
                    SplitCase{"TwoLineFeeds", "a\n\n\xD0\x96", {"a", "", "\xD0\x96"}},
                    SplitCase{"OnlyLf", "\n", {"", ""}}, SplitCase{"NoLineEnd", "a b", {"a b"}},
                    // One carriage return anywhere keeps the carriage-return rule.
                    SplitCase{"LoneCrAmongLineFeeds", "a\nb\rc\nd", {"a\nb", "c\nd"}}),
    [](const testing::TestParamInfo<SplitCase>& row) { return row.param.name; });

TEST(DroppedFiles, FileNameAfterLastSlashKeptAsBytes) {
    // A backslash is part of a name here; a name need not be UTF-8.
    ItemList list;
    // A trailing slash is dropped before the last part is taken, so "/home/u/folder/" gives
    // "folder" and "/" alone gives an empty name.
    addDroppedFiles(list, {"/home/u/a.txt", "/home/u/dir", "/home/u/folder/", "/mixed\\x/y\\z.tar.gz",
                           "plain", "/home/\xD0\x96.txt", "/tmp/x/\xCF\xF0\xE8.txt", "/"});
    EXPECT_EQ(list.items, (Items{"a.txt", "dir", "folder", "y\\z.tar.gz", "plain", "\xD0\x96.txt",
                                 "\xCF\xF0\xE8.txt", ""}));
}

// A mixed item is added whole, with no splitting at any line end, and an empty text still adds one
// empty item.
TEST(MixedItem, KeepsWholeText) {
    ItemList list;
    addMixedItem(list, "a\r\nb\rc");
    addMixedItem(list, "a\nb");
    addMixedItem(list, "");
    EXPECT_EQ(list.items, (Items{"a\r\nb\rc", "a\nb", ""}));
}

// The source list comes first. Copying twice appends its items twice, duplicates included, while
// the source's items and selection stay as they were.
TEST(CopyItems, AppendsAndLeavesSource) {
    ItemList one{{"a", "b"}, 1};
    ItemList two{{"x"}, -1};
    copyItems(one, two);
    copyItems(one, two);
    EXPECT_EQ(two.items, (Items{"x", "a", "b", "a", "b"}));
    EXPECT_EQ(one.items, (Items{"a", "b"}));
    EXPECT_EQ(one.selected, 1);
    ItemList empty;
    // An empty source adds nothing, so the count stays at the 5 from the two earlier copies.
    copyItems(empty, two);
    EXPECT_EQ(two.items.size(), 5U);
}

// A selection of -1 means nothing is selected, so the first delete leaves all three items.
TEST(DeleteSelected, RemovesOnlyTheSelectedItem) {
    ItemList list{{"a", "b", "c"}, -1};
    deleteSelectedItem(list);
    EXPECT_EQ(list.items, (Items{"a", "b", "c"}));
    list.selected = 1;
    deleteSelectedItem(list);
    EXPECT_EQ(list.items, (Items{"a", "c"}));
    // After a deletion the selection goes back to -1, not to a neighbouring row.
    EXPECT_EQ(list.selected, -1);
    list.selected = 7;  // stale row: nothing to delete
    deleteSelectedItem(list);
    EXPECT_EQ(list.items.size(), 2U);
}

TEST(Clear, RemovesAll) {
    ItemList list{{"a", "b"}, 0};
    // Clearing also resets the selection to -1, so no stale index is left pointing past the end.
    clearItems(list);
    EXPECT_TRUE(list.items.empty());
    EXPECT_EQ(list.selected, -1);
}

struct SortCase {
    const char* name;
    Items items;
    Items expected;
};

class Sort : public testing::TestWithParam<SortCase> {};

// Each list starts with row 0 selected. The expected order compares unsigned UTF-16 code units,
// not letters or numbers.
TEST_P(Sort, ByUnsignedUtf16CodeUnits) {
    ItemList list{GetParam().items, 0};
    sortItems(list);
    EXPECT_EQ(list.items, GetParam().expected);
}

// In CaseAndDigits, '1' (0x31) sorts before '9' (0x39), so "10" comes first, and 'B' (0x42) comes
// before 'a' (0x61). In LineFeedFirst, '\n' (0x0A) comes before ' ' (0x20).
INSTANTIATE_TEST_SUITE_P(
    Table, Sort,
    testing::Values(SortCase{"CaseAndDigits", {"b", "B", "a", "10", "9"}, {"10", "9", "B", "a", "b"}},
                    SortCase{"PrefixAndEmptyFirst", {"ab", "a", "", "abc"}, {"", "a", "ab", "abc"}},
                    // U+FF21 is above the surrogates D800..DFFF of U+1F600 as a code unit.
                    SortCase{"CodeUnitsNotCodePoints",
                             {"\uFF21", "\U0001F600", "\u00E9", "z"},
                             {"z", "\u00E9", "\U0001F600", "\uFF21"}},
                    SortCase{"LineFeedFirst", {"a", "\na", " a"}, {"\na", " a", "a"}},
                    SortCase{"Duplicates", {"b", "a", "b"}, {"a", "b", "b"}},
                    // File names that are not UTF-8 go after every text, by byte value.
                    SortCase{"BytesNotUtf8Last",
                             {"\xE8", "\xCF\xF0", "\uFFFD", "z", "\xF0\x9F\x98"},
                             {"z", "\uFFFD", "\xCF\xF0", "\xE8", "\xF0\x9F\x98"}}),
    [](const testing::TestParamInfo<SortCase>& row) { return row.param.name; });

// A single item keeps its selection 0, while sorting two items clears the selection to -1, since
// the selected row may have moved.
TEST(Sort, FewerThanTwoItemsKeepsSelection) {
    ItemList one{{"z"}, 0};
    sortItems(one);
    EXPECT_EQ(one.selected, 0);
    ItemList two{{"b", "a"}, 1};
    sortItems(two);
    EXPECT_EQ(two.selected, -1);
}

}  // namespace
}  // namespace lumbrek

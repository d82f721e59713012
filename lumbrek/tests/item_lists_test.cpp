// The item lists: splitting dropped text, file names, copying, deleting, sorting.
#include "item_lists.h"

#include <gtest/gtest.h>

namespace lumbrek {
namespace {

using Items = std::vector<std::u16string>;

struct SplitCase {
    const char* name;
    std::u16string text;
    Items expected;
};

class DroppedText : public testing::TestWithParam<SplitCase> {};

TEST_P(DroppedText, SplitsAtCarriageReturnsOnly)
{
    ItemList list;
    list.items = {u"old"};
    addDroppedText(list, GetParam().text);
    Items expected{u"old"};
    expected.insert(expected.end(), GetParam().expected.begin(), GetParam().expected.end());
    EXPECT_EQ(list.items, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DroppedText,
    testing::Values(SplitCase{"CrLfLines", u"one\r\ntwo\r\nthree", {u"one", u"\ntwo", u"\nthree"}},
                    SplitCase{"FinalLineEnd", u"one\r\ntwo\r\nthree\r\n", {u"one", u"\ntwo", u"\nthree", u"\n"}},
                    SplitCase{"NoCarriageReturn", u"a\nb\tc", {u"a\nb\tc"}},
                    SplitCase{"TwoCarriageReturns", u"a\r\rb", {u"a", u"", u"b"}},
                    SplitCase{"Empty", u"", {u""}}, SplitCase{"OnlyCr", u"\r", {u"", u""}}),
    [](const testing::TestParamInfo<SplitCase>& row) { return row.param.name; });

TEST(DroppedFiles, FileNameAfterLastSlashOrBackslash)
{
    ItemList list;
    addDroppedFiles(list, {u"C:\\data\\a.txt", u"D:\\b.bin", u"/home/u/dir", u"/mixed\\x/y\\z.tar.gz", u"plain",
                           u"/home/\u0416.txt"});
    EXPECT_EQ(list.items, (Items{u"a.txt", u"b.bin", u"dir", u"z.tar.gz", u"plain", u"\u0416.txt"}));
}

TEST(MixedItem, KeepsWholeText)
{
    ItemList list;
    addMixedItem(list, u"a\r\nb\rc");
    addMixedItem(list, u"");
    EXPECT_EQ(list.items, (Items{u"a\r\nb\rc", u""}));
}

TEST(CopyItems, AppendsAndLeavesSource)
{
    ItemList one{{u"a", u"b"}, 1};
    ItemList two{{u"x"}, -1};
    copyItems(one, two);
    copyItems(one, two);
    EXPECT_EQ(two.items, (Items{u"x", u"a", u"b", u"a", u"b"}));
    EXPECT_EQ(one.items, (Items{u"a", u"b"}));
    EXPECT_EQ(one.selected, 1);
    ItemList empty;
    copyItems(empty, two);
    EXPECT_EQ(two.items.size(), 5U);
}

TEST(DeleteSelected, RemovesOnlyTheSelectedItem)
{
    ItemList list{{u"a", u"b", u"c"}, -1};
    deleteSelectedItem(list);
    EXPECT_EQ(list.items, (Items{u"a", u"b", u"c"}));
    list.selected = 1;
    deleteSelectedItem(list);
    EXPECT_EQ(list.items, (Items{u"a", u"c"}));
    EXPECT_EQ(list.selected, -1);
    list.selected = 7;  // stale row: nothing to delete
    deleteSelectedItem(list);
    EXPECT_EQ(list.items.size(), 2U);
}

TEST(Clear, RemovesAll)
{
    ItemList list{{u"a", u"b"}, 0};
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

TEST_P(Sort, ByUnsignedUtf16CodeUnits)
{
    ItemList list{GetParam().items, 0};
    sortItems(list);
    EXPECT_EQ(list.items, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sort,
    testing::Values(SortCase{"CaseAndDigits", {u"b", u"B", u"a", u"10", u"9"}, {u"10", u"9", u"B", u"a", u"b"}},
                    SortCase{"PrefixAndEmptyFirst", {u"ab", u"a", u"", u"abc"}, {u"", u"a", u"ab", u"abc"}},
                    // U+FF21 is above the surrogates D800..DFFF of U+1F600 as a code unit.
                    SortCase{"CodeUnitsNotCodePoints",
                             {u"\uFF21", u"\U0001F600", u"\u00E9", u"z"},
                             {u"z", u"\u00E9", u"\U0001F600", u"\uFF21"}},
                    SortCase{"LineFeedFirst", {u"a", u"\na", u" a"}, {u"\na", u" a", u"a"}},
                    SortCase{"Duplicates", {u"b", u"a", u"b"}, {u"a", u"b", u"b"}}),
    [](const testing::TestParamInfo<SortCase>& row) { return row.param.name; });

TEST(Sort, FewerThanTwoItemsKeepsSelection)
{
    ItemList one{{u"z"}, 0};
    sortItems(one);
    EXPECT_EQ(one.selected, 0);
    ItemList two{{u"b", u"a"}, 1};
    sortItems(two);
    EXPECT_EQ(two.selected, -1);
}

}  // namespace
}  // namespace lumbrek

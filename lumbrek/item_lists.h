// The three item lists: filled from drops, copied between, cleared, an item deleted, sorted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumbrek {

// One list box's content: items in the order they were added, and the selected
// row (-1 for none). The window mirrors it into its list gadget. Items are bytes:
// UTF-8 text, or a file name as the system gave it, which need not be UTF-8.
struct ItemList {
    std::vector<std::string> items;
    int selected = -1;
};

// List 1: a text holding a carriage return is split at every carriage return
// alone; a line feed after it stays at the start of the next piece. A text with no
// carriage return at all is split at its line feeds. n separators give n + 1 items.
void addDroppedText(ItemList& list, std::string_view text);

// List 2: the file name of each path, in order: the part after the last "/", trailing
// slashes of a folder left out. A backslash is an ordinary character of a name here.
void addDroppedFiles(ItemList& list, const std::vector<std::string>& paths);

// List 3: the whole text as one item.
void addMixedItem(ItemList& list, std::string_view text);

// Appends every item of `source` to `target`; the two must be different lists.
void copyItems(const ItemList& source, ItemList& target);

void clearItems(ItemList& list);

// Removes the selected item, if any; the selection is then gone.
void deleteSelectedItem(ItemList& list);

// Ascending by UTF-16 code units compared as unsigned numbers (case-sensitive,
// "B" before "a"); bytes that are not UTF-8 sort after all text, by value. The
// selection is lost. Fewer than two items: nothing happens.
void sortItems(ItemList& list);

}  // namespace lumbrek

// The three item lists of lumbrek: filling them from drops, copying between them,
// clearing, deleting the selected item and sorting.
#include "item_lists.h"

#include <algorithm>

namespace lumbrek {

void addDroppedText(ItemList& list, std::u16string_view text)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t cr = text.find(u'\r', start);
        if (cr == std::u16string_view::npos) {
            list.items.emplace_back(text.substr(start));
            return;
        }
        list.items.emplace_back(text.substr(start, cr - start));
        start = cr + 1;
    }
}

std::u16string fileNameOf(std::u16string_view path)
{
    const std::size_t cut = path.find_last_of(u"/\\");
    std::u16string_view name = cut == std::u16string_view::npos ? path : path.substr(cut + 1);
    return std::u16string(name);
}

void addDroppedFiles(ItemList& list, const std::vector<std::u16string>& paths)
{
    for (const std::u16string& path : paths) {
        list.items.push_back(fileNameOf(path));
    }
}

void addMixedItem(ItemList& list, std::u16string_view text)
{
    list.items.emplace_back(text);
}

void copyItems(const ItemList& source, ItemList& target)
{
    target.items.insert(target.items.end(), source.items.begin(), source.items.end());
}

void clearItems(ItemList& list)
{
    list.items.clear();
    list.selected = -1;
}

void deleteSelectedItem(ItemList& list)
{
    if (list.selected < 0 || static_cast<std::size_t>(list.selected) >= list.items.size()) {
        return;
    }
    list.items.erase(list.items.begin() + list.selected);
    list.selected = -1;
}

void sortItems(ItemList& list)
{
    if (list.items.size() < 2) {
        return;
    }
    // char16_t is unsigned, so the string order is the code-unit order with
    // prefixes first.
    std::sort(list.items.begin(), list.items.end());
    list.selected = -1;
}

}  // namespace lumbrek

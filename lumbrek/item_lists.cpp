// The three item lists: filled from drops, copied between, cleared, an item deleted, sorted.
#include "item_lists.h"

#include <algorithm>
#include <utility>

namespace lumbrek {

namespace {

// The last component of a path: the part after the last "/", trailing slashes of a
// folder left out. A backslash is an ordinary character of a name here.
std::string fileNameOf(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const std::size_t cut = path.rfind('/');
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

void splitAt(ItemList& list, std::string_view text, char separator) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut = text.find(separator, start);
        if (cut == std::string_view::npos) {
            list.items.emplace_back(text.substr(start));
            return;
        }
        list.items.emplace_back(text.substr(start, cut - start));
        start = cut + 1;
    }
}

// Code point of the well-formed UTF-8 sequence at `text[i]`, advancing `i` past it;
// -1 (and `i` past one byte) when the bytes there are not UTF-8.
long decodeUtf8(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;  // below it the sequence is an overlong form
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1FU;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0FU;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07U;
        least = 0x10000;
    }
    if (length == 0 || i + length > text.size()) {
        ++i;
        return -1;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        c = (c << 6) | (next & 0x3FU);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return -1;
    }
    i += length;
    return static_cast<long>(c);
}

// The UTF-16 code units of an item; a byte that is not UTF-8 becomes a key above
// every code unit, ordered by its value.
std::u32string sortKey(std::string_view item) {
    std::u32string key;
    key.reserve(item.size());
    for (std::size_t i = 0; i < item.size();) {
        const std::size_t at = i;
        const long c = decodeUtf8(item, i);
        if (c < 0) {
            key += static_cast<char32_t>(0x10000U + static_cast<unsigned char>(item[at]));
        } else if (c >= 0x10000) {
            const auto v = static_cast<char32_t>(c - 0x10000);
            key += static_cast<char32_t>(0xD800U + (v >> 10));
            key += static_cast<char32_t>(0xDC00U + (v & 0x3FFU));
        } else {
            key += static_cast<char32_t>(c);
        }
    }
    return key;
}

}  // namespace

void addDroppedText(ItemList& list, std::string_view text) {
    // Text dropped on this platform ends its lines with a line feed alone; split at
    // carriage returns only, a multi-line text would become one item.
    splitAt(list, text, text.find('\r') == std::string_view::npos ? '\n' : '\r');
}

void addDroppedFiles(ItemList& list, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        list.items.push_back(fileNameOf(path));
    }
}

void addMixedItem(ItemList& list, std::string_view text) {
    list.items.emplace_back(text);
}

void copyItems(const ItemList& source, ItemList& target) {
    target.items.insert(target.items.end(), source.items.begin(), source.items.end());
}

void clearItems(ItemList& list) {
    list.items.clear();
    list.selected = -1;
}

void deleteSelectedItem(ItemList& list) {
    if (list.selected < 0 || static_cast<std::size_t>(list.selected) >= list.items.size()) {
        return;
    }
    list.items.erase(list.items.begin() + list.selected);
    list.selected = -1;
}

void sortItems(ItemList& list) {
    if (list.items.size() < 2) {
        return;
    }
    // UTF-8 byte order is code point order, which differs from the UTF-16 order for
    // characters above U+FFFF: sort by keys in code units. char32_t is unsigned, so
    // the key order is the code-unit order with prefixes first.
    std::vector<std::pair<std::u32string, std::string>> keyed;
    keyed.reserve(list.items.size());
    for (std::string& item : list.items) {
        keyed.emplace_back(sortKey(item), std::move(item));
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        list.items[i] = std::move(keyed[i].second);
    }
    list.selected = -1;
}

}  // namespace lumbrek

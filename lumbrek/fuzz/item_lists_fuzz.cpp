// Fuzzes the item lists: a sequence of drops, copies, selections, deletions, clears and sorts on
// the three lists, each also done on a plain model (a vector of byte strings and a selected row);
// after every step the lists must hold the model's items and selection (a dropped path's file
// name among them).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "item_lists.h"
#include "plain_models.h"

namespace {

using namespace lumbrek;
using namespace lumbrek::fuzz;

constexpr std::size_t kMostItems = 400;

struct ModelList {
    std::vector<std::string> items;
    int selected = -1;
};

// The pieces between separators, the text before the first and after the last included.
std::vector<std::string> splitModel(std::string_view text, char separator) {
    std::vector<std::string> pieces(1);
    for (const char c : text) {
        if (c == separator) {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

// What follows the last "/" once the trailing slashes are gone; a path of slashes alone
// keeps one, whose name is empty.
std::string fileNameModel(std::string_view path) {
    std::size_t length = path.size();
    while (length > 1 && path[length - 1] == '/') {
        --length;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (path[i] == '/') {
            start = i + 1;
        }
    }
    return std::string(path.substr(start, length - start));
}

// The shortest UTF-8 encoding of a code point.
std::string encodeModel(char32_t point) {
    if (point < 0x80) {
        return std::string(1, static_cast<char>(point));
    }
    std::string tail;
    char32_t rest = point;
    int length = point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
    for (int k = 1; k < length; ++k) {
        tail.insert(tail.begin(), static_cast<char>(0x80 | (rest & 0x3F)));
        rest >>= 6;
    }
    constexpr unsigned kLeads[] = {0, 0, 0xC0, 0xE0, 0xF0};
    return static_cast<char>(kLeads[length] | rest) + tail;
}

// The sort key of an item: its UTF-16 code units, and for each byte that does not start a
// well-formed UTF-8 sequence, a number above every code unit that keeps the byte order. A
// sequence is well formed when the code point its bits give is a scalar value whose shortest
// encoding is those very bytes.
std::vector<std::uint32_t> sortKeyModel(std::string_view item) {
    std::vector<std::uint32_t> key;
    std::size_t i = 0;
    while (i < item.size()) {
        const auto lead = static_cast<unsigned char>(item[i]);
        const std::size_t length = lead < 0x80       ? 1
                                   : lead >> 5 == 6  ? 2
                                   : lead >> 4 == 14 ? 3
                                   : lead >> 3 == 30 ? 4
                                                     : 0;
        bool wellFormed = length != 0 && i + length <= item.size();
        char32_t point = 0;
        if (wellFormed) {
            point = length == 1 ? lead : lead & (0x7FU >> length);
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(item[i + k]);
                wellFormed = wellFormed && next >> 6 == 2;
                point = point * 64 + (next & 0x3FU);
            }
            wellFormed = wellFormed && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF) &&
                         encodeModel(point) == item.substr(i, length);
        }
        if (!wellFormed) {
            key.push_back(0x10000U + lead);
            ++i;
        } else if (point >= 0x10000) {
            key.push_back(0xD800U + ((point - 0x10000) >> 10));
            key.push_back(0xDC00U + ((point - 0x10000) & 0x3FF));
            i += length;
        } else {
            key.push_back(point);
            i += length;
        }
    }
    return key;
}

void sortModel(ModelList& list) {
    if (list.items.size() < 2) {
        return;
    }
    std::vector<std::pair<std::vector<std::uint32_t>, std::string>> keyed;
    for (std::string& item : list.items) {
        keyed.emplace_back(sortKeyModel(item), std::move(item));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        list.items[i] = std::move(keyed[i].second);
    }
    list.selected = -1;
}

// A list as one text; each item has its length in front, so that two different lists never read
// the same.
std::string joined(const std::vector<std::string>& items, int selected) {
    std::string text = "selected " + std::to_string(selected) + ":";
    for (const std::string& item : items) {
        text += " " + std::to_string(item.size()) + "[" + item + "]";
    }
    return text;
}

void compare(const char* step, const ItemList& list, const ModelList& model) {
    if (list.items != model.items || list.selected != model.selected) {
        kit_fuzz::expectEqual(step, joined(list.items, list.selected), joined(model.items, model.selected));
    }
}

// Byte strings rich in the characters the operations look at.
std::string consumeItemText(FuzzedDataProvider& in) {
    std::string text = consumeBytes(in, 24);
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0xF8) {
            constexpr char kLookedAt[] = {'\r', '\n', '/', '/', '\\', 'a', 'B', '\xC3'};
            c = kLookedAt[byte - 0xF8];
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::array<ItemList, 3> lists;
    std::array<ModelList, 3> models;
    for (int steps = 0; steps < 64 && in.remaining_bytes() > 0; ++steps) {
        const auto n = in.ConsumeIntegralInRange<std::size_t>(0, 2);
        ItemList& list = lists[n];
        ModelList& model = models[n];
        const char* name = "";
        switch (in.ConsumeIntegralInRange(0, 7)) {
            case 0: {
                name = "addDroppedText";
                const std::string text = consumeItemText(in);
                addDroppedText(list, text);
                const bool anyCr = std::count(text.begin(), text.end(), '\r') > 0;
                for (std::string& piece : splitModel(text, anyCr ? '\r' : '\n')) {
                    model.items.push_back(std::move(piece));
                }
                break;
            }
            case 1: {
                name = "addDroppedFiles";
                std::vector<std::string> paths(in.ConsumeIntegralInRange<std::size_t>(0, 4));
                for (std::string& path : paths) {
                    path = consumeItemText(in);
                    model.items.push_back(fileNameModel(path));
                }
                addDroppedFiles(list, paths);
                break;
            }
            case 2: {
                name = "addMixedItem";
                const std::string text = consumeItemText(in);
                addMixedItem(list, text);
                model.items.push_back(text);
                break;
            }
            case 3: {
                name = "copyItems";
                const std::size_t target = (n + in.ConsumeIntegralInRange<std::size_t>(1, 2)) % 3;
                if (models[target].items.size() + model.items.size() > kMostItems) {
                    break;  // copying back and forth doubles the lists
                }
                copyItems(list, lists[target]);
                models[target].items.insert(models[target].items.end(), model.items.begin(),
                                            model.items.end());
                compare("copyItems target", lists[target], models[target]);
                break;
            }
            case 4:
                name = "clearItems";
                clearItems(list);
                model = {};
                break;
            case 5: {
                // What the window does on a click in the list: a row, or none; a stale row too.
                name = "select";
                const int row = in.ConsumeIntegralInRange(-2, static_cast<int>(model.items.size()) + 1);
                list.selected = row;
                model.selected = row;
                break;
            }
            case 6:
                name = "deleteSelectedItem";
                deleteSelectedItem(list);
                if (model.selected >= 0 && model.selected < static_cast<int>(model.items.size())) {
                    model.items.erase(model.items.begin() + model.selected);
                    model.selected = -1;
                }
                break;
            default:
                name = "sortItems";
                sortItems(list);
                sortModel(model);
                break;
        }
        compare(name, list, model);
    }
    return 0;
}

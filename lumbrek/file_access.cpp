// The paths of a text/uri-list drop as bytes.
#include "file_access.h"

#include <utility>

namespace lumbrek {

namespace {

// Gives 0 to 15 for a hex digit of either case, or -1 for any other character; percentDecoded
// keeps the '%' when it sees -1.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Each %XY with two hex digits becomes the byte 16*X+Y, so "a%20b" gives "a b". The result is
// never longer than the text, which is why the reserve is enough.
std::string percentDecoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);  // a stray '%' stays as it is
    }
    return bytes;
}

// Only the text's ASCII letters are folded to lower case, so the prefix must be given in lower
// case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::string> pathsFromUriList(std::string_view uriList) {
    std::vector<std::string> paths;
    while (!uriList.empty()) {
        const std::size_t end = uriList.find('\n');
        std::string_view line = uriList.substr(0, end);
        uriList = end == std::string_view::npos ? std::string_view() : uriList.substr(end + 1);
        // Trailing CR, spaces and tabs are dropped, so CR LF lists match too.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#' || !startsWithNoCase(line, "file:")) {
            continue;
        }
        line.remove_prefix(5);
        if (line.substr(0, 2) == "//") {  // an authority: only this machine's files can be opened
            line.remove_prefix(2);
            const std::size_t slash = line.find('/');
            const std::string_view host = line.substr(0, slash);
            const bool local = host.empty() || (host.size() == 9 && startsWithNoCase(host, "localhost"));
            if (slash == std::string_view::npos || !local) {
                continue;
            }
            // The slash stays, so the path is absolute.
            line.remove_prefix(slash);
        }
        // This cut comes before decoding, so an encoded "%3F" stays part of the name.
        line = line.substr(0, line.find_first_of("?#"));  // a query or fragment is not part of the name
        if (line.empty() || line.front() != '/') {
            continue;
        }
        std::string path = percentDecoded(line);
        // "%00" would cut the name short where the system reads it, naming another file.
        if (path.find('\0') != std::string::npos) {
            continue;
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace lumbrek

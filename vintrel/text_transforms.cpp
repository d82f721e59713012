// Fixed transforms of the input text: reading a typed number, line cutting, capitalisation.
#include "text_transforms.h"

#include "code_page.h"

namespace vintrel {

namespace {

int digitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

}  // namespace

std::int32_t readNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i < text.size() && text[i] == '%') {
        base = 2;
        ++i;
    }
    // Unsigned arithmetic wraps without undefined behaviour; the result is read as signed 32-bit.
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0) {
            break;
        }
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> lineLengthFromAnswer(std::string_view answer) {
    if (answer.empty()) {
        return std::nullopt;
    }
    const std::int32_t n = readNumber(answer);
    if (n < 1) {
        return std::nullopt;
    }
    return n;
}

std::string capitalizeAfterDot(std::string_view text) {
    std::string result = toLower1251(text);
    bool capital = true;
    for (char& c : result) {
        if (capital && c != ' ') {
            c = static_cast<char>(toUpper1251(static_cast<unsigned char>(c)));
            capital = false;
        }
        if (c == '.' || c == '!') {
            capital = true;
        }
    }
    return result;
}

std::string capitalizeAfterSpace(std::string_view text) {
    const std::string lower = toLower1251(text);
    std::string result;
    result.reserve(lower.size());
    bool capital = true;
    for (char c : lower) {
        if (capital) {
            c = static_cast<char>(toUpper1251(static_cast<unsigned char>(c)));
            capital = false;
        }
        if (c == ' ') {
            capital = true;
        } else {
            result.push_back(c);
        }
    }
    return result;
}

}  // namespace vintrel

// Error lines of the batch modes and of the command line.
#include "platform/error_line.h"

#include <array>
#include <cstdio>

namespace kit {

namespace {

// Appends `text` with its control characters written as \xNN (and the C1 controls of UTF-8 as
// \u00NN), so that a name holding a line feed cannot forge a second line and one holding an
// escape sequence cannot drive the terminal. Other bytes go out as they are.
void appendShown(std::string& line, std::string_view text) {
    constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                           '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            line.append("\\x").push_back(kHex[byte >> 4]);
            line.push_back(kHex[byte & 0xF]);
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            const auto control = static_cast<unsigned char>(text[++i]);
            line.append("\\u00").push_back(kHex[control >> 4]);
            line.push_back(kHex[control & 0xF]);
        } else {
            line.push_back(static_cast<char>(byte));
        }
    }
}

}  // namespace

std::string errorLine(std::string_view program, std::string_view subject, std::string_view reason) {
    std::string line;
    line.reserve(program.size() + subject.size() + reason.size() + 5);
    line.append(program).append(": ");
    appendShown(line, subject);
    line.append(": ");
    appendShown(line, reason);
    line.append("\n");
    return line;
}

std::string usageLine(std::string_view program, std::string_view reason) {
    std::string line;
    line.append(program).append(": ");
    appendShown(line, reason);
    line.append(" (see ").append(program).append(" --help)\n");
    return line;
}

void printError(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace kit

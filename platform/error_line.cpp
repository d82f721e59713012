// Error lines of the batch modes and of the command line.
#include "platform/error_line.h"

#include <cstdio>

namespace kit {

std::string errorLine(std::string_view program, std::string_view subject, std::string_view reason) {
    std::string line;
    line.reserve(program.size() + subject.size() + reason.size() + 5);
    line.append(program).append(": ").append(subject).append(": ").append(reason).append("\n");
    return line;
}

std::string usageLine(std::string_view program, std::string_view reason) {
    std::string line;
    line.append(program).append(": ").append(reason).append(" (see ").append(program).append(" --help)\n");
    return line;
}

void printError(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace kit

// The one-line messages a program run from a shell prints on standard error.
#pragma once

#include <string>
#include <string_view>

namespace kit {

// "<program>: <subject>: <reason>" and a line feed; the subject (usually a file name) goes out as
// the bytes it is, but for its control characters, written out (\x0A for a line feed, \x1B for an
// escape, \u0085 for a C1 control in UTF-8; the reason's too), so that one line stays one line.
[[nodiscard]] std::string errorLine(std::string_view program, std::string_view subject,
                                    std::string_view reason);

// "<program>: <reason> (see <program> --help)" and a line feed: a command line that cannot be run.
// The reason's control characters are written out as errorLine writes them.
[[nodiscard]] std::string usageLine(std::string_view program, std::string_view reason);

// Writes a line to standard error as one write, so that lines of runs that share a log stay whole.
void printError(std::string_view line);

}  // namespace kit

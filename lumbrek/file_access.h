// The paths of a text/uri-list drop as bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumbrek {

// The local paths of a text/uri-list drop, as the bytes the system gave: each "file:" line is
// percent-decoded byte for byte, so a name that is not UTF-8 survives. Comment lines, other
// schemes, files on other hosts and names holding a zero byte (no file can have one) are skipped.
[[nodiscard]] std::vector<std::string> pathsFromUriList(std::string_view uriList);

}  // namespace lumbrek

// Whole-file writes that never cost the old content, and dropped file names kept as bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace palomir {

enum class ReplaceOutcome {
    Replaced,
    CannotCreate,  // no such folder, no permission, or the name is a folder or a pipe
    WriteFailed,   // the bytes did not all reach the disk; the old file is as it was
};

// Replaces the content of the file at `path` (created when missing) with `bytes`. The bytes go to
// a temporary file in the same folder, which is flushed to disk and renamed over the file only when
// complete, so a failure at any point leaves the old file byte for byte as it was and no temporary
// file behind. A replaced file keeps its permission bits, and one that we may not write (read-only)
// is refused as a plain open for writing would refuse it; a symbolic link is followed, so the file
// it points to is replaced and the link stays; a hard link to another name is split off, not written
// through.
[[nodiscard]] ReplaceOutcome replaceFile(const std::string& path, std::string_view bytes);

// Whether `path` names the same file as one of `others` (same device and inode, so symbolic and
// hard links count); false when `path` does not exist.
[[nodiscard]] bool namesOneOf(const std::string& path, const std::vector<std::string>& others);

// The local paths of a text/uri-list drop, as the bytes the system gave: each "file:" line is
// percent-decoded byte for byte, so a name that is not UTF-8 survives. Comment lines, other
// schemes, files on other hosts and names holding a zero byte (no file can have one) are skipped.
[[nodiscard]] std::vector<std::string> pathsFromUriList(std::string_view uriList);

}  // namespace palomir

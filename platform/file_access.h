// Files as the kit's programs use them: whole-file writes that never cost the old content, whole-file
// reads, names compared by the file they reach, and dropped file names kept as bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

enum class ReplaceOutcome {
    Replaced,
    CannotCreate,  // no such folder, no permission, or the name is a folder or a pipe
    WriteFailed,   // the bytes did not all reach the disk; the old file is as it was
};

enum class WriteTo {
    // What a window saves: an ordinary file. A pipe or a device is refused (a pipe with no reader
    // would block the window).
    OrdinaryFiles,
    // What a run from the command line writes: also "-" for standard output, the names of the
    // process's own open descriptors (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N), written
    // through that descriptor as the shell opened it (appending where it appends), and devices,
    // pipes and sockets, written in place (so /dev/null takes the output).
    AnyOutput,
};

// Replaces the content of the ordinary file at `path` (created when missing) with `bytes`.
// - The bytes go to a temporary file in the same folder, unnamed where the file system allows, which
//   is flushed to disk and given the file's name only when complete: a failure, a signal or a
//   crash at any point leaves the old file byte for byte as it was and no temporary file behind.
// - The name is opened for writing as given, so the kernel decides whether a symbolic link may be
//   followed (not one planted in a shared sticky folder by another user) and whether the file may
//   be written (not a read-only one); the file that open reached is the one replaced, and the link
//   stays. A hard link to another name is split off, not written through.
// - A replaced file keeps its owner, group and permission bits; a new one gets the umask's. Where
//   the new file cannot be given the old one's owner (another user's file that we may write, in a
//   group folder), the finished content is copied over the old in place instead, after its space
//   is reserved, so that the file keeps its owner.
// errno tells why after CannotCreate (0 when the refusal is ours: a pipe for a window, a name that
// moved while it was opened).
[[nodiscard]] ReplaceOutcome replaceFile(const std::string& path, std::string_view bytes,
                                         WriteTo to = WriteTo::OrdinaryFiles);

// Takes one piece of the new content; false once a piece did not reach the temporary file.
using ContentSink = std::function<bool(std::string_view)>;

// The same replacement with the content handed over in pieces, so that a file larger than memory
// can be written: `produce` passes every piece to the sink in order and returns false when the
// content could not be made (or a piece was refused). Only when it returns true does the new file
// take the old one's place; otherwise the old file stays as it was and WriteFailed is returned. An
// exception from `produce` leaves the old file and no temporary file, and goes on to the caller.
[[nodiscard]] ReplaceOutcome replaceFileInPieces(const std::string& path,
                                                 const std::function<bool(const ContentSink&)>& produce,
                                                 WriteTo to = WriteTo::OrdinaryFiles);

// Standard input, output and error that were closed when the program started are held by
// /dev/null before anything else opens a file (which would otherwise take their numbers and
// receive what was meant for them). Called first thing at start-up.
void holdStandardDescriptors();

// Whether standard descriptor `fd` (0, 1 or 2) was closed at start: writing the output there fails.
[[nodiscard]] bool standardDescriptorClosedAtStart(int fd);

// The name a chain of symbolic links starting at `path` ends at, read link by link (each relative
// link from its own folder); that name may not exist yet. `path` itself when it is no link.
[[nodiscard]] std::string followedLinks(const std::string& path);

// Which file a name reaches: device and inode, so symbolic and hard links count.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

// The file `path` reaches now, through links; none when it does not exist or cannot be reached.
[[nodiscard]] std::optional<FileId> fileIdOf(const std::string& path);

// Whether two names reach the same existing file.
[[nodiscard]] bool sameFile(const std::string& first, const std::string& second);

// Whether `path` names the same existing file as one of `others`.
[[nodiscard]] bool namesOneOf(const std::string& path, const std::vector<std::string>& others);

enum class ReadOutcome {
    Read,
    CannotOpen,  // missing, no permission
    NotAFile,    // a folder, or (when only ordinary files are taken) a pipe or a device
    ReadFailed,  // opened, but the bytes could not all be read, or they do not fit in memory
};

enum class ReadFrom {
    OrdinaryFiles,  // a named pipe would block a window, a folder cannot be read: both refused
    AnyReadable,    // pipes too (a shell's process substitution), for a run from the command line
};

struct FileRead {
    ReadOutcome outcome = ReadOutcome::CannotOpen;
    std::string bytes;  // all of them when Read; a file that shrank while read gives what it still held
    int error = 0;      // the errno of a failure, 0 when none was given
    FileId id;          // the file that was opened
};

// Reads the whole file `path`.
[[nodiscard]] FileRead readWholeFile(const std::string& path, ReadFrom from = ReadFrom::OrdinaryFiles);

// The local paths of a text/uri-list drop, as the bytes the system gave: each "file:" line is
// percent-decoded byte for byte, so a name that is not UTF-8 survives. Comment lines, other
// schemes, files on other hosts and names holding a zero byte (no file can have one) are skipped.
[[nodiscard]] std::vector<std::string> pathsFromUriList(std::string_view uriList);

}  // namespace kit

// Whole-file writes through a temporary file, whole-file reads, file identity, dropped file names as bytes.
#include "platform/file_access.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <utility>

#include <sys/stat.h>

namespace kit {

namespace {

namespace fs = std::filesystem;

// The file a save lands in: a chain of symbolic links is followed to its end (which may not exist yet).
fs::path followLinks(fs::path path) {
    constexpr int kMaxLinks = 40;  // the system's own limit on a chain of links
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) {
            break;
        }
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            break;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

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

ReplaceOutcome replaceFile(const std::string& path, std::string_view bytes) {
    return replaceFileInPieces(path, [bytes](const ContentSink& sink) { return sink(bytes); });
}

ReplaceOutcome replaceFileInPieces(const std::string& path,
                                   const std::function<bool(const ContentSink&)>& produce) {
    const fs::path target = followLinks(fs::path(path));

    // An existing name that is not an ordinary file (a folder, a named pipe that would block until
    // a reader comes) is not written, nor is a file that we may not write: a rename would
    // otherwise replace a file the user made read-only.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        return ReplaceOutcome::CannotCreate;  // a loop of links, a folder we may not search
    }
    if (exists && (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)) {
        return ReplaceOutcome::CannotCreate;
    }
    mode_t mode = 0;
    if (exists) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);  // read the mask: it can only be read by setting it
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The temporary name adds 8 bytes to the file's name; a name near the system's limit of 255
    // bytes is shortened there, so that any file that can exist can be replaced.
    constexpr std::size_t kMaxTemporaryStem = 200;
    std::string stem = target.filename().string();
    if (stem.size() > kMaxTemporaryStem) {
        stem.resize(kMaxTemporaryStem);
    }
    std::string name(1, '.');  // built by appending: "." + stem trips a false -Wrestrict in GCC 12 at -O2
    name.append(stem).append(".XXXXXX");
    std::string temporary = (folder / name).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return ReplaceOutcome::CannotCreate;
    }
    const ContentSink sink = [fd](std::string_view piece) {
        return writeAll(fd, piece);
    };
    bool produced = false;
    try {
        produced = produce(sink);
    } catch (...) {
        // A producer that throws (out of memory while making the content) leaves no temporary
        // file and no open descriptor behind either; the caller gets its exception.
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    const bool written = produced && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return ReplaceOutcome::WriteFailed;
    }
    return ReplaceOutcome::Replaced;
}

std::optional<FileId> fileIdOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileId{info.st_dev, info.st_ino};
}

bool sameFile(const std::string& first, const std::string& second) {
    const std::optional<FileId> a = fileIdOf(first);
    return a && a == fileIdOf(second);
}

bool namesOneOf(const std::string& path, const std::vector<std::string>& others) {
    const std::optional<FileId> id = fileIdOf(path);
    if (!id) {
        return false;
    }
    for (const std::string& other : others) {
        if (fileIdOf(other) == id) {
            return true;
        }
    }
    return false;
}

FileRead readWholeFile(const std::string& path, ReadFrom from) {
    FileRead result;
    // O_NONBLOCK: the open of a named pipe with no writer must not hang before it is refused.
    const int flags = O_RDONLY | O_CLOEXEC | (from == ReadFrom::OrdinaryFiles ? O_NONBLOCK : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        result.error = errno;
        result.outcome = errno == EISDIR ? ReadOutcome::NotAFile : ReadOutcome::CannotOpen;
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.error = errno;
        result.outcome = ReadOutcome::ReadFailed;
        ::close(fd);
        return result;
    }
    result.id = FileId{info.st_dev, info.st_ino};
    if (S_ISDIR(info.st_mode) || (from == ReadFrom::OrdinaryFiles && !S_ISREG(info.st_mode))) {
        result.outcome = ReadOutcome::NotAFile;
        // A folder is what reading it would report; a pipe or a device is refused by us, not by
        // the system, so it has no errno.
        result.error = S_ISDIR(info.st_mode) ? EISDIR : 0;
        ::close(fd);
        return result;
    }
    if (from == ReadFrom::OrdinaryFiles) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    result.outcome = ReadOutcome::Read;
    try {
        if (S_ISREG(info.st_mode) && info.st_size > 0) {
            result.bytes.reserve(static_cast<std::size_t>(info.st_size));
        }
        std::array<char, std::size_t{1} << 16> block{};
        for (;;) {
            const ssize_t n = ::read(fd, block.data(), block.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                result.error = errno;
                result.outcome = ReadOutcome::ReadFailed;
                break;
            }
            if (n == 0) {
                break;
            }
            result.bytes.append(block.data(), static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        result.error = ENOMEM;  // larger than the memory left: reported like any unreadable file
        result.outcome = ReadOutcome::ReadFailed;
    } catch (const std::length_error&) {
        result.error = ENOMEM;
        result.outcome = ReadOutcome::ReadFailed;
    }
    if (result.outcome != ReadOutcome::Read) {
        result.bytes = std::string();
    }
    ::close(fd);
    return result;
}

std::vector<std::string> pathsFromUriList(std::string_view uriList) {
    std::vector<std::string> paths;
    while (!uriList.empty()) {
        const std::size_t end = uriList.find('\n');
        std::string_view line = uriList.substr(0, end);
        uriList = end == std::string_view::npos ? std::string_view() : uriList.substr(end + 1);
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
            line.remove_prefix(slash);
        }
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

}  // namespace kit

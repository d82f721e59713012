// Whole-file writes through a temporary file, whole-file reads, file identity, dropped file names as bytes.
#include "platform/file_access.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <pthread.h>
#include <stdexcept>
#include <string>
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

// An open descriptor, closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int opened) : fd(opened) {}
    Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    [[nodiscard]] bool valid() const { return fd >= 0; }
    [[nodiscard]] int get() const { return fd; }
    // Closes it now; false when the close reported an error (a write that did not land).
    bool close() { return ::close(std::exchange(fd, -1)) == 0; }

private:
    void reset() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    int fd = -1;
};

// ---- the named temporary file of a file system without unnamed ones, removed on a signal

// Set while a named temporary file exists: the folder it is in and its name. The handlers below
// read them, so they are plain data, written before the flag is raised.
volatile std::sig_atomic_t temporaryNamed = 0;
int temporaryFolder = -1;
std::array<char, NAME_MAX + 1> temporaryName{};

constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Removes the temporary file, then lets the signal end the program as it would have.
extern "C" void removeTemporaryAndEnd(int signal) {
    if (temporaryNamed != 0) {
        ::unlinkat(temporaryFolder, temporaryName.data(), 0);
    }
    ::raise(signal);  // blocked until this returns; the handler was reset to the default first
}

// While a file is written: a signal that would end the program removes a named temporary file
// first, and a file larger than the process may write (SIGXFSZ) is a failed write, not the end.
// Signals that were ignored or handled stay as they were.
class SignalsWhileWriting {
public:
    SignalsWhileWriting() {
        struct sigaction cleanUp {};
        cleanUp.sa_handler = removeTemporaryAndEnd;
        cleanUp.sa_flags = static_cast<int>(SA_RESETHAND);
        ::sigemptyset(&cleanUp.sa_mask);
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
            ::sigaction(kEndingSignals[i], nullptr, &saved[i]);
            if (saved[i].sa_handler == SIG_DFL) {
                ::sigaction(kEndingSignals[i], &cleanUp, nullptr);
            }
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &savedFileSize);
    }
    ~SignalsWhileWriting() {
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
            ::sigaction(kEndingSignals[i], &saved[i], nullptr);
        }
        ::sigaction(SIGXFSZ, &savedFileSize, nullptr);
    }
    SignalsWhileWriting(const SignalsWhileWriting&) = delete;
    SignalsWhileWriting& operator=(const SignalsWhileWriting&) = delete;

private:
    std::array<struct sigaction, kEndingSignals.size()> saved{};
    struct sigaction savedFileSize {};
};

// Signals are held back while a finished file is given its name: the moment between its link
// and its rename must not leave a second name behind.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &saved);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved{};
};

// The new content, written in the folder of the file it will replace. Unnamed (O_TMPFILE) where
// the file system allows: it has no name until it is complete, so nothing is left behind by any
// end of the program, SIGKILL and a power cut included. Elsewhere a short hidden name, removed on
// failure and on the signals above.
class Temporary {
public:
    Temporary(int in, mode_t mode) : folder(in) {
        file = Descriptor(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        if (file.valid() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
            return;
        }
        for (unsigned attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
            name = ".kit-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
            file = Descriptor(::openat(folder, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode));
            if (!file.valid() && errno != EEXIST) {
                break;
            }
        }
        if (!file.valid()) {
            name.clear();
            return;
        }
        name.copy(temporaryName.data(), name.size());
        temporaryName[name.size()] = '\0';
        temporaryFolder = folder;
        temporaryNamed = 1;
    }
    ~Temporary() {
        if (!name.empty()) {
            ::unlinkat(folder, name.c_str(), 0);
            temporaryNamed = 0;
        }
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    [[nodiscard]] bool valid() const { return file.valid(); }
    [[nodiscard]] int fd() const { return file.get(); }

    // Gives the complete file the name `target` in the folder, replacing what had it.
    [[nodiscard]] bool nameAs(const std::string& target) {
        const SignalsHeld held;
        if (name.empty()) {
            // An unnamed file gets a name by a link from its descriptor, then the rename.
            const std::string self = "/proc/self/fd/" + std::to_string(file.get());
            for (unsigned attempt = 0; attempt < 100; ++attempt) {
                const std::string linked =
                    ".kit-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
                if (::linkat(AT_FDCWD, self.c_str(), folder, linked.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                    if (::renameat(folder, linked.c_str(), folder, target.c_str()) == 0) {
                        return true;
                    }
                    const int error = errno;
                    ::unlinkat(folder, linked.c_str(), 0);
                    errno = error;
                    return false;
                }
                if (errno != EEXIST) {
                    return false;
                }
            }
            return false;
        }
        if (::renameat(folder, name.c_str(), folder, target.c_str()) != 0) {
            return false;
        }
        name.clear();
        temporaryNamed = 0;
        return true;
    }

private:
    int folder;
    Descriptor file;
    std::string name;  // empty when unnamed
};

// The file that a replace lands in: its folder and its name there.
struct Target {
    Descriptor folder;  // not valid: the file reached could not be found again by name
    std::string name;
};

// Where the file that `opened` reached has its name: the links of `path` are followed to their
// end, and the name found there must be that very file (same device and inode), or no target.
Target targetOf(const std::string& path, int opened) {
    Target target;
    const fs::path reached = followLinks(fs::path(path));
    const fs::path folder = reached.has_parent_path() ? reached.parent_path() : fs::path(".");
    target.name = reached.filename().string();
    target.folder = Descriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat byName {};
    struct stat byDescriptor {};
    if (!target.folder.valid() || target.name.empty() ||
        ::fstatat(target.folder.get(), target.name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstat(opened, &byDescriptor) != 0 || byName.st_dev != byDescriptor.st_dev ||
        byName.st_ino != byDescriptor.st_ino) {
        target.folder = Descriptor();
        errno = 0;  // the name moved under us: refused by us, not by the system
    }
    return target;
}

// Writes the pieces straight into an open descriptor, as it was opened (appending where it
// appends): standard output, a device, a pipe.
ReplaceOutcome writeThrough(int fd, const std::function<bool(const ContentSink&)>& produce) {
    if (standardDescriptorClosedAtStart(fd) || ::fcntl(fd, F_GETFL) < 0) {
        errno = EBADF;
        return ReplaceOutcome::CannotCreate;
    }
    const ContentSink sink = [fd](std::string_view piece) {
        return writeAll(fd, piece);
    };
    return produce(sink) ? ReplaceOutcome::Replaced : ReplaceOutcome::WriteFailed;
}

// The descriptor that a name stands for in a command line: "-" standard output, and the names
// under which the system shows a process its own open descriptors.
std::optional<int> descriptorNamed(const std::string& path) {
    int fd = -1;
    if (path == "-" || path == "/dev/stdout") {
        fd = STDOUT_FILENO;
    } else if (path == "/dev/stderr") {
        fd = STDERR_FILENO;
    } else if (path == "/dev/stdin") {
        fd = STDIN_FILENO;
    } else {
        std::string_view number;
        for (const std::string_view prefix :
             {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
            if (path.starts_with(prefix)) {
                number = std::string_view(path).substr(prefix.size());
            }
        }
        if (number.empty() || number.size() > 9 ||
            number.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        fd = std::stoi(std::string(number));
    }
    if (path != "-" && ::fcntl(fd, F_GETFD) < 0) {
        return std::nullopt;  // not open: the name is opened as any other, and fails as it fails
    }
    return fd;
}

// Copies the finished temporary file over the old file's content in place. Used only when the new
// file could not be given the old one's owner and group (another user's file in a group folder):
// the file keeps them, and the space is reserved before the old content is touched, so that a
// full disk refuses the write instead of cutting the file short.
bool copyInPlace(int from, int to) {
    const off_t size = ::lseek(from, 0, SEEK_END);
    if (size < 0) {
        return false;
    }
    if (size > 0 && ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP) {
        return false;
    }
    std::array<char, std::size_t{1} << 16> block{};
    for (off_t at = 0; at < size;) {
        const ssize_t n = ::pread(from, block.data(), block.size(), at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t written =
                ::pwrite(to, block.data() + done, static_cast<std::size_t>(n - done), at + done);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            done += written;
        }
        at += n;
    }
    return ::ftruncate(to, size) == 0 && ::fsync(to) == 0;
}

// Fills a temporary file in the target's folder and, when every piece landed, gives it the old
// file's owner, group and mode and renames it over the old file.
ReplaceOutcome replaceRegular(const Target& target, int old,
                              const std::function<bool(const ContentSink&)>& produce) {
    struct stat info {};
    if (::fstat(old, &info) != 0) {
        return ReplaceOutcome::CannotCreate;
    }
    Temporary temporary(target.folder.get(), 0600);
    if (!temporary.valid()) {
        return ReplaceOutcome::CannotCreate;
    }
    const int fd = temporary.fd();
    const ContentSink sink = [fd](std::string_view piece) {
        return writeAll(fd, piece);
    };
    if (!produce(sink)) {
        return ReplaceOutcome::WriteFailed;
    }
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
        return ReplaceOutcome::WriteFailed;
    }
    if ((made.st_uid != info.st_uid || made.st_gid != info.st_gid) &&
        ::fchown(fd, info.st_uid, info.st_gid) != 0) {
        return copyInPlace(fd, old) ? ReplaceOutcome::Replaced : ReplaceOutcome::WriteFailed;
    }
    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
    if (::fchmod(fd, info.st_mode & 07777) != 0 || ::fsync(fd) != 0 || !temporary.nameAs(target.name)) {
        return ReplaceOutcome::WriteFailed;
    }
    return ReplaceOutcome::Replaced;
}

// A new file: made under the umask in the named folder, with its name only once complete.
ReplaceOutcome createFile(const std::string& path, const std::function<bool(const ContentSink&)>& produce) {
    const fs::path name(path);
    const fs::path folderPath = name.has_parent_path() ? name.parent_path() : fs::path(".");
    const Descriptor folder(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid() || !name.has_filename()) {
        return ReplaceOutcome::CannotCreate;
    }
    Temporary temporary(folder.get(), 0666);
    if (!temporary.valid()) {
        return ReplaceOutcome::CannotCreate;
    }
    const int fd = temporary.fd();
    const ContentSink sink = [fd](std::string_view piece) {
        return writeAll(fd, piece);
    };
    if (!produce(sink) || ::fsync(fd) != 0 || !temporary.nameAs(name.filename().string())) {
        return ReplaceOutcome::WriteFailed;
    }
    return ReplaceOutcome::Replaced;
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

namespace {
std::array<bool, 3> closedAtStart{};
}  // namespace

void holdStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            // The lowest free number: this one, as the others below it are open.
            const int held = ::open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
            closedAtStart[static_cast<std::size_t>(fd)] = held == fd;
        }
    }
}

bool standardDescriptorClosedAtStart(int fd) {
    return fd >= STDIN_FILENO && fd <= STDERR_FILENO && closedAtStart[static_cast<std::size_t>(fd)];
}

ReplaceOutcome replaceFile(const std::string& path, std::string_view bytes, WriteTo to) {
    return replaceFileInPieces(
        path, [bytes](const ContentSink& sink) { return sink(bytes); }, to);
}

ReplaceOutcome replaceFileInPieces(const std::string& path,
                                   const std::function<bool(const ContentSink&)>& produce, WriteTo to) {
    const SignalsWhileWriting signals;
    if (to == WriteTo::AnyOutput) {
        if (const std::optional<int> descriptor = descriptorNamed(path)) {
            return writeThrough(*descriptor, produce);
        }
    }
    if (path.empty()) {
        errno = ENOENT;
        return ReplaceOutcome::CannotCreate;
    }
    // The name is opened for writing as given, without truncating: the kernel decides whether its
    // links may be followed (a link planted in a shared sticky folder by someone else may not)
    // and whether we may write what they reach. What is then replaced is the file that open reached.
    const int openFlags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (to == WriteTo::OrdinaryFiles ? O_NONBLOCK : 0);
    Descriptor existing(::open(path.c_str(), openFlags));
    if (!existing.valid()) {
        if (errno != ENOENT) {
            return ReplaceOutcome::CannotCreate;  // a folder, no permission, a loop of links
        }
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0) {
            return createFile(path, produce);  // no name yet (or no such folder)
        }
        // A link to a file not made yet: made through the link, as the kernel allows.
        existing = Descriptor(::open(path.c_str(), openFlags | O_CREAT | O_EXCL, 0666));
        if (!existing.valid() && errno == EEXIST) {
            existing = Descriptor(::open(path.c_str(), openFlags | O_CREAT, 0666));
        }
        if (!existing.valid()) {
            return ReplaceOutcome::CannotCreate;
        }
        const Target made = targetOf(path, existing.get());
        if (!made.folder.valid()) {
            return ReplaceOutcome::CannotCreate;
        }
        ReplaceOutcome outcome = ReplaceOutcome::WriteFailed;
        try {
            outcome = replaceRegular(made, existing.get(), produce);
        } catch (...) {
            ::unlinkat(made.folder.get(), made.name.c_str(), 0);  // the empty file made above
            throw;
        }
        if (outcome != ReplaceOutcome::Replaced) {
            ::unlinkat(made.folder.get(), made.name.c_str(), 0);
        }
        return outcome;
    }
    struct stat info {};
    if (::fstat(existing.get(), &info) != 0) {
        return ReplaceOutcome::CannotCreate;
    }
    if (!S_ISREG(info.st_mode)) {
        if (to == WriteTo::OrdinaryFiles) {
            errno = 0;  // refused by us (a pipe would block a window), not by the system
            return ReplaceOutcome::CannotCreate;
        }
        return writeThrough(existing.get(), produce);  // a device, a FIFO, a socket: in place
    }
    Target target = targetOf(path, existing.get());
    if (!target.folder.valid()) {
        return ReplaceOutcome::CannotCreate;
    }
    return replaceRegular(target, existing.get(), produce);
}

std::string followedLinks(const std::string& path) {
    return followLinks(fs::path(path)).string();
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

// Runs a built program as a user's shell would: arguments and environment as bytes, no display,
// standard input from given bytes, and its standard output and error kept whole.
#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <spawn.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>

extern char** environ;

namespace kit_test {

struct ProgramRun {
    int exitCode = -1;  // -1 when the program did not end by itself (a signal)
    std::string out;
    std::string err;
};

struct ProgramStart {
    std::string folder;                    // the working folder; empty: the test's own
    std::string input;                     // standard input, then its end
    std::vector<std::string> environment;  // "NAME=value" added to (or replacing in) the test's own
};

namespace detail {

// A file with no name, for a child's standard streams; -1 when none could be made.
inline int anonymousFile(const char* name, std::string_view bytes) {
    const int fd = ::memfd_create(name, MFD_CLOEXEC);
    if (fd >= 0 && !bytes.empty()) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::lseek(fd, 0, SEEK_SET);
    }
    return fd;
}

inline std::string allOf(int fd) {
    std::string bytes;
    ::lseek(fd, 0, SEEK_SET);
    char block[65536];
    for (ssize_t n = 0; (n = ::read(fd, block, sizeof block)) > 0;) {
        bytes.append(block, static_cast<std::size_t>(n));
    }
    return bytes;
}

inline bool namesVariable(const char* entry, std::string_view assignment) {
    const std::size_t equals = assignment.find('=');
    const std::string_view name =
        assignment.substr(0, equals == std::string_view::npos ? assignment.size() : equals + 1);
    return std::strncmp(entry, name.data(), name.size()) == 0;
}

}  // namespace detail

// Starts `executable` with `arguments` (each the bytes of one argv entry, so a name that is not
// UTF-8 gets through), without DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM, and waits for it.
inline ProgramRun runProgram(const std::string& executable, const std::vector<std::string>& arguments,
                             const ProgramStart& start = {}) {
    std::vector<char*> argv{const_cast<char*>(executable.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool dropped = false;
        for (const char* display : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}) {
            dropped = dropped || detail::namesVariable(*entry, display);
        }
        for (const std::string& added : start.environment) {
            dropped = dropped || detail::namesVariable(*entry, added);
        }
        if (!dropped) {
            environment.push_back(*entry);
        }
    }
    for (const std::string& added : start.environment) {
        environment.push_back(const_cast<char*>(added.c_str()));
    }
    environment.push_back(nullptr);

    const int in = detail::anonymousFile("stdin", start.input);
    const int out = detail::anonymousFile("stdout", {});
    const int err = detail::anonymousFile("stderr", {});
    ProgramRun run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!start.folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, start.folder.c_str());
    }
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    pid_t pid = 0;
    if (in >= 0 && out >= 0 && err >= 0 &&
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data()) == 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
        }
        run.out = detail::allOf(out);
        run.err = detail::allOf(err);
    }
    posix_spawn_file_actions_destroy(&actions);
    for (const int fd : {in, out, err}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    return run;
}

}  // namespace kit_test

// Safe whole-file replacement, and the paths of a file drop read from the raw text/uri-list bytes.
#include "file_access.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "file_faults.h"

#include <sys/stat.h>

namespace lumbrek {
namespace {

// One table row: the raw text/uri-list bytes and the exact list of paths pathsFromUriList must
// give for them; `name` becomes the test's name, so each must be a unique identifier.
struct UriListCase {
    const char* name;
    std::string uriList;
    std::vector<std::string> paths;
};

class UriList : public testing::TestWithParam<UriListCase> {};

// The whole vector is compared, so a row fails on a missing, extra or reordered path as well as on
// a wrong byte.
TEST_P(UriList, GivesLocalPathsAsBytes) {
    EXPECT_EQ(pathsFromUriList(GetParam().uriList), GetParam().paths);
}

// The rows cover CR LF and bare LF line ends, '#' comment lines, escapes decoded to raw bytes even
// when they are not UTF-8, and a '%' not followed by two hex digits kept as it is ("%/" and a
// final "%2"). They also cover a localhost authority in any case, other hosts dropped, query and
// fragment cut off, a line with %00 dropped while the next is kept, and relative or empty URIs
// giving nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, UriList,
    testing::Values(
        UriListCase{
            "CrLfLines", "file:///tmp/a.txt\r\nfile:///tmp/b%20c.bin\r\n", {"/tmp/a.txt", "/tmp/b c.bin"}},
        UriListCase{"LfLinesNoFinalEnd", "file:///a\nfile:///b", {"/a", "/b"}},
        UriListCase{"Comments", "# from a file manager\r\nfile:///x\r\n#file:///y\r\n", {"/x"}},
        UriListCase{"NotUtf8Escapes", "file:///tmp/x/%CF%f0%E8.txt\r\n", {"/tmp/x/\xCF\xF0\xE8.txt"}},
        UriListCase{"BackslashEscaped", "file:///tmp/a%5Cb.txt\r\n", {"/tmp/a\\b.txt"}},
        UriListCase{"StrayPercent", "file:///tmp/100%/a%2\r\n", {"/tmp/100%/a%2"}},
        UriListCase{
            "Localhost", "file://localhost/etc/x\r\nfile://LocalHost/etc/y\r\n", {"/etc/x", "/etc/y"}},
        UriListCase{"OtherHost", "file://server/share/x\r\nfile://localhost.example/x\r\n", {}},
        UriListCase{"NoAuthority", "file:/home/u/z\r\nFILE:///home/u/w\r\n", {"/home/u/z", "/home/u/w"}},
        UriListCase{"OtherSchemes",
                    "https://example.org/x.txt\r\nsmb://h/s\r\nfilex:///y\r\nfile:///ok\r\n",
                    {"/ok"}},
        UriListCase{"QueryAndFragment",
                    "file:///tmp/a.txt?x=1\r\nfile:///tmp/b%23.txt#top\r\n",
                    {"/tmp/a.txt", "/tmp/b#.txt"}},
        UriListCase{"ZeroByteNamesNoFile", "file:///tmp/a%00/etc/passwd\r\nfile:///tmp/b\r\n", {"/tmp/b"}},
        UriListCase{"RelativeAndEmpty", "file:relative\r\n\r\nfile://\r\n", {}}),
    [](const testing::TestParamInfo<UriListCase>& row) { return row.param.name; });

}  // namespace
}  // namespace lumbrek

namespace lumbrek {
namespace fs = std::filesystem;

namespace {

// A fresh folder for one case, named from the process id and a per-process count so two instances
// never share it; destruction removes it with everything in it.
class TempDir {
public:
    TempDir() {
        path = fs::temp_directory_path() /
               ("lumbrek_access_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(path);
    }
    ~TempDir() {
        // Errors are swallowed so that a failed clean-up cannot throw from the destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;

private:
    static inline int counter = 0;
};

// Keeps the permission bits plus setuid, setgid and sticky, dropping the file-type bits, so the
// result compares directly with values such as 0640.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// The mode a newly created file gets: the umask can only be read by setting it, so it is set to 0
// and put back at once; with a mask of 022 this gives 0644.
mode_t defaultMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// While alive, file access is checked as an ordinary user: root may write any file.
class AsOrdinaryUser {
public:
    // Only a root process switches to another effective user id, since root's writes ignore
    // permission bits and a write-protected file would otherwise be replaced.
    AsOrdinaryUser() : wasRoot(::geteuid() == 0) {
        if (wasRoot) {
            EXPECT_EQ(::seteuid(65534), 0);
        }
    }
    // Restores root so later cases and tests run with the rights they started with.
    ~AsOrdinaryUser() {
        if (wasRoot) {
            EXPECT_EQ(::seteuid(0), 0);
        }
    }

private:
    bool wasRoot;
};

}  // namespace

// Each case builds its files in a fresh folder, calls replaceFile with 600 new bytes, then checks
// the outcome, the exact set of names left in the folder and, when given, the case's own check of
// contents and modes.
TEST(ReplaceFile, OldContentSurvivesEveryFailure) {
    const std::string fresh(600, 'n');
    // A 250-byte name, close to the common 255-byte limit for one path component.
    const std::string longName(250, 'L');
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> setUp;
        std::string target;
        std::uint64_t sizeLimit;  // 0: none
        bool asOrdinaryUser;
        ReplaceOutcome outcome;
        std::set<std::string> namesAfter;
        std::function<void(const fs::path&)> check;
    };
    const Case cases[] = {
        {"new file",
         [](const fs::path&) {},
         "new.txt",
         0,
         false,
         ReplaceOutcome::Replaced,
         {"new.txt"},
         [&](const fs::path& d) {
             EXPECT_EQ(kit_test::readBytes(d / "new.txt"), fresh);
             EXPECT_EQ(modeOf(d / "new.txt"), defaultMode());
         }},
        {"old file replaced, its permissions kept",
         [](const fs::path& d) {
             kit_test::writeBytes(d / "old.txt", std::string(9000, 'o'));
             // 0640 differs from the default mode, so the check shows the mode came from the old
             // file.
             fs::permissions(d / "old.txt", static_cast<fs::perms>(0640));
         },
         "old.txt",
         0,
         false,
         ReplaceOutcome::Replaced,
         {"old.txt"},
         [&](const fs::path& d) {
             EXPECT_EQ(kit_test::readBytes(d / "old.txt"), fresh);
             EXPECT_EQ(modeOf(d / "old.txt"), 0640u);
         }},
        {"write fails part-way",
         [](const fs::path& d) { kit_test::writeBytes(d / "old.txt", "old content"); },
         "old.txt",
         100,
         false,
         ReplaceOutcome::WriteFailed,
         {"old.txt"},
         [](const fs::path& d) {
             EXPECT_EQ(kit_test::readBytes(d / "old.txt"), "old content");
         }},
        {"symbolic link followed and kept",
         [](const fs::path& d) {
             kit_test::writeBytes(d / "real.txt", "old");
             // A relative link: afterwards the name must still be a link and the content must land
             // in its target.
             fs::create_symlink("real.txt", d / "link.txt");
         },
         "link.txt",
         0,
         false,
         ReplaceOutcome::Replaced,
         {"link.txt", "real.txt"},
         [&](const fs::path& d) {
             EXPECT_TRUE(fs::is_symlink(d / "link.txt"));
             EXPECT_EQ(kit_test::readBytes(d / "real.txt"), fresh);
         }},
        {"hard link split off",
         [](const fs::path& d) {
             kit_test::writeBytes(d / "a.txt", "old");
             // After the call b.txt still holds "old", so a.txt cannot have been written in place
             // through the shared inode.
             fs::create_hard_link(d / "a.txt", d / "b.txt");
         },
         "a.txt",
         0,
         false,
         ReplaceOutcome::Replaced,
         {"a.txt", "b.txt"},
         [&](const fs::path& d) {
             EXPECT_EQ(kit_test::readBytes(d / "a.txt"), fresh);
             EXPECT_EQ(kit_test::readBytes(d / "b.txt"), "old");
         }},
        {"name near the length limit",
         [](const fs::path&) {},
         longName,
         0,
         false,
         ReplaceOutcome::Replaced,
         {longName},
         [&](const fs::path& d) {
             EXPECT_EQ(kit_test::readBytes(d / longName), fresh);
         }},
        {"missing folder",
         [](const fs::path&) {},
         "missing/x.txt",
         0,
         false,
         ReplaceOutcome::CannotCreate,
         {},
         nullptr},
        {"folder name",
         [](const fs::path& d) { fs::create_directory(d / "sub"); },
         "sub",
         0,
         false,
         ReplaceOutcome::CannotCreate,
         {"sub"},
         [](const fs::path& d) {
             EXPECT_TRUE(fs::is_empty(d / "sub"));
         }},
        {"named pipe",
         [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0); },
         "pipe",
         0,
         false,
         ReplaceOutcome::CannotCreate,
         {"pipe"},
         nullptr},
        {"write-protected file",
         [](const fs::path& d) {
             kit_test::writeBytes(d / "ro.txt", "protected");
             fs::permissions(d / "ro.txt", static_cast<fs::perms>(0444));
             // The folder is opened to everyone so that only the file's own 0444 mode can make the
             // replacement fail.
             fs::permissions(d, fs::perms::all);  // the folder itself may be written
         },
         "ro.txt",
         0,
         true,
         ReplaceOutcome::CannotCreate,
         {"ro.txt"},
         [](const fs::path& d) {
             EXPECT_EQ(kit_test::readBytes(d / "ro.txt"), "protected");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.setUp(dir.path);
        ReplaceOutcome outcome;
        {
            // Held in optionals so only the cases that ask for them install a limit or switch
            // users.
            std::optional<kit_test::FileSizeLimit> limit;
            if (c.sizeLimit) {
                limit.emplace(c.sizeLimit);
            }
            std::optional<AsOrdinaryUser> user;
            if (c.asOrdinaryUser) {
                user.emplace();
            }
            outcome = replaceFile((dir.path / c.target).string(), fresh);
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(kit_test::folderNames(dir.path), c.namesAfter);  // no temporary file left
        // Cases with nothing more to check than outcome and names carry nullptr here.
        if (c.check) {
            c.check(dir.path);
        }
    }
}

// Every case starts from the same folder: old.txt holding "old" at 0640 and a write-protected
// ro.txt; the content is given as up to three 600-byte pieces through a sink.
TEST(ReplaceFile, PiecesLandInOrderAndAFailureKeepsTheOldFile) {
    const std::string piece(600, 'p');
    struct Case {
        const char* name;
        std::string target;
        std::uint64_t sizeLimit;  // 0: none
        bool asOrdinaryUser;
        // The producer stops before the piece with this index, so 1 writes one piece and then
        // reports failure.
        int piecesBeforeGivingUp;  // -1: all three given
        ReplaceOutcome outcome;
        std::string contentAfter;
        mode_t modeAfter;
    };
    const Case cases[] = {
        {"three pieces, permissions kept", "old.txt", 0, false, -1, ReplaceOutcome::Replaced,
         piece + piece + piece, 0640},
        {"new file", "new.txt", 0, false, -1, ReplaceOutcome::Replaced, piece + piece + piece, defaultMode()},
        {"the second piece does not fit", "old.txt", 1000, false, -1, ReplaceOutcome::WriteFailed, "old",
         0640},
        {"content given up after one piece", "old.txt", 0, false, 1, ReplaceOutcome::WriteFailed, "old",
         0640},
        {"write-protected file", "ro.txt", 0, true, -1, ReplaceOutcome::CannotCreate, "protected", 0444},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        kit_test::writeBytes(dir.path / "old.txt", "old");
        fs::permissions(dir.path / "old.txt", static_cast<fs::perms>(0640));
        kit_test::writeBytes(dir.path / "ro.txt", "protected");
        fs::permissions(dir.path / "ro.txt", static_cast<fs::perms>(0444));
        fs::permissions(dir.path, fs::perms::all);
        ReplaceOutcome outcome;
        {
            std::optional<kit_test::FileSizeLimit> limit;
            if (c.sizeLimit) {
                limit.emplace(c.sizeLimit);
            }
            std::optional<AsOrdinaryUser> user;
            if (c.asOrdinaryUser) {
                user.emplace();
            }
            // The producer returns false as soon as the sink refuses a piece or it gives up, and
            // true only after all three pieces.
            outcome = replaceFileInPieces((dir.path / c.target).string(), [&](const ContentSink& sink) {
                for (int i = 0; i < 3; ++i) {
                    if (i == c.piecesBeforeGivingUp) {
                        return false;
                    }
                    if (!sink(piece)) {
                        return false;
                    }
                }
                return true;
            });
        }
        EXPECT_EQ(outcome, c.outcome);
        // For a target already in the set the insert adds nothing; only "new.txt" is added, and
        // only when the replacement succeeded.
        std::set<std::string> names{"old.txt", "ro.txt"};  // no temporary file left
        if (outcome == ReplaceOutcome::Replaced) {
            names.insert(c.target);
        }
        EXPECT_EQ(kit_test::folderNames(dir.path), names);
        // On every failing case the target is old.txt or ro.txt, so it exists and must still hold
        // its first content and mode.
        EXPECT_EQ(kit_test::readBytes(dir.path / c.target), c.contentAfter);
        EXPECT_EQ(modeOf(dir.path / c.target), c.modeAfter);
    }
}

}  // namespace lumbrek

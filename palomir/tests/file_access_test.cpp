// Tests of whole-file replacement and of reading dropped file names as bytes.
#include "file_access.h"

#include <functional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "file_faults.h"
#include "test_files.h"

#include <sys/stat.h>

namespace palomir {
namespace {

namespace fs = std::filesystem;
using kit_test::folderNames;
using kit_test::readBytes;
using kit_test::writeBytes;
using testing::ScratchFolder;

// Old and new content differ in letter and in length (100 against 300 bytes), so a stale, mixed or
// cut-off file never reads back as either one.
const std::string kOldContent(100, 'o');
const std::string kNewContent(300, 'n');

// Returns only the permission bits: the mask 07777 drops the file-type bits of st_mode but keeps
// setuid, setgid and sticky. If stat fails, the expectation fails and the zeroed struct yields 0.
mode_t permissions(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Each row runs in a fresh ScratchFolder: prepare builds the starting state, replaceFile writes
// kNewContent to code.bin, then check inspects the result.
TEST(ReplaceFile, NewContentLandsWhereTheNameLeads) {
    // Rows: what the folder holds before, the name saved to, and what must hold afterwards.
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        std::function<void(const fs::path&)> check;
    };
    const std::vector<Row> rows = {
        {"a missing file is created", [](const fs::path&) {},
         [](const fs::path& dir) {
             EXPECT_EQ(readBytes(dir / "code.bin"), kNewContent);
         }},
        {"an old file is replaced and keeps its permission bits",
         [](const fs::path& dir) {
             writeBytes(dir / "code.bin", kOldContent);
             fs::permissions(dir / "code.bin", fs::perms(0640));
         },
         [](const fs::path& dir) {
             EXPECT_EQ(readBytes(dir / "code.bin"), kNewContent);
             EXPECT_EQ(permissions(dir / "code.bin"), 0640u);
         }},
        {"a symbolic link is followed and stays a link",
         [](const fs::path& dir) {
             fs::create_directory(dir / "real");
             writeBytes(dir / "real" / "target.bin", kOldContent);
             // The link's target is relative, so it resolves against the scratch folder that holds
             // the link.
             fs::create_symlink("real/target.bin", dir / "code.bin");
         },
         [](const fs::path& dir) {
             EXPECT_TRUE(fs::is_symlink(dir / "code.bin"));
             EXPECT_EQ(readBytes(dir / "real" / "target.bin"), kNewContent);
             // Only target.bin sits beside the link's target, so the replacement left nothing in
             // the folder it actually wrote to.
             EXPECT_EQ(folderNames(dir / "real"), (std::set<std::string>{"target.bin"}));
         }},
        {"a hard link is split off: the other name keeps the old bytes",
         [](const fs::path& dir) {
             writeBytes(dir / "screen.scr", kOldContent);
             // Both names now share one inode, so writing through that inode would change
             // screen.scr too.
             fs::create_hard_link(dir / "screen.scr", dir / "code.bin");
         },
         [](const fs::path& dir) {
             EXPECT_EQ(readBytes(dir / "code.bin"), kNewContent);
             EXPECT_EQ(readBytes(dir / "screen.scr"), kOldContent);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder;
        row.prepare(folder.path);
        const std::set<std::string> namesBefore = folderNames(folder.path);
        EXPECT_EQ(replaceFile((folder.path / "code.bin").string(), kNewContent), ReplaceOutcome::Replaced);
        row.check(folder.path);
        // Set insertion is a no-op when code.bin already existed, so each row expects exactly the
        // names it prepared plus code.bin.
        std::set<std::string> expectedNames = namesBefore;
        expectedNames.insert("code.bin");
        EXPECT_EQ(folderNames(folder.path), expectedNames);  // no temporary file left
    }
}

TEST(ReplaceFile, FailureLeavesTheOldFileAndNoTemporary) {
    // Rows: name saved to (inside the scratch folder), how it is made, and the outcome.
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        ReplaceOutcome outcome;
    };
    // Each row blocks creation differently: a missing parent folder, a directory at the name, a
    // FIFO at the name, and a two-link symlink cycle.
    const std::vector<Row> rows = {
        {"missing/code.bin", [](const fs::path&) {}, ReplaceOutcome::CannotCreate},
        {"code.bin", [](const fs::path& dir) { fs::create_directory(dir / "code.bin"); },
         ReplaceOutcome::CannotCreate},
        {"code.bin", [](const fs::path& dir) { ASSERT_EQ(::mkfifo((dir / "code.bin").c_str(), 0600), 0); },
         ReplaceOutcome::CannotCreate},
        {"code.bin",
         [](const fs::path& dir) {
             // code.bin points to loop.bin and loop.bin back to code.bin, so resolving either name
             // never reaches a file.
             fs::create_symlink("loop.bin", dir / "code.bin");
             fs::create_symlink("code.bin", dir / "loop.bin");
         },
         ReplaceOutcome::CannotCreate},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder;
        row.prepare(folder.path);
        const std::set<std::string> namesBefore = folderNames(folder.path);
        // The row's name is also the path, relative to the scratch folder, that is saved to.
        EXPECT_EQ(replaceFile((folder.path / row.name).string(), kNewContent), row.outcome);
        // A failed call must leave the folder listing exactly as prepared: no new file and no
        // temporary.
        EXPECT_EQ(folderNames(folder.path), namesBefore);
    }
}

TEST(ReplaceFile, WriteFailingPartWayKeepsTheOldBytes) {
    ScratchFolder folder;
    const fs::path path = folder.path / "code.bin";
    writeBytes(path, kOldContent);
    {
        // The limit is 300 / 2 = 150 bytes. It lives only in this block, so the reads and listing
        // below run without it.
        const kit_test::FileSizeLimit limit(kNewContent.size() / 2);
        EXPECT_EQ(replaceFile(path.string(), kNewContent), ReplaceOutcome::WriteFailed);
    }
    EXPECT_EQ(readBytes(path), kOldContent);
    EXPECT_EQ(folderNames(folder.path), (std::set<std::string>{"code.bin"}));
}

TEST(ReplaceFile, NameNearTheSystemLimitIsCreatedAndReplaced) {
    ScratchFolder folder;
    // 250 'a' plus ".bin" is 254 bytes. The first call creates the file and the second replaces
    // it.
    const std::string name = std::string(250, 'a') + ".bin";  // 254 bytes, the limit is 255
    const fs::path path = folder.path / name;
    EXPECT_EQ(replaceFile(path.string(), kOldContent), ReplaceOutcome::Replaced);
    EXPECT_EQ(replaceFile(path.string(), kNewContent), ReplaceOutcome::Replaced);
    EXPECT_EQ(readBytes(path), kNewContent);
    // After both calls the folder holds only the long name.
    EXPECT_EQ(folderNames(folder.path), (std::set<std::string>{name}));
}

TEST(ReplaceFile, ReadOnlyFileIsRefusedAndKept) {
    ScratchFolder folder;
    const fs::path path = folder.path / "code.bin";
    writeBytes(path, kOldContent);
    fs::permissions(path, fs::perms(0444));
    // The folder stays writable, so a rename could replace the file: only the file's own mode
    // protects it. Root may write any file, so the call runs as an ordinary user then.
    fs::permissions(folder.path, fs::perms(0777));
    // Root may write any file, so the call runs as an ordinary user then; the check reads the
    // effective user id.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    const ReplaceOutcome outcome = replaceFile(path.string(), kNewContent);
    // The effective user is restored before any expectation, so the remaining checks and later
    // tests run as before.
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_EQ(outcome, ReplaceOutcome::CannotCreate);
    EXPECT_EQ(readBytes(path), kOldContent);
    // The mode is still 0444, so the refusal did not change the file's permissions either.
    EXPECT_EQ(permissions(path), 0444u);
    EXPECT_EQ(folderNames(folder.path), (std::set<std::string>{"code.bin"}));
}

// Each row pairs text/uri-list bytes with the paths expected from them. Percent escapes decode to
// raw bytes, whatever their case, and a '%' without two hex digits stays as written. Lines may end
// in CRLF or LF. Comments and empty lines are skipped. Query and fragment are dropped. A host
// other than localhost, in any case, removes the line. So do other schemes, bare paths, an escaped
// NUL and relative forms.
TEST(PathsFromUriList, LocalFilesAsRawBytes) {
    using Paths = std::vector<std::string>;
    // Rows: the text/uri-list bytes and the paths read from them.
    const std::vector<std::pair<std::string, Paths>> rows = {
        {"file:///tmp/a.scr\r\nfile:///tmp/b%20c.scr\r\n", {"/tmp/a.scr", "/tmp/b c.scr"}},
        {"file:///tmp/a.scr\nfile:///tmp/b.scr", {"/tmp/a.scr", "/tmp/b.scr"}},
        {"# a comment\r\n\r\nfile:///x.scr\r\n", {"/x.scr"}},
        {"file:///tmp/%CF%F0%E8/%cf%f0%e8.scr\r\n", {"/tmp/\xcf\xf0\xe8/\xcf\xf0\xe8.scr"}},
        {"file:///tmp/100%.scr\r\n", {"/tmp/100%.scr"}},
        {"file://localhost/a.scr\r\nFILE://LocalHost/b.scr\r\n", {"/a.scr", "/b.scr"}},
        {"file:/c.scr\r\n", {"/c.scr"}},
        {"file://otherhost/a.scr\r\nfile://localhost.example/b.scr\r\nfile://host\r\n", {}},
        {"https://example.org/a.scr\r\nsmb://server/a.scr\r\n/tmp/plain.scr\r\n", {}},
        {"file:///tmp/a.scr?x=1\r\nfile:///tmp/b.scr#part\r\n", {"/tmp/a.scr", "/tmp/b.scr"}},
        {"file:///tmp/a%00.scr\r\nfile://relative\r\nfile:rel.scr\r\n", {}},
        {"", {}},
    };
    for (const auto& [uriList, paths] : rows) {
        // Streaming the input makes a failing row show which uri-list it came from.
        EXPECT_EQ(pathsFromUriList(uriList), paths) << uriList;
    }
}

}  // namespace
}  // namespace palomir

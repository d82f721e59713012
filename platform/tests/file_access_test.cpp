// Safe whole-file replacement, whole-file reads, file identity and dropped file names as bytes.
#include "platform/file_access.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <grp.h>
#include <map>
#include <optional>
#include <ostream>
#include <pthread.h>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "file_faults.h"

#include <sys/stat.h>
#include <sys/wait.h>

namespace kit {
namespace {

namespace fs = std::filesystem;
using enum ReplaceOutcome;
using enum ReadOutcome;
using enum ReadFrom;
using kit_test::readBytes;
using kit_test::writeBytes;

// Longer than the new content, so that a replace that does not truncate shows the old tail.
const std::string kOld(3000, 'o');
const std::string kNew(2048, 'N');
// 254 bytes, one under the system's limit: the temporary name must be shortened.
const std::string kLongName = std::string(250, 'a') + ".bin";

// More than three blocks of the reader's 64 KiB and not a whole number of them, in a pattern that
// shows a block lost, doubled or out of place.
std::string patternBytes() {
    std::string bytes(3 * 65536 + 4321, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

// A fresh folder for each test, removed with everything in it.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "kit_platform_XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir = name;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Every name under the folder (links not followed), "sub/name" for those in subfolders: shows a
    // temporary file left behind wherever it was made.
    [[nodiscard]] std::set<std::string> tree() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            names.insert(entry.path().lexically_relative(dir).generic_string());
        }
        return names;
    }

    fs::path dir;
};

// While alive, file access is checked as an ordinary user: root may write and read any file. The
// folder is opened to everyone first, so that the user can reach it.
class AsOrdinaryUser {
public:
    explicit AsOrdinaryUser(const fs::path& folder) : wasRoot(::geteuid() == 0) {
        fs::permissions(folder, fs::perms::all, fs::perm_options::add);
        if (wasRoot) {
            EXPECT_EQ(::seteuid(65534), 0);
        }
    }
    ~AsOrdinaryUser() {
        if (wasRoot) {
            EXPECT_EQ(::seteuid(0), 0);
        }
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    bool wasRoot;
};

// While alive, new files are made under `mask`.
class Umask {
public:
    explicit Umask(mode_t mask) : saved(::umask(mask)) {}
    ~Umask() { ::umask(saved); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t saved;
};

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// ---- replaceFile: where the bytes land, and what a failure leaves

struct ReplaceCase {
    const char* name;
    void (*prepare)(const fs::path& dir);
    std::string target;       // the name written to, inside the folder
    std::uint64_t sizeLimit;  // 0: none
    bool asOrdinaryUser;
    ReplaceOutcome outcome;
    // Every name under the folder afterwards, with the bytes read through it (none: not read).
    std::map<std::string, std::optional<std::string>> after;
    std::vector<std::string> links = {};  // names that must still be symbolic links
};

// What the folder holds before a row runs.
void nothing(const fs::path&) {}
void oldFile(const fs::path& d) {
    writeBytes(d / "file.bin", kOld);
}
void linkToOldFile(const fs::path& d) {
    oldFile(d);
    fs::create_symlink("file.bin", d / "link.bin");
}
void absoluteLinkToOldFile(const fs::path& d) {
    oldFile(d);
    fs::create_symlink(d / "file.bin", d / "link.bin");
}
// link.bin -> sub/link.bin -> ../data/file.bin: each relative link is read from its own folder.
void chainOfLinksThroughSubfolders(const fs::path& d) {
    fs::create_directory(d / "data");
    fs::create_directory(d / "sub");
    writeBytes(d / "data" / "file.bin", kOld);
    fs::create_symlink("../data/file.bin", d / "sub" / "link.bin");
    fs::create_symlink("sub/link.bin", d / "link.bin");
}
void danglingLink(const fs::path& d) {
    fs::create_symlink("made.bin", d / "link.bin");
}
void hardLinkToOldFile(const fs::path& d) {
    oldFile(d);
    fs::create_hard_link(d / "file.bin", d / "other.bin");
}
void oldFileOfALongName(const fs::path& d) {
    writeBytes(d / kLongName, kOld);
}
void subfolder(const fs::path& d) {
    fs::create_directory(d / "sub");
}
void namedPipe(const fs::path& d) {
    ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
}
void linkToNamedPipe(const fs::path& d) {
    namedPipe(d);
    fs::create_symlink("pipe", d / "link.bin");
}
void loopOfLinks(const fs::path& d) {
    fs::create_symlink("b.bin", d / "a.bin");
    fs::create_symlink("a.bin", d / "b.bin");
}
void readOnlyOldFile(const fs::path& d) {
    oldFile(d);
    fs::permissions(d / "file.bin", fs::perms(0444));
}
void folderThatMayNotBeWritten(const fs::path& d) {
    fs::create_directory(d / "locked");
    fs::permissions(d / "locked", fs::perms(0555));
}

const ReplaceCase kReplaceCases[] = {
    {"CreatesAMissingFile", nothing, "new.bin", 0, false, Replaced, {{"new.bin", kNew}}},
    {"ReplacesALongerFile", oldFile, "file.bin", 0, false, Replaced, {{"file.bin", kNew}}},
    {"FailingPartWayKeepsTheOldFile", oldFile, "file.bin", 1000, false, WriteFailed, {{"file.bin", kOld}}},
    {"FailingPartWayOnANewNameLeavesNothing", nothing, "new.bin", 1000, false, WriteFailed, {}},
    {"FollowsASymbolicLinkWhichStaysALink",
     linkToOldFile,
     "link.bin",
     0,
     false,
     Replaced,
     {{"file.bin", kNew}, {"link.bin", kNew}},
     {"link.bin"}},
    {"FollowsAnAbsoluteLink",
     absoluteLinkToOldFile,
     "link.bin",
     0,
     false,
     Replaced,
     {{"file.bin", kNew}, {"link.bin", kNew}},
     {"link.bin"}},
    // The temporary file is made (and renamed) in the folder of the file reached.
    {"FollowsAChainOfLinksThroughSubfolders",
     chainOfLinksThroughSubfolders,
     "link.bin",
     0,
     false,
     Replaced,
     {{"data", std::nullopt},
      {"data/file.bin", kNew},
      {"sub", std::nullopt},
      {"sub/link.bin", kNew},
      {"link.bin", kNew}},
     {"sub/link.bin", "link.bin"}},
    {"ADanglingLinkGetsItsTargetMade",
     danglingLink,
     "link.bin",
     0,
     false,
     Replaced,
     {{"made.bin", kNew}, {"link.bin", kNew}},
     {"link.bin"}},
    {"SplitsOffAHardLink",
     hardLinkToOldFile,
     "file.bin",
     0,
     false,
     Replaced,
     {{"file.bin", kNew}, {"other.bin", kOld}}},
    {"CreatesANameNearTheSystemLimit", nothing, kLongName, 0, false, Replaced, {{kLongName, kNew}}},
    {"ReplacesANameNearTheSystemLimit",
     oldFileOfALongName,
     kLongName,
     0,
     false,
     Replaced,
     {{kLongName, kNew}}},
    {"MissingFolderCannotCreate", nothing, "no/such.bin", 0, false, CannotCreate, {}},
    {"FolderCannotCreate", subfolder, "sub", 0, false, CannotCreate, {{"sub", std::nullopt}}},
    {"NamedPipeCannotCreate", namedPipe, "pipe", 0, false, CannotCreate, {{"pipe", std::nullopt}}},
    {"LinkToANamedPipeCannotCreate",
     linkToNamedPipe,
     "link.bin",
     0,
     false,
     CannotCreate,
     {{"pipe", std::nullopt}, {"link.bin", std::nullopt}},
     {"link.bin"}},
    {"LoopOfLinksCannotCreate",
     loopOfLinks,
     "a.bin",
     0,
     false,
     CannotCreate,
     {{"a.bin", std::nullopt}, {"b.bin", std::nullopt}},
     {"a.bin", "b.bin"}},
    // The folder may be written, so a rename could replace the file: only its own mode protects it.
    {"ReadOnlyFileIsRefusedAndKept",
     readOnlyOldFile,
     "file.bin",
     0,
     true,
     CannotCreate,
     {{"file.bin", kOld}}},
    {"FolderThatMayNotBeWrittenCannotCreate",
     folderThatMayNotBeWritten,
     "locked/new.bin",
     0,
     true,
     CannotCreate,
     {{"locked", std::nullopt}}},
};

void PrintTo(const ReplaceCase& c, std::ostream* out) {
    *out << c.name;
}

class ReplaceFile : public ScratchFolder, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceFile, LeavesTheFolderAsExpected) {
    const ReplaceCase& c = GetParam();
    c.prepare(dir);
    ReplaceOutcome outcome{};
    {
        std::optional<kit_test::FileSizeLimit> limit;
        if (c.sizeLimit != 0) {
            limit.emplace(c.sizeLimit);
        }
        std::optional<AsOrdinaryUser> user;
        if (c.asOrdinaryUser) {
            user.emplace(dir);
        }
        outcome = replaceFile((dir / c.target).string(), kNew);
    }
    EXPECT_EQ(outcome, c.outcome);

    std::set<std::string> expectedNames;
    for (const auto& [name, bytes] : c.after) {
        expectedNames.insert(name);
        if (bytes) {
            EXPECT_EQ(readBytes(dir / name), *bytes) << name;
        }
    }
    EXPECT_EQ(tree(), expectedNames);  // no temporary file left behind
    for (const std::string& link : c.links) {
        EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceFile, ::testing::ValuesIn(kReplaceCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& param) {
                             return std::string(param.param.name);
                         });

// ---- the permission bits of a new and of a replaced file

struct UmaskCase {
    mode_t umask;
    mode_t mode;
};

void PrintTo(const UmaskCase& c, std::ostream* out) {
    *out << "umask " << std::oct << c.umask;
}

class NewFileMode : public ScratchFolder, public ::testing::WithParamInterface<UmaskCase> {};

TEST_P(NewFileMode, FollowsTheUmask) {
    const Umask mask(GetParam().umask);
    ASSERT_EQ(replaceFile((dir / "new.bin").string(), kNew), ReplaceOutcome::Replaced);
    EXPECT_EQ(modeOf(dir / "new.bin"), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Masks, NewFileMode,
                         ::testing::Values(UmaskCase{0022, 0644}, UmaskCase{0077, 0600},
                                           UmaskCase{0002, 0664}, UmaskCase{0027, 0640}),
                         [](const ::testing::TestParamInfo<UmaskCase>& param) {
                             return "Umask0" + std::to_string(param.param.umask / 64) +
                                    std::to_string(param.param.umask / 8 % 8) +
                                    std::to_string(param.param.umask % 8);
                         });

class ReplacedFileMode : public ScratchFolder, public ::testing::WithParamInterface<mode_t> {};

TEST_P(ReplacedFileMode, IsKept) {
    const Umask mask(0077);  // a new file would get 0600: the old file's bits must win
    const fs::path path = dir / "file.bin";
    writeBytes(path, kOld);
    ASSERT_EQ(::chmod(path.c_str(), GetParam()), 0);
    ASSERT_EQ(replaceFile(path.string(), kNew), ReplaceOutcome::Replaced);
    EXPECT_EQ(modeOf(path), GetParam());
    EXPECT_EQ(readBytes(path), kNew);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplacedFileMode,
                         ::testing::Values(mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0755}),
                         [](const ::testing::TestParamInfo<mode_t>& param) {
                             return "Mode0" + std::to_string(param.param / 64) +
                                    std::to_string(param.param / 8 % 8) + std::to_string(param.param % 8);
                         });

// ---- replaceFileInPieces

// The folder holds "old.bin" ("old", mode 0640) and "ro.bin" ("protected", mode 0444).
struct PiecesCase {
    const char* name;
    const char* target;
    std::uint64_t sizeLimit;  // 0: none
    bool asOrdinaryUser;
    int giveUpBefore;  // the producer ends with false before this piece; 3: it gives all three
    ReplaceOutcome outcome;
    std::vector<bool> sinkAnswers;  // what the sink said to each piece handed to it
    std::string contentAfter;
    mode_t modeAfter;
};

const std::string kPieces[] = {std::string(600, 'a'), std::string(600, 'b'), "end\n"};
const std::string kAllPieces = std::string(600, 'a') + std::string(600, 'b') + "end\n";

const PiecesCase kPiecesCases[] = {
    {"AllLandInOrderModeKept", "old.bin", 0, false, 3, Replaced, {true, true, true}, kAllPieces, 0640},
    {"NewFile", "new.bin", 0, false, 3, Replaced, {true, true, true}, kAllPieces, 0644},
    {"OneThatDoesNotFitIsRefused", "old.bin", 1000, false, 3, WriteFailed, {true, false}, "old", 0640},
    {"ContentGivenUpAfterOnePiece", "old.bin", 0, false, 1, WriteFailed, {true}, "old", 0640},
    {"ContentGivenUpBeforeAnyPiece", "old.bin", 0, false, 0, WriteFailed, {}, "old", 0640},
    {"ReadOnlyFileIsNotAskedForContent", "ro.bin", 0, true, 3, CannotCreate, {}, "protected", 0444},
};

void PrintTo(const PiecesCase& c, std::ostream* out) {
    *out << c.name;
}

class ReplaceFileInPieces : public ScratchFolder, public ::testing::WithParamInterface<PiecesCase> {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        writeBytes(dir / "old.bin", "old");
        fs::permissions(dir / "old.bin", fs::perms(0640));
        writeBytes(dir / "ro.bin", "protected");
        fs::permissions(dir / "ro.bin", fs::perms(0444));
    }
};

TEST_P(ReplaceFileInPieces, ReplacesOnlyWhenEveryPieceLanded) {
    const PiecesCase& c = GetParam();
    const Umask mask(0022);
    std::vector<bool> answers;
    ReplaceOutcome outcome{};
    {
        std::optional<kit_test::FileSizeLimit> limit;
        if (c.sizeLimit != 0) {
            limit.emplace(c.sizeLimit);
        }
        std::optional<AsOrdinaryUser> user;
        if (c.asOrdinaryUser) {
            user.emplace(dir);
        }
        outcome = replaceFileInPieces((dir / c.target).string(), [&](const ContentSink& sink) {
            for (int i = 0; i < 3; ++i) {
                if (i == c.giveUpBefore) {
                    return false;
                }
                answers.push_back(sink(kPieces[i]));
                if (!answers.back()) {
                    return false;
                }
            }
            return true;
        });
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(answers, c.sinkAnswers);
    std::set<std::string> names{"old.bin", "ro.bin"};  // no temporary file left
    if (outcome == ReplaceOutcome::Replaced) {
        names.insert(c.target);
    }
    EXPECT_EQ(tree(), names);
    EXPECT_EQ(readBytes(dir / c.target), c.contentAfter);
    EXPECT_EQ(modeOf(dir / c.target), c.modeAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceFileInPieces, ::testing::ValuesIn(kPiecesCases),
                         [](const ::testing::TestParamInfo<PiecesCase>& param) {
                             return std::string(param.param.name);
                         });

using PieceProducer = ScratchFolder;

TEST_F(PieceProducer, ThatThrowsLeavesTheOldFileAndNoTemporary) {
    writeBytes(dir / "old.bin", "old");
    EXPECT_THROW(static_cast<void>(replaceFileInPieces((dir / "old.bin").string(),
                                                       [](const ContentSink& sink) -> bool {
                                                           sink("half of it");
                                                           throw std::runtime_error("out of memory");
                                                       })),
                 std::runtime_error);
    EXPECT_EQ(readBytes(dir / "old.bin"), "old");
    EXPECT_EQ(tree(), std::set<std::string>{"old.bin"});
}

// ---- outputs of a run from the command line: descriptors, devices and pipes

// A log the shell opened for appending, handed to the run as descriptor `fd`; gone with the test.
class AppendedLog : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        writeBytes(dir / "build.log", "old\n");
        fd = ::open((dir / "build.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override {
        ::close(fd);
        ScratchFolder::TearDown();
    }
    int fd = -1;
};

// The names under which a process sees its own descriptors are written through the descriptor as
// it was opened: the log keeps its earlier lines. A window's save still replaces the file reached.
TEST_F(AppendedLog, NamedByItsDescriptorIsAppendedTo) {
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::string name = prefix + std::to_string(fd);
        EXPECT_EQ(replaceFile(name, prefix + "\n", WriteTo::AnyOutput), Replaced) << name;
    }
    EXPECT_EQ(readBytes(dir / "build.log"), "old\n/dev/fd/\n/proc/self/fd/\n");
    EXPECT_EQ(tree(), std::set<std::string>{"build.log"});
    // A descriptor that is not open is an ordinary name, which does not exist.
    EXPECT_EQ(replaceFile("/dev/fd/987654", "x", WriteTo::AnyOutput), CannotCreate);
}

TEST(AnyOutput, DevicesAndPipesAreWrittenInPlace) {
    EXPECT_EQ(replaceFile("/dev/null", "gone", WriteTo::AnyOutput), Replaced);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(replaceFile("/dev/null", "gone"), CannotCreate);  // a window saves ordinary files only
    EXPECT_EQ(replaceFile("/dev/full", "full", WriteTo::AnyOutput), WriteFailed);

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    auto reader = std::async(std::launch::async, [out = ends[0]] {
        std::string got(64, '\0');
        const ssize_t n = ::read(out, got.data(), got.size());
        ::close(out);
        got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return got;
    });
    EXPECT_EQ(replaceFile("/dev/fd/" + std::to_string(ends[1]), "through the pipe", WriteTo::AnyOutput),
              Replaced);
    ::close(ends[1]);
    EXPECT_EQ(reader.get(), "through the pipe");
    EXPECT_EQ(replaceFile("", "x", WriteTo::AnyOutput), CannotCreate);  // an empty name names nothing
}

// ---- whose file is replaced: links in shared folders, owners and groups (as root)

// Acting as other users needs root; a test that does skips otherwise, with this reason.
constexpr const char* kNeedsRoot = "needs root to make files of other users";

bool symlinksProtected() {
    const std::string setting = readBytes("/proc/sys/fs/protected_symlinks");
    return !setting.empty() && setting[0] == '1';
}

// Another user (uid 4321) planted out.txt in a shared sticky folder, pointing at the victim's own
// file: the kernel refuses to follow it for anyone else, and so does the replace. The victim's own
// link in the same folder is followed.
TEST_F(ScratchFolder, ALinkAnotherUserPlantedInAStickyFolderIsNotFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << kNeedsRoot;
    }
    if (!symlinksProtected()) {
        GTEST_SKIP() << "fs.protected_symlinks is off on this machine";
    }
    fs::create_directory(dir / "shared");
    fs::permissions(dir / "shared", fs::perms(01777));
    fs::permissions(dir, fs::perms::all, fs::perm_options::add);
    writeBytes(dir / "notes.txt", kOld);
    fs::create_symlink(dir / "notes.txt", dir / "shared" / "out.txt");
    ASSERT_EQ(::lchown((dir / "shared" / "out.txt").c_str(), 4321, 4321), 0);
    fs::create_symlink(dir / "notes.txt", dir / "shared" / "mine.txt");

    for (const WriteTo to : {WriteTo::OrdinaryFiles, WriteTo::AnyOutput}) {
        EXPECT_EQ(replaceFile((dir / "shared" / "out.txt").string(), kNew, to), CannotCreate);
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(readBytes(dir / "notes.txt"), kOld);
    }
    EXPECT_EQ(replaceFile((dir / "shared" / "mine.txt").string(), kNew), Replaced);
    EXPECT_EQ(readBytes(dir / "notes.txt"), kNew);
    EXPECT_TRUE(fs::is_symlink(dir / "shared" / "mine.txt"));
}

struct Owner {
    uid_t user;
    gid_t group;
    mode_t mode;
    ino_t inode;
};

Owner ownerOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return {info.st_uid, info.st_gid, info.st_mode & 07777, info.st_ino};
}

// While alive, file access is that of user 1235, a member of group 3000 only.
class AsGroupMember {
public:
    AsGroupMember() {
        const gid_t groups[] = {3000};
        EXPECT_EQ(::setgroups(1, groups), 0);
        EXPECT_EQ(::setegid(3000), 0);
        EXPECT_EQ(::seteuid(1235), 0);
    }
    ~AsGroupMember() {
        EXPECT_EQ(::seteuid(0), 0);
        EXPECT_EQ(::setegid(0), 0);
        EXPECT_EQ(::setgroups(0, nullptr), 0);
    }
    AsGroupMember(const AsGroupMember&) = delete;
    AsGroupMember& operator=(const AsGroupMember&) = delete;
};

TEST_F(ScratchFolder, AReplacedFileKeepsItsOwnerGroupAndMode) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << kNeedsRoot;
    }
    writeBytes(dir / "theirs.bin", kOld);
    ASSERT_EQ(::chown((dir / "theirs.bin").c_str(), 1234, 3000), 0);
    fs::permissions(dir / "theirs.bin", fs::perms(0600));
    EXPECT_EQ(replaceFile((dir / "theirs.bin").string(), kNew), Replaced);
    const Owner after = ownerOf(dir / "theirs.bin");
    EXPECT_EQ(readBytes(dir / "theirs.bin"), kNew);
    EXPECT_EQ(after.user, 1234u);
    EXPECT_EQ(after.group, 3000u);
    EXPECT_EQ(after.mode, 0600u);
}

// In a group folder, one member writes a file another member owns: the new file could not be given
// that owner, so the content is written over the old in place and the file stays its owner's.
TEST_F(ScratchFolder, AnotherMembersFileInAGroupFolderKeepsItsOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << kNeedsRoot;
    }
    fs::permissions(dir, fs::perms(0777));
    fs::create_directory(dir / "group");
    ASSERT_EQ(::chown((dir / "group").c_str(), 1234, 3000), 0);
    fs::permissions(dir / "group", fs::perms(02775));
    writeBytes(dir / "group" / "shared.bin", kOld);
    ASSERT_EQ(::chown((dir / "group" / "shared.bin").c_str(), 1234, 3000), 0);
    fs::permissions(dir / "group" / "shared.bin", fs::perms(0664));
    const Owner before = ownerOf(dir / "group" / "shared.bin");
    {
        const AsGroupMember member;
        EXPECT_EQ(replaceFile((dir / "group" / "shared.bin").string(), kNew), Replaced);
        // Too big for the disk's room is refused before the old content is touched.
        const kit_test::FileSizeLimit limit(1000);
        EXPECT_EQ(replaceFile((dir / "group" / "shared.bin").string(), kOld), WriteFailed);
    }
    const Owner after = ownerOf(dir / "group" / "shared.bin");
    EXPECT_EQ(readBytes(dir / "group" / "shared.bin"), kNew);
    EXPECT_EQ(after.user, 1234u);
    EXPECT_EQ(after.group, 3000u);
    EXPECT_EQ(after.mode, 0664u);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(tree(), (std::set<std::string>{"group", "group/shared.bin"}));
}

// A file whose whole path is near the system's limit (PATH_MAX) can be replaced: the temporary
// file is named relative to its folder, never by a longer path.
TEST_F(ScratchFolder, AFileWhosePathIsNearTheSystemLimitIsReplaced) {
    fs::path deep = dir;
    while (deep.string().size() < 4000) {
        deep /= std::string(200, 'd');
    }
    fs::create_directories(deep);
    const fs::path file = deep / std::string(4094 - deep.string().size() - 1, 'f');
    ASSERT_EQ(file.string().size(), 4094u);
    writeBytes(file, kOld);
    EXPECT_EQ(replaceFile(file.string(), kNew), Replaced);
    EXPECT_EQ(readBytes(file), kNew);
    EXPECT_EQ(fs::remove(file), true);
    EXPECT_EQ(replaceFile(file.string(), kNew), Replaced);
    EXPECT_EQ(readBytes(file), kNew);
}

// ---- an end by a signal in the middle of a replace

// The program is ended by SIGTERM (and SIGINT, SIGHUP) half-way through the new content: the old
// file stays as it was and no temporary file is left behind.
TEST_F(ScratchFolder, ASignalHalfWayLeavesTheOldFileAndNoTemporary) {
    writeBytes(dir / "out.txt", kOld);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            static_cast<void>(
                replaceFileInPieces((dir / "out.txt").string(), [signal](const ContentSink& sink) {
                    sink(kNew);
                    ::raise(signal);
                    return sink(kNew);
                }));
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(readBytes(dir / "out.txt"), kOld);
        EXPECT_EQ(tree(), std::set<std::string>{"out.txt"});
    }
}

// ---- standard descriptors closed at start

TEST(StandardDescriptors, ClosedAtStartAreHeldAndRefuseTheOutput) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(STDOUT_FILENO);
        holdStandardDescriptors();
        const int other = ::open("/dev/null", O_RDONLY);  // must not take number 1
        const bool held = other != STDOUT_FILENO && standardDescriptorClosedAtStart(STDOUT_FILENO) &&
                          !standardDescriptorClosedAtStart(STDERR_FILENO);
        const bool refused = replaceFile("-", "lost", WriteTo::AnyOutput) == CannotCreate && errno == EBADF;
        ::_exit(held && refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// ---- file identity: sameFile, namesOneOf, fileIdOf

// a.bin; copy.bin, another file with the same bytes; hard.bin, a hard link to a.bin; soft.bin, a
// symbolic link to it and chain.bin one to soft.bin; dangling.bin, a link to gone.bin, which does
// not exist; sub, a folder.
class FileIdentity : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        writeBytes(dir / "a.bin", "same");
        writeBytes(dir / "copy.bin", "same");
        fs::create_hard_link(dir / "a.bin", dir / "hard.bin");
        fs::create_symlink("a.bin", dir / "soft.bin");
        fs::create_symlink("soft.bin", dir / "chain.bin");
        fs::create_symlink("gone.bin", dir / "dangling.bin");
        fs::create_directory(dir / "sub");
    }

    [[nodiscard]] std::string at(const std::string& name) const { return (dir / name).string(); }
};

struct SameFileCase {
    const char* name;
    const char* first;
    const char* second;
    bool same;
};

void PrintTo(const SameFileCase& c, std::ostream* out) {
    *out << c.name;
}

class SameFile : public FileIdentity, public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(SameFile, ComparesTheFilesReached) {
    const SameFileCase& c = GetParam();
    EXPECT_EQ(sameFile(at(c.first), at(c.second)), c.same);
    EXPECT_EQ(sameFile(at(c.second), at(c.first)), c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameFile,
    ::testing::Values(SameFileCase{"OneName", "a.bin", "a.bin", true},
                      SameFileCase{"AnotherWayThere", "a.bin", "sub/../a.bin", true},
                      SameFileCase{"SymbolicLink", "soft.bin", "a.bin", true},
                      SameFileCase{"ChainOfLinks", "chain.bin", "a.bin", true},
                      SameFileCase{"HardLink", "hard.bin", "a.bin", true},
                      SameFileCase{"HardAndSymbolicLink", "hard.bin", "chain.bin", true},
                      SameFileCase{"Folder", "sub", "sub/.", true},
                      SameFileCase{"CopyWithTheSameBytes", "copy.bin", "a.bin", false},
                      SameFileCase{"MissingName", "a.bin", "missing.bin", false},
                      SameFileCase{"TwoMissingNames", "missing.bin", "missing.bin", false},
                      SameFileCase{"DanglingLink", "dangling.bin", "gone.bin", false}),
    [](const ::testing::TestParamInfo<SameFileCase>& param) { return std::string(param.param.name); });

TEST_F(FileIdentity, NamesOneOfFindsTheFileAmongOthersThroughLinks) {
    EXPECT_TRUE(namesOneOf(at("soft.bin"), {at("copy.bin"), at("hard.bin")}));
    EXPECT_TRUE(namesOneOf(at("a.bin"), {at("missing.bin"), at("chain.bin")}));
    EXPECT_FALSE(namesOneOf(at("a.bin"), {at("copy.bin"), at("missing.bin"), at("sub")}));
    EXPECT_FALSE(namesOneOf(at("a.bin"), {}));
    // A name that reaches no file is none of the others, however they are named.
    EXPECT_FALSE(namesOneOf(at("missing.bin"), {at("missing.bin")}));
    EXPECT_FALSE(namesOneOf(at("dangling.bin"), {at("dangling.bin"), at("gone.bin")}));
}

TEST_F(FileIdentity, FileIdOfIsNoneForANameThatReachesNoFile) {
    EXPECT_EQ(fileIdOf(at("missing.bin")), std::nullopt);
    EXPECT_EQ(fileIdOf(at("dangling.bin")), std::nullopt);
    EXPECT_EQ(fileIdOf(at("a.bin/x")), std::nullopt);
    ASSERT_NE(fileIdOf(at("a.bin")), std::nullopt);
    EXPECT_NE(fileIdOf(at("a.bin")), fileIdOf(at("copy.bin")));
}

TEST_F(FileIdentity, AReplacedFileIsANewFile) {
    // The rename puts another file under the name: an id taken before the replace no longer
    // matches it, while the hard link split off keeps the old file and its id.
    const std::optional<FileId> before = fileIdOf(at("a.bin"));
    ASSERT_EQ(replaceFile(at("a.bin"), "new"), ReplaceOutcome::Replaced);
    EXPECT_NE(fileIdOf(at("a.bin")), before);
    EXPECT_EQ(fileIdOf(at("hard.bin")), before);
}

// ---- readWholeFile

struct ReadCase {
    const char* name;
    void (*prepare)(const fs::path& dir);
    const char* path;  // inside the folder, or absolute
    ReadFrom from;
    bool asOrdinaryUser;
    ReadOutcome outcome;
    std::string bytes;
    int error;
};

const std::string kMixedBytes("a\0b\r\n\xE0\xFF", 7);

void mixedFile(const fs::path& d) {
    writeBytes(d / "file.bin", kMixedBytes);
}
void fileOfManyBlocks(const fs::path& d) {
    writeBytes(d / "file.bin", patternBytes());
}
void emptyFile(const fs::path& d) {
    writeBytes(d / "file.bin", "");
}
void linkToMixedFile(const fs::path& d) {
    mixedFile(d);
    fs::create_symlink("file.bin", d / "link.bin");
}
void unreadableFile(const fs::path& d) {
    mixedFile(d);
    fs::permissions(d / "file.bin", fs::perms::none);
}

const ReadCase kReadCases[] = {
    {"OrdinaryFile", mixedFile, "file.bin", OrdinaryFiles, false, Read, kMixedBytes, 0},
    {"FileOfManyBlocks", fileOfManyBlocks, "file.bin", OrdinaryFiles, false, Read, patternBytes(), 0},
    {"EmptyFile", emptyFile, "file.bin", OrdinaryFiles, false, Read, "", 0},
    {"ThroughASymbolicLink", linkToMixedFile, "link.bin", OrdinaryFiles, false, Read, kMixedBytes, 0},
    {"AnyReadableTakesAnOrdinaryFile", mixedFile, "file.bin", AnyReadable, false, Read, kMixedBytes, 0},
    {"Missing", nothing, "missing.bin", OrdinaryFiles, false, CannotOpen, "", ENOENT},
    {"MissingFolder", nothing, "no/file.bin", AnyReadable, false, CannotOpen, "", ENOENT},
    {"NoPermission", unreadableFile, "file.bin", OrdinaryFiles, true, CannotOpen, "", EACCES},
    {"LoopOfLinks", loopOfLinks, "a.bin", OrdinaryFiles, false, CannotOpen, "", ELOOP},
    {"Folder", subfolder, "sub", OrdinaryFiles, false, NotAFile, "", EISDIR},
    {"FolderEvenWhenAnyReadable", subfolder, "sub", AnyReadable, false, NotAFile, "", EISDIR},
    // /dev/zero would never end: only ordinary files are read for a window.
    {"DeviceRefused", nothing, "/dev/zero", OrdinaryFiles, false, NotAFile, "", 0},
    {"DeviceReadWhenAnyReadable", nothing, "/dev/null", AnyReadable, false, Read, "", 0},
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadWholeFile : public ScratchFolder, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadWholeFile, GivesTheBytesOrWhyNot) {
    const ReadCase& c = GetParam();
    c.prepare(dir);
    const std::string path = c.path[0] == '/' ? std::string(c.path) : (dir / c.path).string();
    FileRead read;
    {
        std::optional<AsOrdinaryUser> user;
        if (c.asOrdinaryUser) {
            user.emplace(dir);
        }
        read = readWholeFile(path, c.from);
    }
    EXPECT_EQ(read.outcome, c.outcome);
    EXPECT_EQ(read.bytes, c.bytes);
    EXPECT_EQ(read.error, c.error);
    if (c.outcome == ReadOutcome::Read) {
        EXPECT_EQ(read.id, fileIdOf(path));  // the file reached through the name
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadWholeFile, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& param) {
                             return std::string(param.param.name);
                         });

using NamedPipe = ScratchFolder;

// Writes `bytes` into the named pipe once a reader has it open. A reader that never comes (10
// seconds) or leaves early ends the writing, so that a faulty read fails the test instead of
// hanging it.
void writeToPipe(const std::string& pipe, std::string_view bytes) {
    sigset_t brokenPipe;
    ::sigemptyset(&brokenPipe);
    ::sigaddset(&brokenPipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);  // a reader that left gives EPIPE instead
    int fd = -1;
    for (int tries = 0; tries < 10000 && fd < 0; ++tries) {
        fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // ENXIO while no reader
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (fd < 0) {
        return;
    }
    ::fcntl(fd, F_SETFL, 0);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written <= 0) {
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);
}

TEST_F(NamedPipe, IsRefusedWithoutWaitingForAWriter) {
    const std::string pipe = (dir / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto reading = std::async(std::launch::async, [&pipe] { return readWholeFile(pipe); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the read waits for a writer";
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);  // lets the read end
        ::close(writer);
    }
    const FileRead read = reading.get();
    EXPECT_EQ(read.outcome, ReadOutcome::NotAFile);
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(read.bytes, "");
}

TEST_F(NamedPipe, IsReadToItsEndWhenAnyReadable) {
    // More than a pipe holds at once: the reader must wait for the writer until it closes.
    const std::string pipe = (dir / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string sent = patternBytes();
    std::thread writer([&pipe, &sent] { writeToPipe(pipe, sent); });
    const FileRead read = readWholeFile(pipe, ReadFrom::AnyReadable);
    writer.join();
    EXPECT_EQ(read.outcome, ReadOutcome::Read);
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(read.bytes, sent);
}

TEST(AnonymousPipe, AShellsProcessSubstitutionIsReadOnlyWhenAnyReadable) {
    // "<(command)" gives the program a name like /dev/fd/63 for the read end of a pipe.
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    const std::string sent("piped\0bytes\n", 12);
    ASSERT_EQ(::write(ends[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    ::close(ends[1]);
    const std::string name = "/dev/fd/" + std::to_string(ends[0]);

    const FileRead refused = readWholeFile(name, ReadFrom::OrdinaryFiles);
    EXPECT_EQ(refused.outcome, ReadOutcome::NotAFile);
    EXPECT_EQ(refused.error, 0);

    const FileRead read = readWholeFile(name, ReadFrom::AnyReadable);
    EXPECT_EQ(read.outcome, ReadOutcome::Read);
    EXPECT_EQ(read.bytes, sent);
    ::close(ends[0]);
}

// ---- pathsFromUriList

struct UriListCase {
    const char* name;
    std::string uriList;
    std::vector<std::string> paths;
};

const UriListCase kUriListCases[] = {
    {"CrLfLines", "file:///tmp/a.txt\r\nfile:///tmp/b%20c.txt\r\n", {"/tmp/a.txt", "/tmp/b c.txt"}},
    {"LfLinesAndNoFinalLineEnd", "file:///a\nfile:///b", {"/a", "/b"}},
    {"CommentsAndBlankLinesSkipped", "# from a file manager\r\n\r\nfile:///x\r\n#file:///y\r\n", {"/x"}},
    {"NonUtf8EscapesAsBytesInEitherCase",
     "file:///tmp/%CF%f0%E8/%cf%F0%e8.txt\r\n",
     {"/tmp/\xCF\xF0\xE8/\xCF\xF0\xE8.txt"}},
    {"TwoNonUtf8NamesOfOneShapeKeptApart",
     "file:///tmp/%E0.txt\r\nfile:///tmp/%E1.txt\r\n",
     {"/tmp/\xE0.txt", "/tmp/\xE1.txt"}},
    {"BackslashEscaped", "file:///tmp/a%5Cb.txt\r\n", {"/tmp/a\\b.txt"}},
    {"StrayPercentKept",
     "file:///tmp/100%.txt\r\nfile:///%zz\r\nfile:///tmp/100%/a%2\r\n",
     {"/tmp/100%.txt", "/%zz", "/tmp/100%/a%2"}},
    {"TrailingBlanksCutButEscapedOnesKept",
     "file:///tmp/a.txt \t\r\nfile:///tmp/b%20\r\n",
     {"/tmp/a.txt", "/tmp/b "}},
    {"LocalhostInAnyCase", "file://localhost/etc/x\r\nFILE://LocalHost/etc/y\r\n", {"/etc/x", "/etc/y"}},
    {"OtherHostsSkipped", "file://server/share/x\r\nfile://localhost.example/x\r\nfile://server\r\n", {}},
    {"NoAuthority", "file:/home/u/z\r\nFILE:///home/u/w\r\n", {"/home/u/z", "/home/u/w"}},
    {"OtherSchemesAndBareNamesSkipped",
     "https://example.org/x.txt\r\nsmb://h/s\r\ntrash:///t\r\nfiles:///a\r\nfilex:///y\r\n/tmp/plain.txt\r\n"
     "file:///ok\r\n",
     {"/ok"}},
    {"QueryAndFragmentCutBeforeDecoding",
     "file:///tmp/a.txt?x=1\r\nfile:///tmp/b%23.txt#top\r\nfile:///tmp/c%3F.txt\r\n",
     {"/tmp/a.txt", "/tmp/b#.txt", "/tmp/c?.txt"}},
    {"ZeroByteSkipped", "file:///tmp/a%00/etc/passwd\r\nfile:///tmp/b\r\n", {"/tmp/b"}},
    {"RelativeAndEmptySkipped", "file:relative\r\n\r\nfile://\r\nfile:\r\n", {}},
    {"Empty", "", {}},
};

void PrintTo(const UriListCase& c, std::ostream* out) {
    *out << c.name;
}

class PathsFromUriList : public ::testing::TestWithParam<UriListCase> {};

TEST_P(PathsFromUriList, GivesTheLocalPathsAsBytes) {
    EXPECT_EQ(pathsFromUriList(GetParam().uriList), GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(Cases, PathsFromUriList, ::testing::ValuesIn(kUriListCases),
                         [](const ::testing::TestParamInfo<UriListCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace kit

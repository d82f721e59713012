// Tests of whole-file replacement and of reading dropped file names as bytes.
#include "file_access.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "file_faults.h"

#include <sys/stat.h>

namespace morvane {
namespace {

namespace fs = std::filesystem;

// kOld and kNew differ in both content and length, so reading a name shows which version it holds.
// kNew is 2048 bytes, more than the 1000-byte limit that the failing rows set.
const std::string kOld = "old font bytes";
const std::string kNew(2048, 'N');

// A fresh folder per test, removed afterwards.
class FileAccess : public ::testing::Test {
protected:
    // A random number in the folder name gives each test its own folder. create_directories throws
    // on failure, which fails the test before the row's prepare step runs.
    void SetUp() override {
        std::random_device seed;
        dir = fs::temp_directory_path() / ("morvane_access_" + std::to_string(seed()));
        fs::create_directories(dir);
    }
    // Owner rights are restored first because a test may change the folder's mode, and remove_all
    // has to enter the folder. Errors are collected and ignored so that TearDown never throws.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir, fs::perms::owner_all, ignored);
        fs::remove_all(dir, ignored);
    }

    fs::path dir;
};

// Each row is one replaceFile scenario. prepare builds the folder. The test then checks the
// outcome, the exact set of names left, the bytes read through each name, and which names are
// still links.
struct ReplaceCase {
    const char* name;
    std::function<void(const fs::path& dir)> prepare;
    std::string target;       // the name written to, inside the folder
    std::uint64_t sizeLimit;  // 0: none
    ReplaceOutcome outcome;
    // Every name in the folder afterwards, with the bytes read through it (nullopt: not read).
    std::map<std::string, std::optional<std::string>> after;
    std::vector<std::string> links = {};  // names that must still be symbolic links
};

const std::string kLongName = std::string(250, 'a') + ".fnt";  // 254 bytes, the limit is 255

// Each row name becomes a test name, so the names must be unique and use only letters, digits and
// underscores. Each after map lists every name left, so a stray temporary file breaks the name
// comparison.
const ReplaceCase kReplaceCases[] = {
    {"CreatesAMissingFile",
     [](const fs::path&) {},
     "new.fnt",
     0,
     ReplaceOutcome::Replaced,
     {{"new.fnt", kNew}}},
    {"ReplacesAnExistingFile",
     [](const fs::path& d) { kit_test::writeBytes(d / "font.fnt", kOld); },
     "font.fnt",
     0,
     ReplaceOutcome::Replaced,
     {{"font.fnt", kNew}}},
    {"FailingPartWayKeepsTheOldFileAndLeavesNoTemporary",
     [](const fs::path& d) { kit_test::writeBytes(d / "font.fnt", kOld); },
     "font.fnt",
     1000,
     ReplaceOutcome::WriteFailed,
     {{"font.fnt", kOld}}},
    {"FailingPartWayOnANewNameLeavesNothing",
     [](const fs::path&) {},
     "new.fnt",
     1000,
     ReplaceOutcome::WriteFailed,
     {}},
    {"FollowsASymbolicLinkWhichStaysALink",
     [](const fs::path& d) {
         kit_test::writeBytes(d / "real.fnt", kOld);
         // The link target is relative, so it resolves against the link's own folder. Expecting
         // both names to read kNew, with link.fnt still a link, means the write goes through to
         // real.fnt.
         fs::create_symlink("real.fnt", d / "link.fnt");
     },
     "link.fnt",
     0,
     ReplaceOutcome::Replaced,
     {{"real.fnt", kNew}, {"link.fnt", kNew}},
     {"link.fnt"}},
    {"FollowsAChainOfLinksIntoASubfolder",
     [](const fs::path& d) {
         fs::create_directory(d / "sub");
         kit_test::writeBytes(d / "sub" / "real.fnt", kOld);
         // The chain runs link2.fnt to link1.fnt to sub/real.fnt. sub is listed with nullopt
         // because a folder can't be read as bytes, and reading link1.fnt shows the file inside
         // sub received kNew.
         fs::create_symlink("sub/real.fnt", d / "link1.fnt");
         fs::create_symlink("link1.fnt", d / "link2.fnt");
     },
     "link2.fnt",
     0,
     ReplaceOutcome::Replaced,
     {{"sub", std::nullopt}, {"link1.fnt", kNew}, {"link2.fnt", kNew}},
     {"link1.fnt", "link2.fnt"}},
    {"SplitsOffAHardLink",
     [](const fs::path& d) {
         kit_test::writeBytes(d / "font.fnt", kOld);
         // Both names share one file. Because other.fnt must keep kOld, the new bytes have to go
         // into a separate file rather than overwrite the shared one.
         fs::create_hard_link(d / "font.fnt", d / "other.fnt");
     },
     "font.fnt",
     0,
     ReplaceOutcome::Replaced,
     {{"font.fnt", kNew}, {"other.fnt", kOld}}},
    {"NameNearTheSystemLimit",
     [](const fs::path&) {},
     kLongName,
     0,
     ReplaceOutcome::Replaced,
     {{kLongName, kNew}}},
    {"MissingFolderCannotCreate", [](const fs::path&) {}, "no/such.fnt", 0, ReplaceOutcome::CannotCreate, {}},
    {"FolderNameCannotCreate",
     [](const fs::path& d) { fs::create_directory(d / "sub"); },
     "sub",
     0,
     ReplaceOutcome::CannotCreate,
     {{"sub", std::nullopt}}},
    {"NamedPipeCannotCreate",
     [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "pipe.fnt").c_str(), 0600), 0); },
     "pipe.fnt",
     0,
     ReplaceOutcome::CannotCreate,
     {{"pipe.fnt", std::nullopt}}},
    {"LinkToAPipeCannotCreate",
     [](const fs::path& d) {
         // If ASSERT_EQ fails inside this lambda, it returns only from the lambda. The failure is
         // still recorded, and the test goes on to call replaceFile.
         ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
         fs::create_symlink("pipe", d / "link.fnt");
     },
     "link.fnt",
     0,
     ReplaceOutcome::CannotCreate,
     {{"pipe", std::nullopt}, {"link.fnt", std::nullopt}},
     {"link.fnt"}},
    {"LoopOfLinksCannotCreate",
     [](const fs::path& d) {
         // The two links name each other, so neither ever resolves. Both have nullopt because
         // reading through either would fail.
         fs::create_symlink("b.fnt", d / "a.fnt");
         fs::create_symlink("a.fnt", d / "b.fnt");
     },
     "a.fnt",
     0,
     ReplaceOutcome::CannotCreate,
     {{"a.fnt", std::nullopt}, {"b.fnt", std::nullopt}},
     {"a.fnt", "b.fnt"}},
};

// gtest finds PrintTo by argument-dependent lookup when it prints a parameter. Printing only the
// name keeps failure messages readable instead of a raw byte dump.
void PrintTo(const ReplaceCase& c, std::ostream* out) {
    *out << c.name;
}

// Joins the temporary-folder fixture to the case table, so each row gets a fresh folder.
class ReplaceFile : public FileAccess, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceFile, LeavesTheFolderAsExpected) {
    const ReplaceCase& c = GetParam();
    c.prepare(dir);
    ReplaceOutcome outcome{};
    {
        // The block ends the limit object's lifetime at its closing brace, before the checks below
        // read and list the folder. A sizeLimit of 0 creates no limit at all.
        std::optional<kit_test::FileSizeLimit> limit;
        if (c.sizeLimit != 0) {
            limit.emplace(c.sizeLimit);
        }
        outcome = replaceFile((dir / c.target).string(), kNew);
    }
    EXPECT_EQ(outcome, c.outcome);

    // Every name in after goes into the expected set, even those with nullopt bytes, so folders,
    // pipes and links still count in the name comparison.
    std::set<std::string> expectedNames;
    for (const auto& [name, bytes] : c.after) {
        expectedNames.insert(name);
        if (bytes) {
            EXPECT_EQ(kit_test::readBytes(dir / name), *bytes) << name;
        }
    }
    EXPECT_EQ(kit_test::folderNames(dir), expectedNames);  // no temporary file left behind
    // is_symlink looks at the entry itself without following it. It therefore catches a link
    // replaced by a plain file, even when the bytes match.
    for (const std::string& link : c.links) {
        EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceFile, ::testing::ValuesIn(kReplaceCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(FileAccess, AReplacedFileKeepsItsPermissionBits) {
    const fs::path path = dir / "font.fnt";
    // None of these modes is 0644, so a replacement created with a fixed default mode would fail
    // for at least three of them. Each pass rewrites kOld first, so every mode starts from the
    // same contents.
    for (const mode_t mode : {0600U, 0640U, 0604U, 0755U}) {
        kit_test::writeBytes(path, kOld);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_EQ(replaceFile(path.string(), kNew), ReplaceOutcome::Replaced);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The 07777 mask removes the file-type bits and keeps the permission, setuid, setgid and
        // sticky bits. std::oct makes a failure print the mode as, for example, 640.
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(kit_test::readBytes(path), kNew);
    }
}

TEST_F(FileAccess, AReadOnlyFileIsRefusedAndKept) {
    const fs::path path = dir / "font.fnt";
    kit_test::writeBytes(path, kOld);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // The folder stays writable, so a rename could replace the file: only the file's own mode
    // protects it. Root may write any file, so the call runs as an ordinary user then.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        // seteuid changes only the effective id, and the saved id stays 0. That is why the later
        // seteuid(0) can switch back.
        ASSERT_EQ(::seteuid(65534), 0);
    }
    const ReplaceOutcome outcome = replaceFile(path.string(), kNew);
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    // The folder left holding only font.fnt shows that no temporary file was created, or that any
    // one created was removed.
    EXPECT_EQ(outcome, ReplaceOutcome::CannotCreate);
    EXPECT_EQ(kit_test::readBytes(path), kOld);
    EXPECT_EQ(kit_test::folderNames(dir), std::set<std::string>{"font.fnt"});
}

// paths lists the expected results in order. An empty vector means every line was skipped.
struct UriListCase {
    const char* name;
    std::string_view uriList;
    std::vector<std::string> paths;
};

// Rows cover line endings, comment lines, escapes kept as raw bytes without UTF-8 checking, stray
// percent signs kept literally, hosts other than an empty one or localhost in any letter case,
// other schemes, query and fragment cut-off, and a %00 escape that drops its whole line.
const UriListCase kUriListCases[] = {
    {"CrLfLines", "file:///tmp/a.fnt\r\nfile:///tmp/b.fnt\r\n", {"/tmp/a.fnt", "/tmp/b.fnt"}},
    {"LfLinesAndNoFinalLineEnd", "file:///tmp/a.fnt\nfile:///tmp/b.fnt", {"/tmp/a.fnt", "/tmp/b.fnt"}},
    {"CommentsAndBlankLinesSkipped", "# from a file manager\r\n\r\nfile:///tmp/a.fnt\r\n", {"/tmp/a.fnt"}},
    {"NonUtf8EscapesKeptAsBytes", "file:///tmp/x/%CF%F0%E8.fnt\r\n", {"/tmp/x/\xcf\xf0\xe8.fnt"}},
    {"LowerCaseEscapesAndSpaces", "file:///tmp/my%20font%cf.fnt", {"/tmp/my font\xcf.fnt"}},
    {"StrayPercentKept", "file:///tmp/100%.fnt\r\nfile:///tmp/a%zz", {"/tmp/100%.fnt", "/tmp/a%zz"}},
    {"LocalhostInAnyCase",
     "file://localhost/tmp/a.fnt\r\nFILE://LocalHost/tmp/b.fnt",
     {"/tmp/a.fnt", "/tmp/b.fnt"}},
    {"OtherHostsSkipped", "file://server/share/a.fnt\r\nfile://localhost.example/b.fnt\r\nfile://server", {}},
    {"OtherSchemesSkipped", "http://example.com/a.fnt\r\nsmb://server/a.fnt\r\nfiles:///a.fnt", {}},
    {"SingleSlashForm", "file:/tmp/a.fnt", {"/tmp/a.fnt"}},
    {"QueryAndFragmentCut", "file:///tmp/a.fnt?x=1\r\nfile:///tmp/b.fnt#top", {"/tmp/a.fnt", "/tmp/b.fnt"}},
    {"RelativeNamesSkipped", "file:a.fnt\r\nfile://", {}},
    {"ZeroByteSkipped", "file:///tmp/a.fnt%00.txt\r\nfile:///tmp/b.fnt", {"/tmp/b.fnt"}},
};

void PrintTo(const UriListCase& c, std::ostream* out) {
    *out << c.name;
}

class PathsFromUriList : public ::testing::TestWithParam<UriListCase> {};

TEST_P(PathsFromUriList, GivesTheLocalPathsAsBytes) {
    // Comparing whole vectors checks both order and count, so a skipped line must leave no empty
    // entry behind.
    EXPECT_EQ(pathsFromUriList(GetParam().uriList), GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(Cases, PathsFromUriList, ::testing::ValuesIn(kUriListCases),
                         [](const ::testing::TestParamInfo<UriListCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace morvane

// Paths of a file drop read from the raw text/uri-list bytes.
#include "file_access.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumbrek {
namespace {

struct UriListCase {
    const char* name;
    std::string uriList;
    std::vector<std::string> paths;
};

class UriList : public testing::TestWithParam<UriListCase> {};

TEST_P(UriList, GivesLocalPathsAsBytes) {
    EXPECT_EQ(pathsFromUriList(GetParam().uriList), GetParam().paths);
}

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

// The command line as bytes (options, values, plain arguments, the window's file names) and the
// one-line messages of a run from a shell.
#include "platform/command_line.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/error_line.h"

namespace kit {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using Options = std::vector<std::pair<std::string, std::optional<std::string>>>;
using Strings = std::vector<std::string>;

// The options of `arguments` (argv after the program's name) as names and values.
struct Split {
    Options options;
    Strings positional;
};

Split split(const Strings& arguments, const Strings& valueOptions) {
    std::vector<const char*> argv{"prog"};
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    const ArgumentBytes bytes(static_cast<int>(argv.size() - 1), argv.data(), valueOptions);
    Split result;
    for (const ArgumentBytes::Option& option : bytes.options()) {
        result.options.emplace_back(option.name, option.value);
    }
    result.positional = bytes.positional();
    return result;
}

// The value options of every row: "o" and "output" name one option, "list" may be repeated.
const Strings kValueOptions{"o", "output", "list", "style"};

struct ArgumentsCase {
    const char* name;
    Strings arguments;
    Options options;
    Strings positional;
};

const ArgumentsCase kArgumentsCases[] = {
    {"ValueAfterEquals", {"--output=a.bin", "b.scr"}, {{"output", "a.bin"}}, {"b.scr"}},
    {"ValueInTheNextArgument", {"--output", "a.bin", "b.scr"}, {{"output", "a.bin"}}, {"b.scr"}},
    {"OneDashNamesAWord",
     {"-output", "a.bin", "-style=fusion", "-o", "c.bin"},
     {{"output", "a.bin"}, {"style", "fusion"}, {"o", "c.bin"}},
     {}},
    {"FlagsTakeNoValue",
     {"-b", "x.txt", "--verbose", "--zz"},
     {{"b", std::nullopt}, {"verbose", std::nullopt}, {"zz", std::nullopt}},
     {"x.txt"}},
    // The next argument is the value whatever it looks like, as Qt's parser takes it.
    {"ValueThatLooksLikeAnOption",
     {"--output", "--", "--list", "-x", "-o", "-"},
     {{"output", "--"}, {"list", "-x"}, {"o", "-"}},
     {}},
    {"EmptyValueAndValueHoldingEquals",
     {"--output=", "--list=a=b", "-o=c"},
     {{"output", ""}, {"list", "a=b"}, {"o", "c"}},
     {}},
    {"DoubleDashEndsOptions",
     {"-b", "--", "--output", "-", "x", "--"},
     {{"b", std::nullopt}},
     {"--output", "-", "x", "--"}},
    {"DashAloneIsPlain", {"-", "x", "-"}, {}, {"-", "x", "-"}},
    {"RepeatedOptionsInOrder",
     {"--list", "a", "-list=b", "x", "--list", "c"},
     {{"list", "a"}, {"list", "b"}, {"list", "c"}},
     {"x"}},
    // Qt's parser refuses this line ("Missing value"), so no value may be made up for it.
    {"ValueOptionAtTheEndWithNoValue", {"x", "--output"}, {}, {"x"}},
    // Through QString both would become U+FFFD ".txt": the bytes must keep them apart.
    {"NonUtf8ValuesOfOneShapeKeptApart",
     {"--output", "\xE0.txt", "--list=\xE1.txt", "\xE2.txt", "--", "\xE3.txt"},
     {{"output", "\xE0.txt"}, {"list", "\xE1.txt"}},
     {"\xE2.txt", "\xE3.txt"}},
    {"Nothing", {}, {}, {}},
};

void PrintTo(const ArgumentsCase& c, std::ostream* out) {
    *out << c.name;
}

class ArgumentBytesSplit : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ArgumentBytesSplit, AsQtsParserReadsIt) {
    const Split result = split(GetParam().arguments, kValueOptions);
    EXPECT_EQ(result.options, GetParam().options);
    EXPECT_EQ(result.positional, GetParam().positional);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArgumentBytesSplit, ::testing::ValuesIn(kArgumentsCases),
                         [](const ::testing::TestParamInfo<ArgumentsCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(ArgumentBytesValues, ByAnyOfAnOptionsNamesInOrder) {
    const char* const argv[] = {"prog", "-o",       "\xE0.bin", "--output=\xE1.bin", "--list", "a", "-b",
                                "-o",   "\xE2.bin", "--list",   "\xE1.bin",          nullptr};
    const ArgumentBytes bytes(11, argv, kValueOptions);
    EXPECT_EQ(bytes.lastValue({"o", "output"}), "\xE2.bin");
    EXPECT_EQ(bytes.values({"o", "output"}), (Strings{"\xE0.bin", "\xE1.bin", "\xE2.bin"}));
    EXPECT_EQ(bytes.lastValue({"output"}), "\xE1.bin");
    EXPECT_EQ(bytes.values({"list"}), (Strings{"a", "\xE1.bin"}));
    // A flag has no value, and an option not given has none either.
    EXPECT_EQ(bytes.lastValue({"b"}), std::nullopt);
    EXPECT_EQ(bytes.values({"b"}), Strings{});
    EXPECT_EQ(bytes.lastValue({"style"}), std::nullopt);
    EXPECT_EQ(bytes.values({"style", "missing"}), Strings{});
}

struct WindowCase {
    const char* name;
    Strings arguments;  // argv once Qt has taken out its own options, the program's name first
    Strings files;
};

const WindowCase kWindowCases[] = {
    {"ProgramNameSkipped", {"prog", "a.txt", "b.txt"}, {"a.txt", "b.txt"}},
    {"X11OptionsLeftWithAValue",
     {"prog", "-display", ":0", "-geometry", "10x10", "--title", "T", "-name", "n", "a.txt"},
     {"a.txt"}},
    {"X11OptionWithItsValueAfterEquals", {"prog", "--display=:0", "a.txt"}, {"a.txt"}},
    {"OtherOptionsStandAlone", {"prog", "-reverse", "a.txt", "--sync", "b.txt"}, {"a.txt", "b.txt"}},
    {"X11OptionAtTheEnd", {"prog", "a.txt", "-display"}, {"a.txt"}},
    {"DoubleDashEndsOptions", {"prog", "-reverse", "--", "-display", "--", "-x"}, {"-display", "--", "-x"}},
    {"DashAloneIsAName", {"prog", "-", "b.txt"}, {"-", "b.txt"}},
    {"NonUtf8NamesOfOneShapeKeptApart", {"prog", "\xE0.txt", "\xE1.txt"}, {"\xE0.txt", "\xE1.txt"}},
    {"ProgramNameOnly", {"prog"}, {}},
    {"NoArgumentsAtAll", {}, {}},
};

void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowFileArguments : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowFileArguments, AreTheNamesLeftAfterTheOptions) {
    EXPECT_EQ(windowFileArguments(GetParam().arguments), GetParam().files);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowFileArguments, ::testing::ValuesIn(kWindowCases),
                         [](const ::testing::TestParamInfo<WindowCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(ErrorLine, NamesTheProgramTheSubjectAsItsBytesAndTheReason) {
    EXPECT_EQ(errorLine("vintrel", "\xE0.txt", "No such file or directory"),
              "vintrel: \xE0.txt: No such file or directory\n");
}

// A name cannot forge a second line or drive the terminal: control characters are written out, in
// the subject and in the reason (which may quote a value), and everything else stays as it is.
TEST(ErrorLine, WritesOutControlCharactersOfNames) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a\0b"sv, "a\\x00b"},
        {"a\nmorvane: b: fine", "a\\x0Amorvane: b: fine"},
        {"x\x1B[2J\x7F\t", "x\\x1B[2J\\x7F\\x09"},
        {"C1 \xC2\x9B and \xC2\x85, not \xC2\xA0 or \xC3\xA9",
         "C1 \\u009B and \\u0085, not \xC2\xA0 or \xC3\xA9"},
        {"raw \x9B\xE0 and a trailing \xC2", "raw \x9B\xE0 and a trailing \xC2"},
    };
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(errorLine("palomir", name, "Is a directory"),
                  "palomir: "s.append(shown).append(": Is a directory\n"));
        EXPECT_EQ(errorLine("palomir", "f", name), "palomir: f: "s.append(shown).append("\n"));
        EXPECT_EQ(usageLine("palomir", name), "palomir: "s.append(shown).append(" (see palomir --help)\n"));
    }
}

TEST(UsageLine, PointsAtHelp) {
    EXPECT_EQ(usageLine("morvane", "Unknown option 'zz'."),
              "morvane: Unknown option 'zz'. (see morvane --help)\n");
    EXPECT_EQ(usageLine("lumbrek", "--count needs --batch"),
              "lumbrek: --count needs --batch (see lumbrek --help)\n");
}

TEST(PrintError, WritesTheLineToStandardErrorAsItIs) {
    ::testing::internal::CaptureStderr();
    printError("lumbrek: \xE0.txt: Permission denied\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "lumbrek: \xE0.txt: Permission denied\n");
}

}  // namespace
}  // namespace kit

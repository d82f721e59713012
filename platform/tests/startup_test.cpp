// Start-up: the command line read with no window (answers, usage lines, batch options refused
// without -b), the batch run with its names as bytes, and the window with its file names.
#include "platform/startup.h"

#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QCommandLineOption>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace kit {
namespace {

using Strings = std::vector<std::string>;

// What the batch mode below was given; a batch mode is plain functions, so it is kept here.
struct Recorded {
    std::string refusal;  // what read answers; empty: the line can run
    bool wasRead = false;
    std::optional<std::string> output;
    Strings positional;
    bool quiet = false;
    bool ranWithNoWindow = false;
    bool runsOutOfMemory = false;  // the run throws std::bad_alloc
};
Recorded recorded;

void addRecordingOptions(CommandLine& commandLine) {
    commandLine.addBatchOption(
        QCommandLineOption({"o", "output"}, QStringLiteral("Write to FILE."), QStringLiteral("FILE")));
    commandLine.addBatchOption(QCommandLineOption(QStringList{"quiet"}, QStringLiteral("Say nothing.")));
}

BatchRun readRecording(const QCommandLineParser& parser, const ArgumentBytes& arguments) {
    recorded.wasRead = true;
    recorded.output = arguments.lastValue({"o", "output"});
    recorded.positional = arguments.positional();
    recorded.quiet = parser.isSet(QStringLiteral("quiet"));
    if (!recorded.refusal.empty()) {
        return {{}, recorded.refusal};
    }
    return {[] {
                const QCoreApplication* app = QCoreApplication::instance();
                recorded.ranWithNoWindow =
                    app != nullptr && qobject_cast<const QApplication*>(app) == nullptr;
                if (recorded.runsOutOfMemory) {
                    throw std::bad_alloc();
                }
                return 7;
            },
            {}};
}

// A batch mode that keeps what it was given in `recorded`, which each test starts afresh.
const BatchMode kRecordingBatch{"Run with no window.", addRecordingOptions, readRecording};

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A window that is not expected: the test fails, and the window's event loop ends at once.
std::unique_ptr<QWidget> unexpectedWindow(const Strings&) {
    ADD_FAILURE() << "the window was opened";
    QTimer::singleShot(0, [] { QCoreApplication::exit(99); });
    return nullptr;
}

// Runs startProgram as "prog" with `arguments`, its standard output and error kept.
Outcome start(const Strings& arguments, const WindowOpener& openWindow = unexpectedWindow,
              const std::function<void(char* argv[])>& beforeWindow = {}) {
    Strings storage{"prog"};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const Program program{{"prog", "Does one thing well.", "1.2.3", "org.example.prog"},
                          kRecordingBatch,
                          openWindow,
                          beforeWindow};
    Outcome run;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    run.exitCode = startProgram(static_cast<int>(storage.size()), argv.data(), program);
    run.out = ::testing::internal::GetCapturedStdout();
    run.err = ::testing::internal::GetCapturedStderr();
    return run;
}

struct CommandLineCase {
    const char* name;
    Strings arguments;
    const char* refusal;  // the batch mode's answer to read
    int exitCode;
    std::string out;
    std::string err;
    bool read;  // the batch mode was asked to read the line
};

const CommandLineCase kCommandLineCases[] = {
    {"Version", {"--version"}, "", 0, "prog 1.2.3\n", "", false},
    {"Batch", {"-b", "x.scr"}, "", 7, "", "", true},
    {"QtOptionsLetThroughToTheBatch",
     {"-style", "fusion", "--batch", "--reverse", "x.scr"},
     "",
     7,
     "",
     "",
     true},
    {"BatchOptionWithoutBatch",
     {"--output", "a.bin"},
     "",
     2,
     "",
     "prog: --output needs --batch (see prog --help)\n",
     false},
    {"BatchOptionByItsShortNameWithoutBatch",
     {"x.scr", "-o", "a.bin"},
     "",
     2,
     "",
     "prog: --output needs --batch (see prog --help)\n",
     false},
    {"BatchFlagWithoutBatch",
     {"--quiet"},
     "",
     2,
     "",
     "prog: --quiet needs --batch (see prog --help)\n",
     false},
    {"LineTheBatchRefuses",
     {"-b"},
     "no screens given",
     2,
     "",
     "prog: no screens given (see prog --help)\n",
     true},
    {"UnknownOption", {"--zz"}, "", 2, "", "prog: Unknown option 'zz'. (see prog --help)\n", false},
    {"MissingValue",
     {"-b", "--output"},
     "",
     2,
     "",
     "prog: Missing value after '--output'. (see prog --help)\n",
     false},
};

void PrintTo(const CommandLineCase& c, std::ostream* out) {
    *out << c.name;
}

class StartProgram : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(StartProgram, AnswersTheCommandLineWithNoWindow) {
    const CommandLineCase& c = GetParam();
    recorded = Recorded();
    recorded.refusal = c.refusal;
    const Outcome run = start(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(recorded.wasRead, c.read);
    EXPECT_EQ(recorded.ranWithNoWindow, c.exitCode == 7);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartProgram, ::testing::ValuesIn(kCommandLineCases),
                         [](const ::testing::TestParamInfo<CommandLineCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(StartProgramBatch, GetsItsNamesAsTheBytesGiven) {
    // Through QString both names would be U+FFFD ".scr"; Qt's option values go with their options.
    recorded = Recorded();
    const Outcome run =
        start({"-b", "-o", "\xE0.bin", "-style", "fusion", "\xE1.scr", "--quiet", "--", "\xE2.scr"});
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(recorded.output, "\xE0.bin");
    EXPECT_EQ(recorded.positional, (Strings{"\xE1.scr", "\xE2.scr"}));
    EXPECT_TRUE(recorded.quiet);
}

// Memory running out anywhere in a batch run ends it with one line and exit code 1, not an abort.
TEST(StartProgramBatch, OutOfMemoryIsOneLineAndExitCodeOne) {
    recorded = Recorded();
    recorded.runsOutOfMemory = true;
    const Outcome run = start({"-b", "x.scr"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "prog: out of memory\n");
    EXPECT_EQ(run.out, "");
}

TEST(StartProgramHelp, ListsTheProgramsOptionsAndHidesQts) {
    recorded = Recorded();
    const Outcome run = start({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    for (const char* shown : {"Does one thing well.", "-b, --batch", "Run with no window.",
                              "-o, --output <FILE>", "--quiet", "-h, --help", "-v, --version"}) {
        EXPECT_NE(run.out.find(shown), std::string::npos) << shown;
    }
    for (const char* hidden : {"style", "platform", "geometry", "reverse"}) {
        EXPECT_EQ(run.out.find(hidden), std::string::npos) << hidden;
    }
    EXPECT_FALSE(recorded.wasRead);
}

TEST(StartProgramWindow, GetsTheFileNamesAsBytesAndEndsWithTheApplicationsCode) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    recorded = Recorded();
    Strings files;
    Strings given;
    const Outcome run = start(
        {"-style", "fusion", "-display", ":9", "\xE0.txt", "--", "-x", "\xE1.txt"},
        [&files](const Strings& names) {
            files = names;
            QTimer::singleShot(0, [] { QCoreApplication::exit(5); });
            return std::make_unique<QWidget>();
        },
        [&given](char* argv[]) {
            for (int i = 0; argv[i] != nullptr; ++i) {
                given.emplace_back(argv[i]);
            }
        });
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(files, (Strings{"\xE0.txt", "-x", "\xE1.txt"}));
    // Before the window's application takes Qt's options out of argv, argv is as given.
    EXPECT_EQ(given,
              (Strings{"prog", "-style", "fusion", "-display", ":9", "\xE0.txt", "--", "-x", "\xE1.txt"}));
    EXPECT_FALSE(recorded.wasRead);
}

}  // namespace
}  // namespace kit

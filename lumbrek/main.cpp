// lumbrek: builds lines of text from slots, counters and item lists.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include "batch.h"
#include "generator_window.h"

namespace {

constexpr char kProgramName[] = "lumbrek";
constexpr char kSummary[] =
    "Builds lines of text from fixed strings, three counters and three item lists, one line for "
    "every combination of their values.";

// Qt's own options (a style, a platform, a display) are taken out of argv by QApplication. The
// command line is read before that, so they are known here, hidden from --help, and let through.
struct QtOption {
    const char* name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"style", true},           {"stylesheet", true},
    {"display", true},         {"geometry", true},
    {"title", true},           {"name", true},
    {"reverse", false},        {"widgetcount", false},
    {"nograb", false},         {"dograb", false},
    {"sync", false},
};

// What the command line asks for: the window, or the end with this exit code.
struct CommandLine {
    bool startWindow = false;
    int exitCode = 0;
};

// The arguments one character per byte, so that a path or an item that is not UTF-8 reaches
// the batch mode as the bytes the system gave.
QStringList bytesAsLatin1(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLatin1(argv[i]));
    }
    return arguments;
}

// Reads the command line with no window and no display, so that --help, --version and the
// batch mode work from a shell or a build script: answers print on standard output; a wrong
// command line gets one line on standard error. The window opens no files: a further argument
// is ignored.
CommandLine readCommandLine(int& argc, char* argv[]) {
    const QStringList arguments = bytesAsLatin1(argc, argv);
    const QCoreApplication probe(argc, argv);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);  // Qt's "-style fusion"
    parser.setApplicationDescription(QString::fromUtf8(kSummary));
    const QCommandLineOption help({"h", "help"}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({"v", "version"}, QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    for (const QtOption& qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name), QString(),
                                  qt.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    lumbrek::addBatchOptions(parser);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", kProgramName, qPrintable(parser.errorText()),
                     kProgramName);
        return {false, 2};
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return {false, 0};
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", kProgramName, KIT_VERSION);
        return {false, 0};
    }
    switch (lumbrek::batchRequest(parser)) {
        case lumbrek::BatchRequest::None:
            return {true, 0};
        case lumbrek::BatchRequest::Batch:
            return {false, lumbrek::runBatch(parser)};
        case lumbrek::BatchRequest::Wrong:
            return {false, 2};
    }
    return {false, 2};
}

// What Qt says while the application connects to the display is held back, so that a failed
// start prints one line only; after a good start it is shown as usual.
QStringList heldMessages;

// Without a display Qt ends with a fatal message and a core dump: end at once instead, with one
// line that says why and exit code 1.
void stopWithoutDisplay(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        heldMessages.append(message);
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray reason = display.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                  ? QByteArrayLiteral("DISPLAY is not set")
                                  : "cannot connect to display \"" + display + "\"";
    std::fprintf(stderr, "lumbrek: no display: %s\n", reason.constData());
    std::_Exit(1);
}

// A large "GO!" builds the output field's text and its index of line starts in memory that the
// editor grows many times over, and the page faults of that fresh memory cost more than the lines
// themselves (10,000,000 lines: about 1 s against 0.3 s). glibc's malloc asks for huge pages, one
// fault per 2 MiB, only when its tunable says so, and tunables are read when a process starts: the
// window runs in the process started again with it set. A setting of the user's is left alone, and
// where the process cannot be started again the window runs as it is.
void restartWithHugePages(char* argv[]) {
#if defined(__GLIBC__)
    constexpr char kVariable[] = "GLIBC_TUNABLES";
    constexpr char kTunable[] = "glibc.malloc.hugetlb";
    const char* current = std::getenv(kVariable);
    const std::string before = current != nullptr ? current : "";
    if (before.find(kTunable) != std::string::npos) {
        return;
    }
    const std::string tunables = std::string(kTunable) + "=1" + (before.empty() ? "" : ":" + before);
    if (setenv(kVariable, tunables.c_str(), 1) != 0) {
        return;
    }
    // Started by its own path, not by /proc/self/exe, so that the process keeps its name.
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length > 0) {
        self.resize(static_cast<std::size_t>(length));
        execv(self.c_str(), argv);
    }
    if (current != nullptr) {
        setenv(kVariable, before.c_str(), 1);
    } else {
        unsetenv(kVariable);
    }
#else
    static_cast<void>(argv);
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
    // The arguments as given: reading the command line may take Qt's own out of argv.
    std::vector<char*> arguments(argv, argv + argc + 1);
    QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));
    QCoreApplication::setApplicationVersion(QStringLiteral(KIT_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(KIT_APP_ID));
    const CommandLine commandLine = readCommandLine(argc, argv);
    if (!commandLine.startWindow) {
        return commandLine.exitCode;
    }
    restartWithHugePages(arguments.data());

    qInstallMessageHandler(stopWithoutDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    for (const QString& message : std::as_const(heldMessages)) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }

    lumbrek::GeneratorWindow window(lumbrek::GenerationLimits{lumbrek::machineOutputLimit()});
    window.show();
    return QApplication::exec();
}

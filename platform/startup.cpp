// Start-up shared by the four programs: the probe parser, Qt's own options let through, the batch
// mode or the window, and one clear line when there is no display.
#include "platform/startup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QWidget>

#include "platform/error_line.h"
#include "platform/file_access.h"

namespace kit {

namespace {

// Qt's own options (a style, a platform, a display) are taken out of argv by QApplication. The
// command line is read before that, so they are known here, hidden from --help, and let through.
struct QtOption {
    const char* name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    // Every platform.
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"reverse", false},
    {"widgetcount", false},
    // X11 only.
    {"display", true},
    {"geometry", true},
    {"title", true},
    {"name", true},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
};

enum class Start { Window, Batch, Answered, Wrong };

int wrongCommandLine(const ProgramInfo& info, const std::string& reason) {
    printError(usageLine(info.name, reason));
    return 2;
}

// Prints an answer (the help, the version) on standard output; one that did not all get there (a
// full disk, a closed output) is a failure, exit code 1.
int answer(const ProgramInfo& info, const std::string& text) {
    if (replaceFile("-", text, WriteTo::AnyOutput) == ReplaceOutcome::Replaced) {
        return 0;
    }
    printError(errorLine(info.name, "standard output", std::strerror(errno != 0 ? errno : EIO)));
    return 1;
}

// Runs the batch mode. Running out of memory anywhere in it is one line and exit code 1: a file
// being replaced is left as it was, as for any failed write.
int runBatch(const ProgramInfo& info, const BatchRun& batchRun) {
    try {
        return batchRun.run();
    } catch (const std::bad_alloc&) {
        printError(std::string(info.name) + ": out of memory\n");
    } catch (const std::length_error&) {
        printError(std::string(info.name) + ": out of memory\n");
    }
    return 1;
}

// Reads the command line with no window and no display, so that --help, --version and the batch
// mode work from a shell or a build script: answers print on standard output, a wrong command
// line gets one line on standard error.
Start readCommandLine(int& argc, char* argv[], const Program& program, int& exitCode, BatchRun& batchRun) {
    const QCoreApplication probe(argc, argv);
    CommandLine commandLine;
    QCommandLineParser& parser = commandLine.parser();
    parser.setApplicationDescription(QString::fromUtf8(program.info.summary));
    const QCommandLineOption help({"h", "help"}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({"v", "version"}, QStringLiteral("Show the version and exit."));
    const QCommandLineOption batch({"b", "batch"}, QString::fromUtf8(program.batch.summary));
    commandLine.addOption(help);
    commandLine.addOption(version);
    commandLine.addOption(batch);
    program.batch.addOptions(commandLine);
    for (const QtOption& qt : kQtOptions) {
        // A program may use one of these names for an option of its own, which then stands:
        // adding Qt's as well would make the parser warn on standard error.
        if (commandLine.hasOption(QString::fromLatin1(qt.name))) {
            continue;
        }
        QCommandLineOption option(QString::fromLatin1(qt.name), QString(),
                                  qt.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        commandLine.addOption(option);
    }
    if (!parser.parse(QCoreApplication::arguments())) {
        exitCode = wrongCommandLine(program.info, parser.errorText().toStdString());
        return Start::Wrong;
    }
    if (parser.isSet(help)) {
        exitCode = answer(program.info, parser.helpText().toStdString());
        return Start::Answered;
    }
    if (parser.isSet(version)) {
        exitCode = answer(program.info, std::string(program.info.name) + " " + program.info.version + "\n");
        return Start::Answered;
    }
    if (!parser.isSet(batch)) {
        for (const QCommandLineOption& option : commandLine.batchOptions()) {
            if (parser.isSet(option)) {
                exitCode = wrongCommandLine(
                    program.info, "--" + option.names().constLast().toStdString() + " needs --batch");
                return Start::Wrong;
            }
        }
        return Start::Window;
    }
    const ArgumentBytes bytes(argc, argv, commandLine.valueOptionNames());
    batchRun = program.batch.read(parser, bytes);
    if (!batchRun.run) {
        exitCode = wrongCommandLine(program.info, batchRun.wrong);
        return Start::Wrong;
    }
    return Start::Batch;
}

// What Qt says while the application connects to the display is held back, so that a failed
// start prints one line only; after a good start it is shown as usual.
QStringList heldMessages;
const char* programName = "";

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
    std::fprintf(stderr, "%s: no display: %s\n", programName, reason.constData());
    std::_Exit(1);
}

int runWindow(int argc, char* argv[], const Program& program) {
    programName = program.info.name;
    qInstallMessageHandler(stopWithoutDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    for (const QString& message : std::as_const(heldMessages)) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
    // The arguments as the bytes the system gave, Qt's own options already taken out of argv: a
    // file name that is not UTF-8 would not survive the way through QString.
    const std::unique_ptr<QWidget> window =
        program.openWindow(windowFileArguments(std::vector<std::string>(argv, argv + argc)));
    return QApplication::exec();
}

}  // namespace

CommandLine::CommandLine() {
    qtParser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);  // Qt's "-style fusion"
}

void CommandLine::noteValueNames(const QCommandLineOption& option) {
    if (option.valueName().isEmpty()) {
        return;
    }
    for (const QString& name : option.names()) {
        valueNames.push_back(name.toStdString());
    }
}

void CommandLine::addOption(const QCommandLineOption& option) {
    if (qtParser.addOption(option)) {
        optionNames << option.names();
        noteValueNames(option);
    }
}

void CommandLine::addBatchOption(const QCommandLineOption& option) {
    if (qtParser.addOption(option)) {
        optionNames << option.names();
        noteValueNames(option);
        batchOnly.append(option);
    }
}

int startProgram(int argc, char* argv[], const Program& program) {
    holdStandardDescriptors();  // before Qt opens anything that could take number 0, 1 or 2
    QCoreApplication::setApplicationName(QString::fromLatin1(program.info.name));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(program.info.version));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(program.info.appId));
    // The arguments as given: the window's application takes Qt's own out of argv.
    std::vector<char*> given(argv, argv + argc + 1);
    int exitCode = 0;
    BatchRun batchRun;
    switch (readCommandLine(argc, argv, program, exitCode, batchRun)) {
        case Start::Answered:
        case Start::Wrong:
            return exitCode;
        case Start::Batch: {
            const QCoreApplication app(argc, argv);  // no window and no display
            return runBatch(program.info, batchRun);
        }
        case Start::Window:
            break;
    }
    if (program.beforeWindow) {
        program.beforeWindow(given.data());
    }
    return runWindow(argc, argv, program);
}

void keepNoSettings() {
    // "/dev/null" is no folder, so no file can be made under it, not even by root.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

}  // namespace kit

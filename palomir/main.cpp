// Start-up of palomir: the command line, then one window and the event loop, exit code 0 when it is
// closed, or the batch run with no window.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include "batch.h"
#include "generator_window.h"
#include "snapshot.h"

namespace {

constexpr char kProgramName[] = "palomir";
constexpr char kSummary[] =
    "Turns an ordered list of ZX Spectrum screen dumps into Z80 routines that redraw the differences "
    "between each screen and the next. Screen files are added by dropping them onto the window, or given "
    "as arguments in batch mode.";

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

enum class CommandLine { Start, Batch, Answered, Wrong };

// The arguments that are not options and the values of options, as the bytes of argv: the parser
// gives them as text, which loses bytes that are not valid in the locale's encoding.
struct ArgumentBytes {
    std::vector<std::string> positional;
    std::vector<std::pair<QString, std::string>> values;  // option name and value, in the order given

    // The value of the option as the parser takes it: the last one given under any of its names.
    [[nodiscard]] std::string valueOf(const QCommandLineOption& option) const {
        std::string value;
        for (const auto& [name, bytes] : values) {
            if (option.names().contains(name)) {
                value = bytes;
            }
        }
        return value;
    }
};

// `valueOptions` are the names of the options that take a value, "--name=value" or "--name value";
// "-name" is "--name", as the parser reads it.
ArgumentBytes argumentBytes(int argc, char* argv[], const QStringList& valueOptions) {
    ArgumentBytes arguments;
    std::vector<std::string>& positional = arguments.positional;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--") == 0) {
            positional.insert(positional.end(), argv + i + 1, argv + argc);
            break;
        }
        if (argument[0] != '-' || argument[1] == '\0') {
            positional.emplace_back(argument);
            continue;
        }
        const std::string_view option(argument + (argument[1] == '-' ? 2 : 1));
        const std::size_t equals = option.find('=');
        const QString name = QString::fromLocal8Bit(option.substr(0, equals));
        if (!valueOptions.contains(name)) {
            continue;
        }
        if (equals != std::string_view::npos) {
            arguments.values.emplace_back(name, std::string(option.substr(equals + 1)));
        } else if (i + 1 < argc) {
            arguments.values.emplace_back(name, argv[++i]);
        }
    }
    return arguments;
}

// The value of a batch option that takes one of a few words; false when it is none of them.
template <typename T, std::size_t N>
bool pickValue(const QString& given, const std::pair<const char*, T> (&choices)[N], T& value) {
    for (const auto& [word, choice] : choices) {
        if (given == QLatin1String(word)) {
            value = choice;
            return true;
        }
    }
    return false;
}

constexpr std::pair<const char*, palomir::OutputFormat> kFormats[] = {
    {"bin", palomir::OutputFormat::Bin},
    {"inc", palomir::OutputFormat::Inc},
};
constexpr std::pair<const char*, palomir::ScanOrder> kWays[] = {
    {"1", palomir::ScanOrder::Linear},
    {"2", palomir::ScanOrder::DisplayLines},
};

CommandLine wrongCommandLine(const QString& reason) {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", kProgramName, qPrintable(reason), kProgramName);
    return CommandLine::Wrong;
}

// Reads the command line with no window and no display, so that --help, --version and the batch
// run work from a shell or a build script: they print on standard output; a wrong command line gets
// one line on standard error. Without --batch other arguments are ignored, as the window takes
// files by drops only.
CommandLine readCommandLine(int& argc, char* argv[], palomir::BatchRequest& batch) {
    const QCoreApplication probe(argc, argv);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);  // Qt's "-style fusion"
    parser.setApplicationDescription(QString::fromUtf8(kSummary));
    const QCommandLineOption help({"h", "help"}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({"v", "version"}, QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    // The batch run: the window's settings as options, the file list as the arguments.
    const QCommandLineOption batchMode(
        {"b", "batch"},
        QStringLiteral("Batch mode: run over the screen files given, in order, with no window."));
    const QCommandLineOption format(
        "format", QStringLiteral("Batch mode: the form of the code files, bin (the default) or inc."),
        QStringLiteral("bin|inc"));
    const QCommandLineOption way("way",
                                 QStringLiteral("Batch mode: the order of the stores, 1 (the default) or 2."),
                                 QStringLiteral("1|2"));
    const QCommandLineOption attributes("attributes",
                                        QStringLiteral("Batch mode: compare the attributes too."));
    const QCommandLineOption estimate(
        "estimate", QStringLiteral("Batch mode: only count the sizes, write no code file."));
    const QCommandLineOption outputDir(
        "output-dir",
        QStringLiteral("Batch mode: write the code files into this folder, not next to the screens."),
        QStringLiteral("folder"));
    const QCommandLineOption output(
        {"o", "output"},
        QStringLiteral("Batch mode: write the estimate lines to this file, not to "
                       "standard output."),
        QStringLiteral("file"));
    const QCommandLineOption snapshot(
        "snapshot",
        QStringLiteral("Batch mode: write only this snapshot (.z80 or .sna, 48K) that plays the screens, and "
                       "its report in place of the estimate lines; no code file."),
        QStringLiteral("file"));
    const QCommandLineOption speed(
        "speed",
        QStringLiteral("Batch mode: the snapshot's frames per step, 1 (the default, 50 steps per "
                       "second) to 255."),
        QStringLiteral("frames"));
    const QCommandLineOption batchOptions[] = {format,    way,    attributes, estimate,
                                               outputDir, output, snapshot,   speed};
    parser.addOption(batchMode);
    for (const QCommandLineOption& option : batchOptions) {
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("screens"),
                                 QStringLiteral("Batch mode: the screen files, in the order of the run."),
                                 QStringLiteral("[screens...]"));
    QStringList valueOptions{"format", "way", "output-dir", "o", "output", "snapshot", "speed"};
    for (const QtOption& qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name), QString(),
                                  qt.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
        if (qt.takesValue) {
            valueOptions.append(QString::fromLatin1(qt.name));
        }
    }
    if (!parser.parse(QCoreApplication::arguments())) {
        return wrongCommandLine(parser.errorText());
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return CommandLine::Answered;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", kProgramName, KIT_VERSION);
        return CommandLine::Answered;
    }
    if (!parser.isSet(batchMode)) {
        for (const QCommandLineOption& option : batchOptions) {
            if (parser.isSet(option)) {
                return wrongCommandLine(QStringLiteral("--%1 needs --batch").arg(option.names().constLast()));
            }
        }
        return CommandLine::Start;
    }
    if (parser.isSet(format) && !pickValue(parser.value(format), kFormats, batch.settings.format)) {
        return wrongCommandLine(
            QStringLiteral("--format takes bin or inc, not '%1'").arg(parser.value(format)));
    }
    if (parser.isSet(way) && !pickValue(parser.value(way), kWays, batch.settings.order)) {
        return wrongCommandLine(QStringLiteral("--way takes 1 or 2, not '%1'").arg(parser.value(way)));
    }
    if (parser.isSet(speed)) {
        if (!parser.isSet(snapshot)) {
            return wrongCommandLine(QStringLiteral("--speed needs --snapshot"));
        }
        bool isNumber = false;
        const int frames = parser.value(speed).toInt(&isNumber);
        if (!isNumber || frames < palomir::kMinFramesPerStep || frames > palomir::kMaxFramesPerStep) {
            return wrongCommandLine(QStringLiteral("--speed takes a number from %1 to %2, not '%3'")
                                        .arg(palomir::kMinFramesPerStep)
                                        .arg(palomir::kMaxFramesPerStep)
                                        .arg(parser.value(speed)));
        }
        batch.framesPerStep = frames;
    }
    batch.settings.includeAttributes = parser.isSet(attributes);
    batch.settings.estimateOnly = parser.isSet(estimate);
    const ArgumentBytes bytes = argumentBytes(argc, argv, valueOptions);
    batch.settings.codeFolder = bytes.valueOf(outputDir);
    batch.outputFile = bytes.valueOf(output);
    batch.snapshotFile = bytes.valueOf(snapshot);
    if (parser.isSet(snapshot) && batch.snapshotFile.empty()) {
        return wrongCommandLine(QStringLiteral("--snapshot needs a file name"));
    }
    batch.screenPaths = bytes.positional;
    return CommandLine::Batch;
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
    std::fprintf(stderr, "palomir: no display: %s\n", reason.constData());
    std::_Exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));
    QCoreApplication::setApplicationVersion(QStringLiteral(KIT_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(KIT_APP_ID));
    palomir::BatchRequest batch;
    switch (readCommandLine(argc, argv, batch)) {
        case CommandLine::Batch: {
            // No display is needed: no QApplication and no window.
            const QCoreApplication app(argc, argv);
            return palomir::runBatch(batch);
        }
        case CommandLine::Answered:
            return 0;
        case CommandLine::Wrong:
            return 2;
        case CommandLine::Start:
            break;
    }

    qInstallMessageHandler(stopWithoutDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    for (const QString& message : std::as_const(heldMessages)) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }

    palomir::GeneratorWindow window;
    window.show();
    return app.exec();
}

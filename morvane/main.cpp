// Starts the font editor: reads the command line, then opens the window.
#include <cstdio>
#include <cstdlib>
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
#include "editor_window.h"

namespace {

constexpr char kProgramName[] = "morvane";
constexpr char kSummary[] =
    "Edits fonts of 256 glyphs of 8x8 pixels for the ZX Spectrum and other 8-bit computers.";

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

enum class CommandLine { Start, Answered, Wrong, Batch };

// Reads the command line with no window and no display, so that --help and --version work
// from a shell or a build script: they print on standard output; a wrong command line gets
// one line on standard error. A batch command line fills `request`.
CommandLine readCommandLine(int& argc, char* argv[], morvane::BatchRequest& request) {
    const QCoreApplication probe(argc, argv);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);  // Qt's "-style fusion"
    parser.setApplicationDescription(QString::fromUtf8(kSummary));
    const QCommandLineOption help({"h", "help"}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({"v", "version"}, QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    const morvane::BatchOptions batch;
    batch.addTo(parser);
    // "-name" is Qt's for a window; in batch mode, where Qt takes no options, it names the C array.
    QCommandLineOption name(QStringLiteral("name"),
                            QStringLiteral("Batch: the name of the c format's array (default font)."),
                            QStringLiteral("NAME"));
    parser.addOption(name);
    for (const QtOption& qt : kQtOptions) {
        if (qt.name == std::string_view("name")) {
            continue;
        }
        QCommandLineOption option(QString::fromLatin1(qt.name), QString(),
                                  qt.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // The font itself is read from argv by the window, as bytes; here it is only named for --help.
    parser.addPositionalArgument(QStringLiteral("FONT"),
                                 QStringLiteral("A raw font file to load into glyph 0 onwards, as if it had "
                                                "been dropped on the window. Put -- before a name that "
                                                "begins with -."),
                                 QStringLiteral("[FONT]"));
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", kProgramName, qPrintable(parser.errorText()),
                     kProgramName);
        return CommandLine::Wrong;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return CommandLine::Answered;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", kProgramName, KIT_VERSION);
        return CommandLine::Answered;
    }
    const std::vector<std::string> arguments(argv, argv + argc);
    if (parser.isSet(batch.batch)) {
        const morvane::BatchReading reading = morvane::readBatchRequest(parser, batch, name, arguments);
        if (!reading.request) {
            std::fprintf(stderr, "%s: %s (see %s --help)\n", kProgramName, qPrintable(reading.error),
                         kProgramName);
            return CommandLine::Wrong;
        }
        request = *reading.request;
        return CommandLine::Batch;
    }
    for (const QCommandLineOption* option :
         {&batch.input, &batch.at, &batch.charset, &batch.importPng, &batch.output, &batch.format,
          &batch.from, &batch.count, &batch.scale}) {
        if (parser.isSet(*option)) {
            std::fprintf(stderr, "%s: --%s needs --batch (see %s --help)\n", kProgramName,
                         qPrintable(option->names().constLast()), kProgramName);
            return CommandLine::Wrong;
        }
    }
    return CommandLine::Start;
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
    std::fprintf(stderr, "morvane: no display: %s\n", reason.constData());
    std::_Exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));
    QCoreApplication::setApplicationVersion(QStringLiteral(KIT_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(KIT_APP_ID));
    morvane::BatchRequest request;
    switch (readCommandLine(argc, argv, request)) {
        case CommandLine::Answered:
            return 0;
        case CommandLine::Wrong:
            return 2;
        case CommandLine::Batch: {
            // No QApplication and no window: QImage reads and writes PNG without a display.
            const QCoreApplication app(argc, argv);
            return morvane::runBatch(request);
        }
        case CommandLine::Start:
            break;
    }

    qInstallMessageHandler(stopWithoutDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    for (const QString& message : std::as_const(heldMessages)) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }

    morvane::EditorWindow window;
    window.show();
    // The arguments as the bytes the system gave, Qt's own options already taken out of argv: a
    // file name that is not UTF-8 would not survive the way through QString.
    window.loadStartupFont(std::vector<std::string>(argv, argv + argc));
    QApplication::exec();
    return 0;  // every way out (Escape, Quit, the close box) ends the program normally
}

// Starts the decoder: reads the command line, then opens the window or decodes in batch mode.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include "batch.h"
#include "code_page.h"
#include "decoder_window.h"
#include "messages.h"
#include "text_transforms.h"

namespace {

constexpr char kProgramName[] = "vintrel";
constexpr char kSummary[] =
    "Decodes a text through a table of 256 substitution strings, one per byte value, and shows the "
    "result live.";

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

// The batch options that change the table, one per menu preset or table file, applied in the order given.
struct TableOption {
    const char* name;
    const char* valueName;  // empty: takes no value
    const char* description;
    vintrel::TableStepKind kind;
    vintrel::PresetKind preset;
};
constexpr TableOption kTableOptions[] = {
    {"table", "FILE", "load a .charset table file, as \"Открыть набор...\" does.",
     vintrel::TableStepKind::TableFile, vintrel::PresetKind::SimpleSet},
    {"simple-set", "", "every byte stands for itself (\"Простой набор\").", vintrel::TableStepKind::Preset,
     vintrel::PresetKind::SimpleSet},
    {"substitute", "STRING",
     "entries 0 and 1 take the first character of STRING, entry k its k-th (\"Подстановка\").",
     vintrel::TableStepKind::SubstitutionString, vintrel::PresetKind::SimpleSet},
    {"blank-controls", "", "codes 0-31 become spaces (\"Убрать коды 0-31\").", vintrel::TableStepKind::Preset,
     vintrel::PresetKind::BlankControls},
    {"blank-controls-keep-breaks", "",
     "codes 0-31 become spaces, except 9, 10 and 13 (\"Заменить коды 0-31 кроме 09/10/13 пробелами\").",
     vintrel::TableStepKind::Preset, vintrel::PresetKind::BlankControlsKeepBreaks},
    {"drop-controls-keep-breaks", "",
     "codes 0-31 vanish, except 9, 10 and 13 (\"Убрать коды 0-31 кроме 09/10/13\").",
     vintrel::TableStepKind::Preset, vintrel::PresetKind::DropControlsKeepBreaks},
    {"keyboard-lower", "", "Latin keys read as Cyrillic lower case (\"qwerty/яверты\").",
     vintrel::TableStepKind::KeyboardLowerCase, vintrel::PresetKind::SimpleSet},
    {"keyboard-capitals", "", "Latin keys read as Cyrillic capitals (\"QWERTY/ЯВЕРТЫ\").",
     vintrel::TableStepKind::KeyboardCapitals, vintrel::PresetKind::SimpleSet},
};

enum class CommandLine { Start, Batch, Answered, Wrong };

CommandLine wrongCommandLine(const QString& error) {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", kProgramName, qPrintable(error), kProgramName);
    return CommandLine::Wrong;
}

// The bytes of argv that Qt read as `value`, alone or after "=": a name that is not UTF-8 does
// not survive the way through QString.
std::string argumentBytes(const QString& value, int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::size_t equals = argument.find('=');
        if (QString::fromLocal8Bit(argument) == value) {
            return argument;
        }
        if (argument.starts_with('-') && equals != std::string::npos &&
            QString::fromLocal8Bit(argument.substr(equals + 1)) == value) {
            return argument.substr(equals + 1);
        }
    }
    return QFile::encodeName(value).toStdString();
}

// Reads the command line with no window and no display, so that --help and --version work
// from a shell or a build script: they print on standard output; a wrong command line gets
// one line on standard error.
CommandLine readCommandLine(int& argc, char* argv[], vintrel::BatchJob& job) {
    const QCoreApplication probe(argc, argv);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);  // Qt's "-style fusion"
    parser.setApplicationDescription(QString::fromUtf8(kSummary));
    const QCommandLineOption help({"h", "help"}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({"v", "version"}, QStringLiteral("Show the version and exit."));
    const QCommandLineOption batch({"b", "batch"},
                                   QStringLiteral("Decode FILE (or standard input) with no window and write "
                                                  "the decoded bytes to standard output or --output."));
    const QCommandLineOption output({"o", "output"},
                                    QStringLiteral("Batch: write to FILE instead of standard output."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption width(QStringLiteral("width"),
                                   QStringLiteral("Batch: cut the text into lines of N characters, as "
                                                  "\"Разбить длиной N...\" does, before decoding."),
                                   QStringLiteral("N"));
    const QCommandLineOption sentences(
        QStringLiteral("capitalise-sentences"),
        QStringLiteral("Batch: write the text in lower case with capitals "
                       "after . and ! instead of decoding (\"После точки(.)\")."));
    const QCommandLineOption words(
        QStringLiteral("capitalise-words"),
        QStringLiteral("Batch: write the text without spaces, a capital where each "
                       "was, instead of decoding (\"после пробела\")."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(batch);
    parser.addOption(output);
    for (const TableOption& table : kTableOptions) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(table.name),
                                            QStringLiteral("Batch: ") + QString::fromUtf8(table.description),
                                            QString::fromLatin1(table.valueName)));
    }
    parser.addOption(width);
    parser.addOption(sentences);
    parser.addOption(words);
    for (const QtOption& qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name), QString(),
                                  qt.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // The file itself is read from argv by the window, as bytes; here it is only named for --help.
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A text file to load into the input editor at start-up, "
                                                "as if it had been dropped on the window. Put -- before "
                                                "a name that begins with -. With --batch: the text to "
                                                "decode; none or - reads standard input."),
                                 QStringLiteral("[FILE]"));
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
    if (!parser.isSet(batch)) {
        // Without --batch the window starts, and it would leave these unanswered.
        QStringList batchOnly = output.names() + width.names() + sentences.names() + words.names();
        for (const TableOption& table : kTableOptions) {
            batchOnly << QString::fromLatin1(table.name);
        }
        for (const QString& name : parser.optionNames()) {
            if (batchOnly.contains(name)) {
                return wrongCommandLine(
                    QStringLiteral("%1%2 needs --batch")
                        .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
            }
        }
        return CommandLine::Start;
    }
    if (parser.isSet(sentences) && parser.isSet(words)) {
        return wrongCommandLine(
            QStringLiteral("--capitalise-sentences and --capitalise-words exclude each other"));
    }
    if (parser.positionalArguments().size() > 1) {
        return wrongCommandLine(QStringLiteral("one input file at most in batch mode"));
    }
    if (parser.isSet(width)) {
        const std::string answer = vintrel::cp1251FromUtf16(parser.value(width).toStdU16String());
        job.width = vintrel::lineLengthFromAnswer(answer);
        if (!job.width) {
            const vintrel::Message refused =
                vintrel::messageFor(vintrel::Outcome::LineLengthRefused, QString());
            return wrongCommandLine(QStringLiteral("--width %1: %2").arg(parser.value(width), refused.title));
        }
    }
    job.capitalisation = parser.isSet(sentences) ? vintrel::Capitalisation::AfterDot
                         : parser.isSet(words)   ? vintrel::Capitalisation::AfterSpace
                                                 : vintrel::Capitalisation::None;
    if (parser.isSet(output)) {
        job.output = argumentBytes(parser.value(output), argc, argv);
    }
    if (!parser.positionalArguments().isEmpty()) {
        job.input = argumentBytes(parser.positionalArguments().front(), argc, argv);
    }
    // The table steps in the order given: the names come in command-line order, each value in turn.
    std::map<QString, qsizetype> used;
    for (const QString& name : parser.optionNames()) {
        const auto* table =
            std::ranges::find_if(kTableOptions, [&](const TableOption& t) { return name == t.name; });
        if (table == std::end(kTableOptions)) {
            continue;
        }
        vintrel::TableStep step{table->kind, std::string(), table->preset};
        if (*table->valueName != '\0') {
            const QString value = parser.values(name).value(used[name]++);
            // A table's name is bytes; a substitution string is text, stored as the field stores it.
            step.value = table->kind == vintrel::TableStepKind::TableFile
                             ? argumentBytes(value, argc, argv)
                             : vintrel::cp1251FromUtf16(value.toStdU16String());
        }
        job.steps.push_back(std::move(step));
    }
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
    std::fprintf(stderr, "vintrel: no display: %s\n", reason.constData());
    std::_Exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));
    QCoreApplication::setApplicationVersion(QStringLiteral(KIT_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(KIT_APP_ID));
    vintrel::BatchJob job;
    switch (readCommandLine(argc, argv, job)) {
        case CommandLine::Answered:
            return 0;
        case CommandLine::Wrong:
            return 2;
        case CommandLine::Batch: {
            const QCoreApplication app(argc, argv);  // no window and no display
            return vintrel::runBatch(job);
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

    vintrel::DecoderWindow window;
    QObject::connect(
        &window, &vintrel::DecoderWindow::quitRequested, &app, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    window.show();
    // The arguments as the bytes the system gave, Qt's own options already taken out of argv: a
    // file name that is not UTF-8 would not survive the way through QString.
    window.loadStartupFiles(std::vector<std::string>(argv, argv + argc));
    return app.exec();
}

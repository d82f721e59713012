// The batch mode: its options, and the same run as the window's "go!" with its estimate lines on an
// output and its failures on standard error.
#include "batch.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QCommandLineOption>
#include <QCommandLineParser>

#include "code_emitters.h"
#include "messages.h"
#include "picture_files.h"
#include "platform/error_line.h"
#include "platform/file_access.h"
#include "snapshot.h"

#include <sys/stat.h>

namespace palomir {

namespace {

// What a batch command line asks for.
struct BatchRequest {
    std::vector<std::string> screenPaths;  // bytes, in the order given; never empty
    RunSettings settings;                  // codeFolder set means the folder must exist
    std::string outputFile;                // the estimate lines or the report; empty: standard output
    std::string snapshotFile;              // set: write only this snapshot (and the tape), no code file
    std::string tapeFile;                  // set: write only this tape (and the snapshot), no code file
    std::string screensFolder;             // set: write only the screens of the pictures' frames here
    int framesPerStep = 1;                 // the snapshot's speed, kMinFramesPerStep..kMaxFramesPerStep
    std::optional<Machine> machine;        // the snapshot's machine; none: 48K when it fits, else 128K
};

// The names of the batch options, as the parser and the argument bytes know them.
constexpr char kFormat[] = "format";
constexpr char kCode[] = "code";
constexpr char kWay[] = "way";
constexpr char kAttributes[] = "attributes";
constexpr char kEstimate[] = "estimate";
constexpr char kOutputDir[] = "output-dir";
constexpr char kOutputShort[] = "o";
constexpr char kOutput[] = "output";
constexpr char kSnapshot[] = "snapshot";
constexpr char kSpeed[] = "speed";
constexpr char kMachine[] = "machine";
constexpr char kTap[] = "tap";
constexpr char kWriteScreens[] = "write-screens";

constexpr std::pair<const char*, OutputFormat> kFormats[] = {
    {"bin", OutputFormat::Bin},
    {"inc", OutputFormat::Inc},
};
constexpr std::pair<const char*, CodeForm> kCodeForms[] = {
    {"default", CodeForm::Default},
    {"fast", CodeForm::Fast},
};
constexpr std::pair<const char*, Machine> kMachines[] = {
    {"48", Machine::K48},
    {"128", Machine::K128},
};
constexpr std::pair<const char*, ScanOrder> kWays[] = {
    {"1", ScanOrder::Linear},
    {"2", ScanOrder::DisplayLines},
};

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

// --format, --code and --way; why not when one is none of its words.
std::string readWords(const QCommandLineParser& parser, RunSettings& settings) {
    const QString format = parser.value(QLatin1String(kFormat));
    if (parser.isSet(QLatin1String(kFormat)) && !pickValue(format, kFormats, settings.format)) {
        return "--format takes bin or inc, not '" + format.toStdString() + "'";
    }
    const QString code = parser.value(QLatin1String(kCode));
    if (parser.isSet(QLatin1String(kCode)) && !pickValue(code, kCodeForms, settings.form)) {
        return "--code takes default or fast, not '" + code.toStdString() + "'";
    }
    const QString way = parser.value(QLatin1String(kWay));
    if (parser.isSet(QLatin1String(kWay)) && !pickValue(way, kWays, settings.order)) {
        return "--way takes 1 or 2, not '" + way.toStdString() + "'";
    }
    return {};
}

// --machine, which only a snapshot has; why not when it cannot be taken.
std::string readMachine(const QCommandLineParser& parser, std::optional<Machine>& machine) {
    if (!parser.isSet(QLatin1String(kMachine))) {
        return {};
    }
    if (!parser.isSet(QLatin1String(kSnapshot)) && !parser.isSet(QLatin1String(kTap))) {
        return "--machine needs --snapshot or --tap";
    }
    Machine chosen = Machine::K48;
    const QString given = parser.value(QLatin1String(kMachine));
    if (!pickValue(given, kMachines, chosen)) {
        return "--machine takes 48 or 128, not '" + given.toStdString() + "'";
    }
    machine = chosen;
    return {};
}

// --speed, which only a snapshot has; why not when it cannot be taken.
std::string readSpeed(const QCommandLineParser& parser, int& framesPerStep) {
    if (!parser.isSet(QLatin1String(kSpeed))) {
        return {};
    }
    if (!parser.isSet(QLatin1String(kSnapshot)) && !parser.isSet(QLatin1String(kTap))) {
        return "--speed needs --snapshot or --tap";
    }
    const QString speed = parser.value(QLatin1String(kSpeed));
    bool isNumber = false;
    const int frames = speed.toInt(&isNumber);
    if (!isNumber || frames < kMinFramesPerStep || frames > kMaxFramesPerStep) {
        return "--speed takes a number from " + std::to_string(kMinFramesPerStep) + " to " +
               std::to_string(kMaxFramesPerStep) + ", not '" + speed.toStdString() + "'";
    }
    framesPerStep = frames;
    return {};
}

// The folder, the output, the snapshot and the screens, as the bytes of argv; why not when a name
// is missing or empty. An empty name reaches no file: taken as given, an empty folder would mean the
// screens' folders and an empty screen would be run as an unreadable one.
std::string readNames(const QCommandLineParser& parser, const kit::ArgumentBytes& arguments,
                      BatchRequest& request) {
    request.settings.codeFolder = arguments.lastValue({kOutputDir}).value_or(std::string());
    if (parser.isSet(QLatin1String(kOutputDir)) && request.settings.codeFolder.empty()) {
        return "--output-dir needs a folder name";
    }
    const std::optional<std::string> output = arguments.lastValue({kOutputShort, kOutput});
    if (output && output->empty()) {
        return "the output file name is empty";
    }
    request.outputFile =
        output == "-" ? std::string() : output.value_or(std::string());  // "-": standard output
    request.snapshotFile = arguments.lastValue({kSnapshot}).value_or(std::string());
    if (parser.isSet(QLatin1String(kSnapshot)) && request.snapshotFile.empty()) {
        return "--snapshot needs a file name";
    }
    request.tapeFile = arguments.lastValue({kTap}).value_or(std::string());
    if (parser.isSet(QLatin1String(kTap)) &&
        (request.tapeFile.empty() || snapshotFormatOf(request.tapeFile) != SnapshotFormat::Tap)) {
        return "--tap needs a file name ending in .tap";
    }
    if (!request.snapshotFile.empty() && !request.tapeFile.empty() &&
        namesSameFile(request.snapshotFile, request.tapeFile)) {
        return "--snapshot and --tap name the same file";
    }
    request.screensFolder = arguments.lastValue({kWriteScreens}).value_or(std::string());
    if (parser.isSet(QLatin1String(kWriteScreens)) && request.screensFolder.empty()) {
        return "--write-screens needs a folder name";
    }
    if (!request.screensFolder.empty() && (!request.snapshotFile.empty() || !request.tapeFile.empty())) {
        return "--write-screens cannot go with --snapshot or --tap";
    }
    request.screenPaths = arguments.positional();
    if (request.screenPaths.empty()) {
        return messageFor(MessageId::NoItems).text.toStdString();
    }
    if (std::find(request.screenPaths.begin(), request.screenPaths.end(), std::string()) !=
        request.screenPaths.end()) {
        return "a screen file name is empty";
    }
    return {};
}

// One line "palomir: <file>: <reason>"; the file's bytes go out as they are.
void report(const std::string& path, FileProblem problem, const SnapshotResult& snapshot = {}) {
    kit::printError(kit::errorLine(kProgramName, path, reasonFor(problem, snapshot).toStdString()));
}

void report(const PictureRefusal& refusal) {
    kit::printError(kit::errorLine(kProgramName, refusal.path, reasonFor(refusal).toStdString()));
}

// The screens of the list, pictures decoded; false, with one line for each picture that does not
// convert, when the run must not start.
bool readList(const BatchRequest& request, ScreenList& screens) {
    ListRead list = readScreenList(request.screenPaths);
    for (const PictureRefusal& refusal : list.refusals) {
        report(refusal);
    }
    screens = std::move(list.screens);
    return list.refusals.empty();
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The lines, each ended by a line feed, to the output file or standard output; false, with the
// line that says so, when they could not be written.
bool writeLines(const std::vector<std::string>& lines, const std::string& outputFile) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    if (kit::replaceFile(outputFile.empty() ? "-" : outputFile, text, kit::WriteTo::AnyOutput) !=
        kit::ReplaceOutcome::Replaced) {
        report(outputFile.empty() ? "standard output" : outputFile, FileProblem::UnwritableOutput);
        return false;
    }
    return true;
}

// Through links: a link to a screen file, or a second name of it, is that screen file.
bool outputIsAScreen(const BatchRequest& request) {
    if (!request.outputFile.empty() && kit::namesOneOf(request.outputFile, request.screenPaths)) {
        report(request.outputFile, FileProblem::OutputIsScreen);
        return true;
    }
    return false;
}

// The output is written last: were it the snapshot or a code file of the run, under any name or
// through a link, it would replace what the run has just written. Checked before anything is
// written, when the files may not exist yet.
bool outputIsWrittenByTheRun(const BatchRequest& request, const ScreenList& screens) {
    const std::string& output = request.outputFile;
    if (output.empty()) {
        return false;
    }
    if (!request.snapshotFile.empty() || !request.tapeFile.empty()) {
        for (const std::string* file : {&request.snapshotFile, &request.tapeFile}) {
            if (!file->empty() && namesSameFile(output, *file)) {
                report(output, FileProblem::OutputIsSnapshot);
                return true;
            }
        }
        return false;
    }
    if (request.settings.estimateOnly) {
        return false;  // no code file is written
    }
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (namesSameFile(output, codeFilePath(screens.paths(), i, request.settings))) {
            report(output, FileProblem::OutputIsCodeFile);
            return true;
        }
    }
    return false;
}

// Writes one snapshot or tape; its report lines are added to `lines`. False, with the lines that say
// why on standard error, when it is not written.
bool writeOne(const BatchRequest& request, const ScreenList& screens, const std::string& file,
              std::vector<std::string>& lines) {
    const SnapshotResult result =
        writeSnapshot(screens, request.settings, request.framesPerStep, file, request.machine);
    switch (result.outcome) {
        case SnapshotOutcome::Written: {
            const std::vector<std::string> written = reportLines(result.report);
            lines.insert(lines.end(), written.begin(), written.end());
            return true;
        }
        case SnapshotOutcome::UnreadableScreens:
            for (const std::string& path : result.unreadableScreens) {
                report(path, FileProblem::UnreadableScreen);
            }
            break;
        case SnapshotOutcome::TooLarge:
            report(file, FileProblem::SnapshotTooLarge, result);
            break;
        case SnapshotOutcome::UnknownFormat:
            report(file, FileProblem::UnknownSnapshotFormat);
            break;
        case SnapshotOutcome::NamesAScreen:
            report(file, FileProblem::SnapshotIsScreen);
            break;
        case SnapshotOutcome::UnwritableFile:
            report(file, FileProblem::UnwritableSnapshot);
            break;
    }
    return false;
}

// The snapshot, the tape or both, then the report lines of what was written (the snapshot's first).
int runSnapshot(const BatchRequest& request) {
    ScreenList screens;
    if (!readList(request, screens) || outputIsAScreen(request) ||
        outputIsWrittenByTheRun(request, screens)) {
        return 1;
    }
    std::vector<std::string> lines;
    for (const std::string* file : {&request.snapshotFile, &request.tapeFile}) {
        if (!file->empty() && !writeOne(request, screens, *file, lines)) {
            return 1;
        }
    }
    return writeLines(lines, request.outputFile) ? 0 : 1;
}

int runCodeFiles(const BatchRequest& request) {
    const std::string& codeFolder = request.settings.codeFolder;
    if (!codeFolder.empty() && !isFolder(codeFolder)) {
        report(codeFolder, FileProblem::NoSuchFolder);
        return 1;
    }
    ScreenList screens;
    if (!readList(request, screens) || outputIsAScreen(request) ||
        outputIsWrittenByTheRun(request, screens)) {
        return 1;
    }

    ScreenBuffers buffers;
    const RunResult result = runGeneration(screens, request.settings, buffers);
    for (const std::string& path : result.unreadableScreens) {
        report(path, FileProblem::UnreadableScreen);
    }
    for (const std::string& path : result.unwritableCodeFiles) {
        const bool namesScreen =
            std::find(result.codeFilesNamingScreens.begin(), result.codeFilesNamingScreens.end(), path) !=
            result.codeFilesNamingScreens.end();
        report(path, namesScreen ? FileProblem::CodeFileNamingScreen : FileProblem::UnwritableCodeFile);
    }

    const bool written = writeLines(result.estimateLines, request.outputFile);
    return written && !result.hasFailures() ? 0 : 1;
}

// The name of frame `frame` of a picture in the folder: the picture's file name without its
// extension, "-" and the frame's number when it has several frames, and ".scr".
std::string screenFileName(const std::string& folder, const std::string& picture, std::size_t frame,
                           bool severalFrames) {
    const std::size_t slash = picture.find_last_of('/');
    std::string name = picture.substr(slash == std::string::npos ? 0 : slash + 1);
    name.erase(name.find_last_of('.'));  // a picture's name ends in its extension
    if (severalFrames) {
        name += '-' + std::to_string(frame);
    }
    return folder + (folder.back() == '/' ? "" : "/") + name + ".scr";
}

// --write-screens: the screen of every frame of the list's pictures into the folder, and nothing
// else. Nothing is written when a picture does not convert, or when a screen file would be a file
// of the list or have the name of another; a picture that cannot be decoded is named, and the
// others are written.
int runWriteScreens(const BatchRequest& request) {
    const std::string& folder = request.screensFolder;
    if (!isFolder(folder)) {
        report(folder, FileProblem::NoSuchFolder);
        return 1;
    }
    std::vector<std::pair<std::string, PictureRead>> pictures;
    bool refused = false;
    for (const std::string& path : request.screenPaths) {
        if (isPictureName(path)) {
            const PictureRead& picture = pictures.emplace_back(path, readPicture(path)).second;
            if (picture.outcome == PictureOutcome::Refused) {
                report(picture.refusal);
                refused = true;
            }
        }
    }
    if (refused) {
        return 1;
    }

    // Every name is checked before the first file is written.
    std::vector<std::pair<std::string, const ScreenDump*>> outputs;
    std::set<std::string> names;
    bool clash = false;
    for (const auto& [path, picture] : pictures) {
        for (std::size_t frame = 0; frame < picture.screens.size(); ++frame) {
            std::string name = screenFileName(folder, path, frame, picture.screens.size() > 1);
            if (kit::namesOneOf(name, request.screenPaths)) {
                report(name, FileProblem::ScreenNamesListedFile);
                clash = true;
            } else if (!names.insert(name).second) {
                report(name, FileProblem::ScreenNamedTwice);
                clash = true;
            }
            outputs.emplace_back(std::move(name), &picture.screens[frame]);
        }
    }
    if (clash) {
        return 1;
    }

    bool failed = false;
    for (const auto& [path, picture] : pictures) {
        if (picture.outcome == PictureOutcome::Undecodable) {
            report(path, FileProblem::UnreadableScreen);
            failed = true;
        }
    }
    for (const auto& [name, screen] : outputs) {
        const std::string_view bytes(reinterpret_cast<const char*>(screen->data()), screen->size());
        if (kit::replaceFile(name, bytes) != kit::ReplaceOutcome::Replaced) {
            report(name, FileProblem::UnwritableScreen);
            failed = true;
        }
    }
    return failed ? 1 : 0;
}

// The options of -b, each read again from the parser or the argument bytes by its name above.
void addOptions(kit::CommandLine& commandLine) {
    commandLine.addBatchOption(
        {kFormat, QStringLiteral("Batch mode: the form of the code files, bin (the default) or inc."),
         QStringLiteral("bin|inc")});
    commandLine.addBatchOption(
        {kCode,
         QStringLiteral("Batch mode: the routines, default (the default) or fast (fewer T-states and bytes, "
                        "changes AF, BC, DE, HL and IX)."),
         QStringLiteral("default|fast")});
    commandLine.addBatchOption({kWay,
                                QStringLiteral("Batch mode: the order of the stores, 1 (the default) or 2."),
                                QStringLiteral("1|2")});
    commandLine.addBatchOption({kAttributes, QStringLiteral("Batch mode: compare the attributes too.")});
    commandLine.addBatchOption(
        {kEstimate, QStringLiteral("Batch mode: only count the sizes, write no code file.")});
    commandLine.addBatchOption(
        {kOutputDir,
         QStringLiteral("Batch mode: write the code files into this folder, not next to the screens."),
         QStringLiteral("folder")});
    commandLine.addBatchOption(
        {{kOutputShort, kOutput},
         QStringLiteral("Batch mode: write the estimate lines to this file, not to standard output."),
         QStringLiteral("file")});
    commandLine.addBatchOption(
        {kSnapshot,
         QStringLiteral("Batch mode: write only this snapshot (.z80 or .sna) that plays the screens, and "
                        "its report in place of the estimate lines; no code file."),
         QStringLiteral("file")});
    commandLine.addBatchOption(
        {kTap,
         QStringLiteral(
             "Batch mode: write a tape (.tap) with a BASIC loader that loads with LOAD \"\" and plays "
             "the screens, and its report; with --snapshot, both; no code file."),
         QStringLiteral("file")});
    commandLine.addBatchOption(
        {kMachine,
         QStringLiteral("Batch mode: the machine of the snapshot and the tape, 48 or 128; when not given, 48 "
                        "if the routines fit there, else 128."),
         QStringLiteral("48|128")});
    commandLine.addBatchOption(
        {kWriteScreens,
         QStringLiteral("Batch mode: write the screen (.scr) of every frame of the pictures given into this "
                        "folder, and nothing else."),
         QStringLiteral("folder")});
    commandLine.addBatchOption(
        {kSpeed,
         QStringLiteral(
             "Batch mode: the snapshot's frames per step, 1 (the default, 50 steps per second) to 255."),
         QStringLiteral("frames")});
    commandLine.parser().addPositionalArgument(
        QStringLiteral("screens"),
        QStringLiteral("Batch mode: the screen files and pictures (.png, .gif), in the order of the run."),
        QStringLiteral("[screens...]"));
}

// The whole command line given with -b: a run of what it asks for, or why it cannot run.
kit::BatchRun readCommandLine(const QCommandLineParser& parser, const kit::ArgumentBytes& arguments) {
    BatchRequest request;
    std::string wrong = readWords(parser, request.settings);
    if (wrong.empty()) {
        wrong = readSpeed(parser, request.framesPerStep);
    }
    if (wrong.empty()) {
        wrong = readMachine(parser, request.machine);
    }
    if (wrong.empty()) {
        wrong = readNames(parser, arguments, request);
    }
    if (!wrong.empty()) {
        return {{}, std::move(wrong)};
    }
    request.settings.includeAttributes = parser.isSet(QLatin1String(kAttributes));
    request.settings.estimateOnly = parser.isSet(QLatin1String(kEstimate));
    return {[request] {
                if (!request.screensFolder.empty()) {
                    return runWriteScreens(request);
                }
                return request.snapshotFile.empty() && request.tapeFile.empty() ? runCodeFiles(request)
                                                                                : runSnapshot(request);
            },
            {}};
}

}  // namespace

const kit::BatchMode kBatchMode = {
    "Batch mode: run over the screen files given, in order, with no window.",
    addOptions,
    readCommandLine,
};

}  // namespace palomir

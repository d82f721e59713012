// The batch run: the same run as the window's "go!", its estimate lines on an output and its
// failures on standard error.
#include "batch.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include <QByteArray>

#include "file_access.h"
#include "messages.h"
#include "snapshot.h"

#include <sys/stat.h>

namespace palomir {

namespace {

constexpr char kProgramName[] = "palomir";

// One line "palomir: <file>: <reason>"; the file's bytes go out as they are.
void report(const std::string& path, FileProblem problem, const SnapshotResult& snapshot = {}) {
    const QByteArray reason = reasonFor(problem, snapshot).toUtf8();
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, path.c_str(), reason.constData());
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Through links: a link to a screen file, or a second name of it, is that screen file.
bool writeStandardOutput(std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

// The lines, each ended by a line feed, to the output file or standard output; false, with the
// line that says so, when they could not be written.
bool writeLines(const std::vector<std::string>& lines, const std::string& outputFile) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    if (outputFile.empty()) {
        if (!writeStandardOutput(text)) {
            report("standard output", FileProblem::UnwritableOutput);
            return false;
        }
    } else if (replaceFile(outputFile, text) != ReplaceOutcome::Replaced) {
        report(outputFile, FileProblem::UnwritableOutput);
        return false;
    }
    return true;
}

int runSnapshot(const BatchRequest& request) {
    if (!request.outputFile.empty() && namesOneOf(request.outputFile, request.screenPaths)) {
        report(request.outputFile, FileProblem::OutputIsScreen);
        return 1;
    }
    const SnapshotResult result =
        writeSnapshot(request.screenPaths, request.settings, request.framesPerStep, request.snapshotFile);
    switch (result.outcome) {
        case SnapshotOutcome::Written:
            return writeLines(reportLines(result.report), request.outputFile) ? 0 : 1;
        case SnapshotOutcome::UnreadableScreens:
            for (const std::string& path : result.unreadableScreens) {
                report(path, FileProblem::UnreadableScreen);
            }
            break;
        case SnapshotOutcome::TooLarge:
            report(request.snapshotFile, FileProblem::SnapshotTooLarge, result);
            break;
        case SnapshotOutcome::UnknownFormat:
            report(request.snapshotFile, FileProblem::UnknownSnapshotFormat);
            break;
        case SnapshotOutcome::NamesAScreen:
            report(request.snapshotFile, FileProblem::SnapshotIsScreen);
            break;
        case SnapshotOutcome::UnwritableFile:
            report(request.snapshotFile, FileProblem::UnwritableSnapshot);
            break;
    }
    return 1;
}

}  // namespace

int runBatch(const BatchRequest& request) {
    if (request.screenPaths.empty()) {
        const QByteArray text = messageFor(MessageId::NoItems).text.toUtf8();
        std::fprintf(stderr, "%s: %s (see %s --help)\n", kProgramName, text.constData(), kProgramName);
        return 2;
    }
    if (!request.snapshotFile.empty()) {
        return runSnapshot(request);
    }
    const std::string& codeFolder = request.settings.codeFolder;
    if (!codeFolder.empty() && !isFolder(codeFolder)) {
        report(codeFolder, FileProblem::NoSuchFolder);
        return 1;
    }
    if (!request.outputFile.empty() && namesOneOf(request.outputFile, request.screenPaths)) {
        report(request.outputFile, FileProblem::OutputIsScreen);
        return 1;
    }

    ScreenBuffers screens;
    const RunResult result = runGeneration(request.screenPaths, request.settings, screens);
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

}  // namespace palomir

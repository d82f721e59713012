// The batch run: the same run as the window's "go!", its estimate lines on an output and its
// failures on standard error.
#include "batch.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include <QByteArray>

#include "file_access.h"
#include "messages.h"

#include <sys/stat.h>

namespace palomir {

namespace {

constexpr char kProgramName[] = "palomir";

// One line "palomir: <file>: <reason>"; the file's bytes go out as they are.
void report(const std::string& path, FileProblem problem) {
    const QByteArray reason = reasonFor(problem).toUtf8();
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, path.c_str(), reason.constData());
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Through links: a link to a screen file, or a second name of it, is that screen file.
bool isOneOf(const std::string& path, const std::vector<std::string>& others) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    for (const std::string& other : others) {
        struct stat otherInfo {};
        if (::stat(other.c_str(), &otherInfo) == 0 && otherInfo.st_dev == info.st_dev &&
            otherInfo.st_ino == info.st_ino) {
            return true;
        }
    }
    return false;
}

bool writeStandardOutput(std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

}  // namespace

int runBatch(const BatchRequest& request) {
    if (request.screenPaths.empty()) {
        const QByteArray text = messageFor(MessageId::NoItems).text.toUtf8();
        std::fprintf(stderr, "%s: %s (see %s --help)\n", kProgramName, text.constData(), kProgramName);
        return 2;
    }
    const std::string& codeFolder = request.settings.codeFolder;
    if (!codeFolder.empty() && !isFolder(codeFolder)) {
        report(codeFolder, FileProblem::NoSuchFolder);
        return 1;
    }
    if (!request.outputFile.empty() && isOneOf(request.outputFile, request.screenPaths)) {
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

    std::string lines;
    for (const std::string& line : result.estimateLines) {
        lines += line;
        lines += '\n';
    }
    bool written = true;
    if (request.outputFile.empty()) {
        written = writeStandardOutput(lines);
        if (!written) {
            report("standard output", FileProblem::UnwritableOutput);
        }
    } else {
        written = replaceFile(request.outputFile, lines) == ReplaceOutcome::Replaced;
        if (!written) {
            report(request.outputFile, FileProblem::UnwritableOutput);
        }
    }
    return written && !result.hasFailures() ? 0 : 1;
}

}  // namespace palomir

// The batch mode: a text decoded through a table built from command-line steps, with no window.
#include "batch.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include <QString>

#include "file_access.h"
#include "messages.h"
#include "table_files.h"
#include "text_transforms.h"

#include <sys/stat.h>

namespace vintrel {

namespace {

constexpr char kStandardStream[] = "-";

// Read, decoded and written a piece at a time when no step needs the whole text.
constexpr std::size_t kChunkBytes = std::size_t{1} << 18;

// The one-line reason of a failure: the first line of the window's message for it.
void report(const std::string& file, Outcome outcome) {
    const QString reason = messageFor(outcome, QString()).text.section(QLatin1Char('\n'), 0, 0);
    std::fprintf(stderr, "vintrel: %s: %s\n", file.c_str(), qPrintable(reason));
}

std::optional<std::string> readStandardInput() {
    std::string bytes;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        bytes.append(buffer, got);
    }
    if (std::ferror(stdin)) {
        return std::nullopt;
    }
    return bytes;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool fromStandardInput(const BatchJob& job) {
    return job.input.empty() || job.input == kStandardStream;
}

// The output names one of the files read: writing it would replace an input.
bool outputIsAnInput(const BatchJob& job) {
    if (job.output.empty() || job.output == kStandardStream) {
        return false;
    }
    if (!fromStandardInput(job) && sameFile(job.output, job.input)) {
        return true;
    }
    for (const TableStep& step : job.steps) {
        if (step.kind == TableStepKind::TableFile && sameFile(job.output, step.value)) {
            return true;
        }
    }
    return false;
}

// Builds the table as the window's commands would, from the table the window starts with.
bool buildTable(const std::vector<TableStep>& steps, SubstitutionTable& table) {
    bool allRead = true;
    (void)applyPreset(table, PresetKind::SimpleSet);
    for (const TableStep& step : steps) {
        switch (step.kind) {
            case TableStepKind::TableFile:
                if (const std::optional<std::string> bytes =
                        readWholeFile(std::filesystem::path(step.value))) {
                    (void)applyTableFile(table, *bytes);
                } else {
                    report(step.value, Outcome::CannotReadTable);
                    allRead = false;
                }
                break;
            case TableStepKind::Preset:
                (void)applyPreset(table, step.preset);
                break;
            case TableStepKind::KeyboardCapitals:
                (void)applyKeyboardPairs(table, false);
                break;
            case TableStepKind::KeyboardLowerCase:
                (void)applyKeyboardPairs(table, true);
                break;
            case TableStepKind::SubstitutionString:
                (void)applySubstitutionString(table, step.value);
                break;
        }
    }
    return allRead;
}

// What the window's output editor holds after the same commands.
std::string outputFor(const BatchJob& job, const SubstitutionTable& table, std::string text) {
    if (job.width) {
        text = cutIntoLines(text, static_cast<std::size_t>(*job.width));
    }
    // The window leaves the decoded text in place when there is nothing to capitalise.
    if (text.empty()) {
        return decodeText(table, text, 0);
    }
    switch (job.capitalisation) {
        case Capitalisation::None:
            break;
        case Capitalisation::AfterDot:
            return capitalizeAfterDot(text);
        case Capitalisation::AfterSpace:
            return capitalizeAfterSpace(text);
    }
    return decodeText(table, text, 0);
}

bool writeOutput(const std::string& output, const std::string& bytes) {
    if (output.empty() || output == kStandardStream) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
            report(kStandardStream, Outcome::CannotCreateOutput);
            return false;
        }
        return true;
    }
    if (replaceFile(output, bytes) != ReplaceOutcome::Replaced) {
        report(output, Outcome::CannotCreateOutput);
        return false;
    }
    return true;
}

// The input opened for reading in pieces: only an ordinary file, as a whole-file read takes it.
int openInput(const BatchJob& job) {
    if (fromStandardInput(job)) {
        return STDIN_FILENO;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(job.input), error)) {
        return -1;
    }
    return ::open(job.input.c_str(), O_RDONLY | O_CLOEXEC);
}

// Every piece of the input, decoded through the table, to sink in order. False when a read failed
// (readFailed set) or the sink refused a piece.
bool decodeInPieces(int fd, const SubstitutionTable& table, const ContentSink& sink, bool& readFailed) {
    // Not cleared first: read() fills what is decoded.
    const std::unique_ptr<char[]> chunk = std::make_unique_for_overwrite<char[]>(kChunkBytes);
    std::string decoded;
    for (;;) {
        const ssize_t got = ::read(fd, chunk.get(), kChunkBytes);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            readFailed = true;
            return false;
        }
        if (got == 0) {
            return true;
        }
        decodeTextInto(table, std::string_view(chunk.get(), static_cast<std::size_t>(got)), 0, decoded);
        if (!sink(decoded)) {
            return false;
        }
    }
}

// The plain decode, streamed: the same bytes as outputFor, never the whole text in memory.
int runStreamed(const BatchJob& job, const SubstitutionTable& table, bool tablesRead) {
    const std::string inputName = fromStandardInput(job) ? std::string(kStandardStream) : job.input;
    const int fd = openInput(job);
    if (fd < 0) {
        report(inputName, Outcome::CannotReadText);
        return 1;
    }
    bool readFailed = false;
    bool written = true;
    if (job.output.empty() || job.output == kStandardStream) {
        const ContentSink toStandardOutput = [](std::string_view piece) {
            return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
        };
        written = decodeInPieces(fd, table, toStandardOutput, readFailed) && std::fflush(stdout) == 0;
    } else {
        written = replaceFileInPieces(job.output, [&](const ContentSink& sink) {
                      return decodeInPieces(fd, table, sink, readFailed);
                  }) == ReplaceOutcome::Replaced;
    }
    if (fd != STDIN_FILENO) {
        ::close(fd);
    }
    if (readFailed) {
        report(inputName, Outcome::CannotReadText);
        return 1;
    }
    if (!written) {
        report(job.output.empty() ? std::string(kStandardStream) : job.output, Outcome::CannotCreateOutput);
        return 1;
    }
    return tablesRead ? 0 : 1;
}

}  // namespace

int runBatch(const BatchJob& job) {
    if (outputIsAnInput(job)) {
        report(job.output, Outcome::OutputIsInput);
        return 1;
    }
    SubstitutionTable table;
    const bool tablesRead = buildTable(job.steps, table);
    if (!job.width && job.capitalisation == Capitalisation::None) {
        return runStreamed(job, table, tablesRead);
    }
    const std::optional<std::string> text =
        fromStandardInput(job) ? readStandardInput() : readWholeFile(std::filesystem::path(job.input));
    if (!text) {
        report(fromStandardInput(job) ? std::string(kStandardStream) : job.input, Outcome::CannotReadText);
        return 1;
    }
    const bool written = writeOutput(job.output, outputFor(job, table, *text));
    return tablesRead && written ? 0 : 1;
}

}  // namespace vintrel

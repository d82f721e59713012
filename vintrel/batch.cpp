// The batch mode: a text decoded through a table built from command-line steps, with no window.
#include "batch.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QCommandLineOption>
#include <QString>

#include "code_page.h"
#include "messages.h"
#include "platform/error_line.h"
#include "platform/file_access.h"
#include "substitution_table.h"
#include "table_files.h"
#include "text_transforms.h"

namespace vintrel {

namespace {

// One change of the table, as the menu command or table file of the same name makes it.
enum class TableStepKind {
    TableFile,           // value: the file's name, as bytes
    Preset,              // preset: which one
    KeyboardCapitals,    // as "QWERTY/ЯВЕРТЫ"
    KeyboardLowerCase,   // as "qwerty/яверты"
    SubstitutionString,  // value: the text of the substitution field, as 1251 bytes
};

struct TableStep {
    TableStepKind kind;
    std::string value;
    PresetKind preset = PresetKind::SimpleSet;
};

enum class Capitalisation { None, AfterDot, AfterSpace };

// What a batch command line asks for; its run keeps it.
struct BatchJob {
    std::vector<TableStep> steps;       // in command-line order, from the window's starting table
    std::optional<std::int32_t> width;  // the input cut into lines of this length first (>= 1)
    Capitalisation capitalisation = Capitalisation::None;  // replaces the decoded text, as the window's
    std::string input;                                     // empty or "-": standard input
    std::string output;                                    // empty: standard output
};

// The batch options that change the table, one per menu preset or table file, applied in the order given.
struct TableOption {
    const char* name;
    const char* valueName;  // empty: takes no value
    const char* description;
    TableStepKind kind;
    PresetKind preset;
};
constexpr TableOption kTableOptions[] = {
    {"table", "FILE", "load a .charset table file, as \"Открыть набор...\" does.", TableStepKind::TableFile,
     PresetKind::SimpleSet},
    {"simple-set", "", "every byte stands for itself (\"Простой набор\").", TableStepKind::Preset,
     PresetKind::SimpleSet},
    {"substitute", "STRING",
     "entries 0 and 1 take the first character of STRING, entry k its k-th (\"Подстановка\").",
     TableStepKind::SubstitutionString, PresetKind::SimpleSet},
    {"blank-controls", "", "codes 0-31 become spaces (\"Убрать коды 0-31\").", TableStepKind::Preset,
     PresetKind::BlankControls},
    {"blank-controls-keep-breaks", "",
     "codes 0-31 become spaces, except 9, 10 and 13 (\"Заменить коды 0-31 кроме 09/10/13 пробелами\").",
     TableStepKind::Preset, PresetKind::BlankControlsKeepBreaks},
    {"drop-controls-keep-breaks", "",
     "codes 0-31 vanish, except 9, 10 and 13 (\"Убрать коды 0-31 кроме 09/10/13\").", TableStepKind::Preset,
     PresetKind::DropControlsKeepBreaks},
    {"keyboard-lower", "", "Latin keys read as Cyrillic lower case (\"qwerty/яверты\").",
     TableStepKind::KeyboardLowerCase, PresetKind::SimpleSet},
    {"keyboard-capitals", "", "Latin keys read as Cyrillic capitals (\"QWERTY/ЯВЕРТЫ\").",
     TableStepKind::KeyboardCapitals, PresetKind::SimpleSet},
};

constexpr char kWidth[] = "width";
constexpr char kSentences[] = "capitalise-sentences";
constexpr char kWords[] = "capitalise-words";

// A text given on the command line, in code page 1251 as the field stores it: its bytes read as
// UTF-8, with "?" for a character 1251 has not and for every byte that is not part of a
// well-formed UTF-8 character, one each, so that the characters after such a byte keep their
// places (entry k of a substitution string takes its k-th character).
std::string textFromArgument(const std::string& bytes) {
    const QString text = QString::fromUtf8(bytes);  // U+FFFD for each such byte
    const QStringView units(text);
    return cp1251FromUtf16(std::u16string_view(units.utf16(), static_cast<std::size_t>(units.size())));
}

// The table steps of the command line, in the order given.
std::vector<TableStep> tableSteps(const kit::ArgumentBytes& arguments) {
    std::vector<TableStep> steps;
    for (const kit::ArgumentBytes::Option& option : arguments.options()) {
        const auto* table =
            std::ranges::find_if(kTableOptions, [&](const TableOption& t) { return option.name == t.name; });
        if (table == std::end(kTableOptions)) {
            continue;
        }
        TableStep step{table->kind, std::string(), table->preset};
        if (option.value) {
            // A table's name is the bytes given; a substitution string is text.
            step.value =
                table->kind == TableStepKind::TableFile ? *option.value : textFromArgument(*option.value);
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

constexpr char kStandardStream[] = "-";

// Read, decoded and written a piece at a time when no step needs the whole text.
constexpr std::size_t kChunkBytes = std::size_t{1} << 18;

// Writes the one line of a failure: "<program>: <file>: " and the first line of the window's
// message for it.
struct Reporter {
    const char* program;

    void operator()(const std::string& file, Outcome outcome) const {
        const QString reason = messageFor(outcome, QString()).text.section(QLatin1Char('\n'), 0, 0);
        kit::printError(kit::errorLine(program, file, reason.toStdString()));
    }
};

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

// A file's bytes, only an ordinary file's, as the window reads them.
std::optional<std::string> readFile(const std::string& path) {
    kit::FileRead read = kit::readWholeFile(path);
    if (read.outcome != kit::ReadOutcome::Read) {
        return std::nullopt;
    }
    return std::move(read.bytes);
}

bool fromStandardInput(const BatchJob& job) {
    return job.input.empty() || job.input == kStandardStream;
}

// The output names one of the files read: writing it would replace an input.
bool outputIsAnInput(const BatchJob& job) {
    if (job.output.empty() || job.output == kStandardStream) {
        return false;
    }
    std::vector<std::string> read;
    if (!fromStandardInput(job)) {
        read.push_back(job.input);
    }
    for (const TableStep& step : job.steps) {
        if (step.kind == TableStepKind::TableFile) {
            read.push_back(step.value);
        }
    }
    return kit::namesOneOf(job.output, read);
}

// Builds the table as the window's commands would, from the table the window starts with.
bool buildTable(const std::vector<TableStep>& steps, SubstitutionTable& table, const Reporter& report) {
    bool allRead = true;
    (void)applyPreset(table, PresetKind::SimpleSet);
    for (const TableStep& step : steps) {
        switch (step.kind) {
            case TableStepKind::TableFile:
                if (const std::optional<std::string> bytes = readFile(step.value)) {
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

bool writeOutput(const std::string& output, const std::string& bytes, const Reporter& report) {
    if (output.empty() || output == kStandardStream) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
            report(kStandardStream, Outcome::CannotCreateOutput);
            return false;
        }
        return true;
    }
    if (kit::replaceFile(output, bytes) != kit::ReplaceOutcome::Replaced) {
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
bool decodeInPieces(int fd, const SubstitutionTable& table, const kit::ContentSink& sink, bool& readFailed) {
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
int runStreamed(const BatchJob& job, const SubstitutionTable& table, bool tablesRead,
                const Reporter& report) {
    const std::string inputName = fromStandardInput(job) ? std::string(kStandardStream) : job.input;
    const int fd = openInput(job);
    if (fd < 0) {
        report(inputName, Outcome::CannotReadText);
        return 1;
    }
    bool readFailed = false;
    bool written = true;
    if (job.output.empty() || job.output == kStandardStream) {
        const kit::ContentSink toStandardOutput = [](std::string_view piece) {
            return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
        };
        written = decodeInPieces(fd, table, toStandardOutput, readFailed) && std::fflush(stdout) == 0;
    } else {
        written = kit::replaceFileInPieces(job.output, [&](const kit::ContentSink& sink) {
                      return decodeInPieces(fd, table, sink, readFailed);
                  }) == kit::ReplaceOutcome::Replaced;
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

// Runs what a command line asked for.
int runJob(const BatchJob& job) {
    const Reporter report{kProgramName};
    if (outputIsAnInput(job)) {
        report(job.output, Outcome::OutputIsInput);
        return 1;
    }
    SubstitutionTable table;
    const bool tablesRead = buildTable(job.steps, table, report);
    if (!job.width && job.capitalisation == Capitalisation::None) {
        return runStreamed(job, table, tablesRead, report);
    }
    const std::optional<std::string> text =
        fromStandardInput(job) ? readStandardInput() : readFile(job.input);
    if (!text) {
        report(fromStandardInput(job) ? std::string(kStandardStream) : job.input, Outcome::CannotReadText);
        return 1;
    }
    const bool written = writeOutput(job.output, outputFor(job, table, *text), report);
    return tablesRead && written ? 0 : 1;
}

void addOptions(kit::CommandLine& commandLine) {
    commandLine.addBatchOption(QCommandLineOption(
        {"o", "output"}, QStringLiteral("Batch: write to FILE instead of standard output."),
        QStringLiteral("FILE")));
    for (const TableOption& table : kTableOptions) {
        commandLine.addBatchOption(QCommandLineOption(
            QString::fromLatin1(table.name), QStringLiteral("Batch: ") + QString::fromUtf8(table.description),
            QString::fromLatin1(table.valueName)));
    }
    commandLine.addBatchOption(
        QCommandLineOption(QString::fromLatin1(kWidth),
                           QStringLiteral("Batch: cut the text into lines of N characters, as "
                                          "\"Разбить длиной N...\" does, before decoding."),
                           QStringLiteral("N")));
    commandLine.addBatchOption(QCommandLineOption(
        QString::fromLatin1(kSentences), QStringLiteral("Batch: write the text in lower case with capitals "
                                                        "after . and ! instead of decoding (\"После "
                                                        "точки(.)\").")));
    commandLine.addBatchOption(QCommandLineOption(
        QString::fromLatin1(kWords), QStringLiteral("Batch: write the text without spaces, a capital "
                                                    "where each was, instead of decoding (\"после "
                                                    "пробела\").")));
    // The window's file is read from argv by the start-up, as bytes; here it is only named for --help.
    commandLine.parser().addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral(
            "A text file to load into the input editor at start-up, as if it had been dropped on the "
            "window. Put -- before a name that begins with -. With --batch: the text to decode; none "
            "or - reads standard input."),
        QStringLiteral("[FILE]"));
}

// Why a command line cannot run, for the usage line.
kit::BatchRun refused(const QString& reason) {
    return {{}, reason.toStdString()};
}

kit::BatchRun readCommandLine(const QCommandLineParser& parser, const kit::ArgumentBytes& arguments) {
    BatchJob job;
    const bool sentences = parser.isSet(QString::fromLatin1(kSentences));
    const bool words = parser.isSet(QString::fromLatin1(kWords));
    if (sentences && words) {
        return refused(QStringLiteral("--capitalise-sentences and --capitalise-words exclude each other"));
    }
    if (arguments.positional().size() > 1) {
        return refused(QStringLiteral("one input file at most in batch mode"));
    }
    if (const std::optional<std::string> width = arguments.lastValue({kWidth})) {
        // Read as the length requester reads its answer.
        job.width = lineLengthFromAnswer(textFromArgument(*width));
        if (!job.width) {
            const Message refusal = messageFor(Outcome::LineLengthRefused, QString());
            return refused(QStringLiteral("--width %1: %2").arg(QString::fromUtf8(*width), refusal.title));
        }
    }
    job.capitalisation = sentences ? Capitalisation::AfterDot
                         : words   ? Capitalisation::AfterSpace
                                   : Capitalisation::None;
    job.output = arguments.lastValue({"o", "output"}).value_or(std::string());
    if (!arguments.positional().empty()) {
        job.input = arguments.positional().front();
    }
    job.steps = tableSteps(arguments);
    return {[job = std::move(job)] { return runJob(job); }, {}};
}

}  // namespace

const kit::BatchMode kBatchMode{
    "Decode FILE (or standard input) with no window and write the decoded bytes to standard output or "
    "--output.",
    addOptions, readCommandLine};

}  // namespace vintrel

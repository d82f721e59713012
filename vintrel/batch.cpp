// The batch mode: a text decoded through a table built from command-line steps, with no window.
#include "batch.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

#include <sys/stat.h>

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

constexpr char kStandardStream[] = "-";

// What a batch command line asks for; its run keeps it.
struct BatchJob {
    std::vector<TableStep> steps;                  // in command-line order, from the window's starting table
    std::optional<std::int32_t> width;             // the input cut into lines of this length first (>= 1)
    std::optional<Capitalisation> capitalisation;  // replaces the decoded text, as the window's
    std::string input = kStandardStream;           // "-": standard input
    std::string output;                            // empty: standard output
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

// The input is read, transformed and written a piece of this size at a time: no step needs the
// whole text.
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

// A table file's bytes: from the command line, a pipe (a shell's process substitution) is read too.
std::optional<std::string> readTableFile(const std::string& path) {
    kit::FileRead read = kit::readWholeFile(path, kit::ReadFrom::AnyReadable);
    if (read.outcome != kit::ReadOutcome::Read) {
        return std::nullopt;
    }
    return std::move(read.bytes);
}

bool fromStandardInput(const BatchJob& job) {
    return job.input == kStandardStream;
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
                if (const std::optional<std::string> bytes = readTableFile(step.value)) {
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

// What the window's output editor holds after the same commands, made a piece of the input at a
// time: cut into lines, then capitalised in place of decoding, or decoded. The line cutting and the
// capitalisation carry their state from piece to piece, so the outputs, joined, are the whole text's.
class OutputMaker {
public:
    OutputMaker(const BatchJob& job, const SubstitutionTable& decodedWith) : table(decodedWith) {
        if (job.width) {
            cutter.emplace(static_cast<std::size_t>(*job.width));
        }
        if (job.capitalisation) {
            capitaliser.emplace(*job.capitalisation);
        }
    }

    // The output of the next piece of the input; valid until the next call.
    std::string_view next(std::string_view piece) {
        if (!cutter && !capitaliser) {
            decodeTextInto(table, piece, 0, decoded);
            return decoded;
        }
        text.clear();
        if (cutter) {
            cutter->cut(piece, text);
        } else {
            text.assign(piece);
        }
        return made();
    }

    // What is still to be written once the input has ended: the last line's break.
    std::string_view end() {
        text.clear();
        if (cutter) {
            cutter->finish(text);
        }
        return made();
    }

private:
    std::string_view made() {
        if (capitaliser) {
            capitaliser->apply(text);
            return text;
        }
        decodeTextInto(table, text, 0, decoded);
        return decoded;
    }

    const SubstitutionTable& table;
    std::optional<LineCutter> cutter;
    std::optional<Capitaliser> capitaliser;
    std::string text;     // a piece cut or to capitalise, its buffer kept from piece to piece
    std::string decoded;  // the same for the decoded bytes
};

// The input opened for reading in pieces: standard input, or any file that can be read but a folder
// (a named pipe, a device, /dev/stdin, a shell's process substitution). -1 when it cannot be opened
// or is a folder.
int openInput(const BatchJob& job) {
    if (fromStandardInput(job)) {
        return STDIN_FILENO;
    }
    int fd = -1;
    do {  // a named pipe's open waits for its writer, and a signal may cut the wait short
        fd = ::open(job.input.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Every piece of the input, made into output, to sink in order. False when a read failed
// (readFailed set) or the sink refused a piece.
bool outputInPieces(int fd, OutputMaker& maker, const kit::ContentSink& sink, bool& readFailed) {
    // Not cleared first: read() fills what is used.
    const std::unique_ptr<char[]> chunk = std::make_unique_for_overwrite<char[]>(kChunkBytes);
    for (;;) {
        const ssize_t got = ::read(fd, chunk.get(), kChunkBytes);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            readFailed = true;
            return false;
        }
        const std::string_view made =
            got == 0 ? maker.end() : maker.next(std::string_view(chunk.get(), static_cast<std::size_t>(got)));
        if (!made.empty() && !sink(made)) {
            return false;
        }
        if (got == 0) {
            return true;
        }
    }
}

// The run, streamed: never the whole text in memory.
int runStreamed(const BatchJob& job, const SubstitutionTable& table, bool tablesRead,
                const Reporter& report) {
    const int fd = openInput(job);
    if (fd < 0) {
        report(job.input, Outcome::CannotReadText);
        return 1;
    }
    OutputMaker maker(job, table);
    bool readFailed = false;
    const bool written =
        kit::replaceFileInPieces(
            job.output.empty() ? std::string(kStandardStream) : job.output,
            [&](const kit::ContentSink& sink) { return outputInPieces(fd, maker, sink, readFailed); },
            kit::WriteTo::AnyOutput) == kit::ReplaceOutcome::Replaced;
    if (fd != STDIN_FILENO) {
        ::close(fd);
    }
    if (readFailed) {
        report(job.input, Outcome::CannotReadText);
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
    return runStreamed(job, table, tablesRead, report);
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
    // Every value given is checked, the last one taken.
    for (const std::string& width : arguments.values({kWidth})) {
        job.width = lineLengthFromArgument(width);
        if (!job.width) {
            const Message refusal = messageFor(Outcome::LineLengthRefused, QString());
            return refused(QStringLiteral("--width %1: %2").arg(QString::fromUtf8(width), refusal.title));
        }
    }
    if (sentences) {
        job.capitalisation = Capitalisation::AfterDot;
    } else if (words) {
        job.capitalisation = Capitalisation::AfterSpace;
    }
    const std::optional<std::string> output = arguments.lastValue({"o", "output"});
    if (output && output->empty()) {
        return {{}, "the output file name is empty"};
    }
    job.output = output.value_or(std::string());  // none, or "-": standard output
    if (!arguments.positional().empty()) {
        job.input = arguments.positional().front();
    }
    // An empty name (an unset shell variable) names no file: it must not read standard input.
    if (job.input.empty()) {
        return refused(QStringLiteral("empty input file name"));
    }
    job.steps = tableSteps(arguments);
    for (const TableStep& step : job.steps) {
        if (step.kind == TableStepKind::TableFile && step.value.empty()) {
            return refused(QStringLiteral("--table: empty file name"));
        }
    }
    return {[job = std::move(job)] { return runJob(job); }, {}};
}

}  // namespace

const kit::BatchMode kBatchMode{
    "Decode FILE (or standard input) with no window and write the decoded bytes to standard output or "
    "--output.",
    addOptions, readCommandLine};

}  // namespace vintrel

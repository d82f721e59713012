// The batch mode: lines from a description on the command line, streamed to a file or standard output.
#include "batch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include "generation_engine.h"
#include "messages.h"
#include "platform/error_line.h"
#include "platform/file_access.h"

namespace lumbrek {

namespace {

constexpr char kProgramName[] = "lumbrek";

// A --listN file or an --itemN text, in the order of the command line.
struct ListSource {
    std::size_t list;  // 0 to 2
    bool isFile;
    std::string value;
};

// What a batch command line asks for, read whole before anything runs.
struct BatchRequest {
    GenerationInput input;  // the lists are bound when the run has read them
    std::vector<ListSource> listSources;
    std::optional<std::string> outputPath;  // none: standard output
};

// The options of a description after -b; N stands for 1, 2 and 3 (one option each).
struct BatchOption {
    const char* shortName;  // "" for none
    const char* name;
    const char* valueName;  // "" for a switch
    const char* description;
    bool perCounter;
};
constexpr BatchOption kBatchOptions[] = {
    {"", "slot", "N=CONTENT",
     "Batch: slot N (1 to 7) is text:STRING, counter1, counter2, counter3, list1, list2, list3 or none "
     "(the default). Repeatable.",
     false},
    {"", "counter", "BEGIN:END:STEP",
     "Batch: the begin, end and step fields of counter N, as typed in the window.", true},
    {"", "format", "FORMAT",
     "Batch: the format of counter N: decimal (the default), hex, binary, fill or roman, or the name the "
     "window's selector shows (\"counter N fill with 00\").",
     true},
    {"", "option", "TEXT",
     "Batch: the option field of counter N: the prefix of hex and binary, the width of fill.", true},
    {"", "list", "FILE", "Batch: adds the lines of FILE to list N, one item per line. Repeatable.", true},
    {"", "item", "TEXT", "Batch: adds one item to list N. Repeatable; items keep the command line's order.",
     true},
    {"", "eol", "", "Batch: end every line with CR LF (add EOL after New line).", false},
    {"", "lf", "", "Batch: end lines with LF alone instead of CR LF.", false},
    {"o", "output", "FILE", "Batch: write the lines to FILE instead of standard output.", false},
};

QStringList namesOf(const BatchOption& option, int counter) {
    QStringList names;
    if (option.shortName[0] != '\0') {
        names.append(QString::fromLatin1(option.shortName));
    }
    names.append(QString::fromLatin1(option.name) + (counter > 0 ? QString::number(counter) : QString()));
    return names;
}

QString fromBytes(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A text typed into the window: the argument's bytes read as UTF-8.
std::u16string textOf(std::string_view bytes) {
    return fromBytes(bytes).toStdU16String();
}

void printFileError(const std::string& path, int error) {
    kit::printError(kit::errorLine(kProgramName, path, std::strerror(error)));
}

struct FormatName {
    const char* name;
    CounterFormat format;
};
// The short names, then the window selector's entry names after "counter N".
constexpr FormatName kFormatNames[] = {
    {"decimal", CounterFormat::Decimal},
    {"hex", CounterFormat::Hexadecimal},
    {"binary", CounterFormat::Binary},
    {"fill", CounterFormat::FillWithZeros},
    {"roman", CounterFormat::Roman},
    {"hexadecimal", CounterFormat::Hexadecimal},
    {"fill with 00", CounterFormat::FillWithZeros},
};

std::optional<CounterFormat> formatNamed(QString name, int counter) {
    const QString windowPrefix = QStringLiteral("counter %1 ").arg(counter);
    if (name.startsWith(windowPrefix)) {
        name = name.mid(windowPrefix.size());
    }
    for (const FormatName& row : kFormatNames) {
        if (name == QLatin1String(row.name)) {
            return row.format;
        }
    }
    return std::nullopt;
}

struct SlotName {
    const char* name;
    SlotKind kind;
};
constexpr SlotName kSlotNames[] = {
    {"none", SlotKind::None},         {"counter1", SlotKind::Counter1}, {"counter2", SlotKind::Counter2},
    {"counter3", SlotKind::Counter3}, {"list1", SlotKind::List1},       {"list2", SlotKind::List2},
    {"list3", SlotKind::List3},
};

// "N=CONTENT" into slot N; false for a wrong one.
bool readSlot(const std::string& value, std::array<Slot, kSlotCount>& lineSlots) {
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos) {
        return false;
    }
    bool isNumber = false;
    const int number = QString::fromLatin1(value.data(), static_cast<qsizetype>(equals)).toInt(&isNumber);
    if (!isNumber || number < 1 || number > kSlotCount) {
        return false;
    }
    const std::string_view content = std::string_view(value).substr(equals + 1);
    Slot& slot = lineSlots[static_cast<std::size_t>(number - 1)];
    if (content.starts_with("text:")) {
        // The text's bytes go into the lines as given, UTF-8 or not.
        slot = {SlotKind::String, {}, std::string(content.substr(5))};
        return true;
    }
    for (const SlotName& row : kSlotNames) {
        if (content == row.name) {
            slot = {row.kind, {}};
            return true;
        }
    }
    return false;
}

// The items of a list file, one a line: LF or CR LF ends a line; a last line without
// one is an item too.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> items;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        items.emplace_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return items;
}

using Lists = std::array<std::vector<std::string>, kListCount>;

// The lists' items in the order of the command line, files and inline items mixed. A file is
// read whole, a pipe too (a shell's process substitution); the files read are kept in `inputs`.
// False when a file could not be read (each one on its own line).
bool readLists(const std::vector<ListSource>& sources, Lists& lists, std::vector<kit::FileId>& inputs) {
    bool allRead = true;
    for (const ListSource& source : sources) {
        std::vector<std::string>& items = lists[source.list];
        if (!source.isFile) {
            items.push_back(source.value);
            continue;
        }
        kit::FileRead file = kit::readWholeFile(source.value, kit::ReadFrom::AnyReadable);
        if (file.outcome != kit::ReadOutcome::Read) {
            printFileError(source.value, file.error != 0 ? file.error : EIO);
            allRead = false;
            continue;
        }
        inputs.push_back(file.id);
        std::vector<std::string> lines = linesOf(file.bytes);
        items.insert(items.end(), std::make_move_iterator(lines.begin()),
                     std::make_move_iterator(lines.end()));
    }
    return allRead;
}

// Whether the output file is one of the inputs, which a replace would destroy before it is read
// again by a later run.
bool isAnInput(const std::string& path, const std::vector<kit::FileId>& inputs) {
    const std::optional<kit::FileId> output = kit::fileIdOf(path);
    return output && std::find(inputs.begin(), inputs.end(), *output) != inputs.end();
}

// Streams the lines: to standard output as they come, or to a file that replaces an older one
// only when every line is written. The exit code, with one line for a failure.
int writeLines(const GenerationInput& input, const std::optional<std::string>& outputPath) {
    int writeError = 0;
    GenerationResult result;
    const auto generate = [&input, &writeError, &result](const kit::ContentSink& out) {
        result = streamLines(input, [&out, &writeError](std::string_view chunk) {
            if (!out(chunk)) {
                writeError = errno;
                return false;
            }
            return true;
        });
        return result.outcome == GenerationOutcome::Text;
    };
    errno = 0;
    const kit::ReplaceOutcome written =
        kit::replaceFileInPieces(outputPath.value_or("-"), generate, kit::WriteTo::AnyOutput);
    const std::string shownPath = outputPath.value_or("standard output");
    if (written == kit::ReplaceOutcome::CannotCreate) {
        if (errno != 0) {
            printFileError(shownPath, errno);
        } else {
            kit::printError(kit::errorLine(kProgramName, shownPath,
                                           "cannot be written (a folder, a pipe or a read-only file)"));
        }
        return 1;
    }
    if (writeError != 0) {
        printFileError(shownPath, writeError);
        return 1;
    }
    if (result.outcome != GenerationOutcome::Text) {
        // The window's message on one line, which has no file to name.
        std::string text = messageFor(result).text;
        std::replace(text.begin(), text.end(), '\n', ' ');
        kit::printError(std::string(kProgramName) + ": " + text + "\n");
        return 1;
    }
    if (written != kit::ReplaceOutcome::Replaced) {
        printFileError(shownPath, errno != 0 ? errno : EIO);
        return 1;
    }
    return 0;
}

void addBatchOptions(kit::CommandLine& commandLine) {
    for (const BatchOption& option : kBatchOptions) {
        for (int counter = option.perCounter ? 1 : 0; counter <= (option.perCounter ? kCounterCount : 0);
             ++counter) {
            QString description = QString::fromLatin1(option.description);
            if (counter > 0) {
                description.replace(QStringLiteral(" N"), QStringLiteral(" ") + QString::number(counter));
            }
            commandLine.addBatchOption(QCommandLineOption(namesOf(option, counter), description,
                                                          QString::fromLatin1(option.valueName)));
        }
    }
}

// The fields, format and option of each counter; empty, or why the command line is wrong.
std::string readCounters(const kit::ArgumentBytes& arguments,
                         std::array<CounterFields, kCounterCount>& counters) {
    for (int c = 1; c <= kCounterCount; ++c) {
        CounterFields& counter = counters[static_cast<std::size_t>(c - 1)];
        const std::string number = std::to_string(c);
        if (const std::optional<std::string> fields = arguments.lastValue({"counter" + number})) {
            const std::size_t first = fields->find(':');
            const std::size_t second = first == std::string::npos ? first : fields->find(':', first + 1);
            if (second == std::string::npos || fields->find(':', second + 1) != std::string::npos) {
                return "--counter" + number + ": not BEGIN:END:STEP";
            }
            const std::string_view all(*fields);
            counter.begin = textOf(all.substr(0, first));
            counter.end = textOf(all.substr(first + 1, second - first - 1));
            counter.step = textOf(all.substr(second + 1));
        }
        if (const std::optional<std::string> name = arguments.lastValue({"format" + number})) {
            const QString shownName = fromBytes(*name);
            const std::optional<CounterFormat> format = formatNamed(shownName, c);
            if (!format) {
                // The name as it was read: a byte that is not UTF-8 shows as U+FFFD.
                return "--format" + number + " " + shownName.toStdString() +
                       ": not decimal, hex, binary, fill or roman";
            }
            counter.format = *format;
        }
        counter.option = textOf(arguments.lastValue({"option" + number}).value_or(std::string()));
    }
    return {};
}

// Reads the list files, then streams the lines; the exit code.
int runBatch(const BatchRequest& request) {
    Lists lists;
    std::vector<kit::FileId> inputs;
    if (!readLists(request.listSources, lists, inputs)) {
        return 1;
    }
    GenerationInput input = request.input;
    for (std::size_t l = 0; l < kListCount; ++l) {
        input.lists[l] = lists[l];
    }
    if (request.outputPath && isAnInput(*request.outputPath, inputs)) {
        kit::printError(
            kit::errorLine(kProgramName, *request.outputPath, "is also an input; it is not written over"));
        return 1;
    }
    return writeLines(input, request.outputPath);
}

// The whole command line is read before the run, so that a wrong one writes nothing.
kit::BatchRun readBatch(const QCommandLineParser& parser, const kit::ArgumentBytes& arguments) {
    if (!arguments.positional().empty()) {
        // Most likely a second item after one --itemN; the argument as given, bytes that are not
        // UTF-8 included.
        return {
            {},
            "argument " + arguments.positional().front() +
                ": the batch mode takes options only; each item needs its own --item1, --item2 or --item3"};
    }
    BatchRequest request;
    for (const std::string& value : arguments.values({"slot"})) {
        if (!readSlot(value, request.input.lineSlots)) {
            // The value as given, bytes that are not UTF-8 included.
            return {{},
                    "--slot " + value + ": not N=text:STRING, N=counter1, N=list1, ... with N from 1 to 7"};
        }
    }
    if (std::string wrong = readCounters(arguments, request.input.counters); !wrong.empty()) {
        return {{}, std::move(wrong)};
    }
    request.input.addEol = parser.isSet(QStringLiteral("eol"));
    request.input.lineFeedOnly = parser.isSet(QStringLiteral("lf"));
    for (const kit::ArgumentBytes::Option& option : arguments.options()) {
        for (std::size_t l = 0; l < kListCount && option.value; ++l) {
            const std::string number = std::to_string(l + 1);
            const bool isFile = option.name == "list" + number;
            if (isFile && option.value->empty()) {
                return {{}, "--list" + number + ": the file name is empty"};
            }
            if (isFile || option.name == "item" + number) {
                request.listSources.push_back({l, isFile, *option.value});
            }
        }
    }
    request.outputPath = arguments.lastValue({"o", "output"});
    if (request.outputPath == "-") {
        request.outputPath.reset();  // standard output, as with no -o
    } else if (request.outputPath && request.outputPath->empty()) {
        return {{}, "the output file name is empty"};
    }
    return {[request = std::move(request)] { return runBatch(request); }, {}};
}

}  // namespace

const kit::BatchMode kBatchMode{
    "Batch mode: write the lines to standard output or a file, with no window.",
    addBatchOptions,
    readBatch,
};

}  // namespace lumbrek

// The batch mode: lines from a description on the command line, streamed to a file or standard output.
#include "batch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include "file_access.h"
#include "generation_engine.h"
#include "messages.h"

#include <sys/stat.h>

namespace lumbrek {

namespace {

constexpr char kProgramName[] = "lumbrek";

// The options of a description; N stands for 1, 2 and 3 (one option each).
struct BatchOption {
    const char* shortName;  // "" for none
    const char* name;
    const char* valueName;  // "" for a switch
    const char* description;
    bool perCounter;
};
constexpr BatchOption kBatchOptions[] = {
    {"b", "batch", "", "Batch mode: write the lines to standard output or a file, with no window.", false},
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

// The argument as the bytes the system gave: the parser received argv decoded as Latin-1.
std::string bytesOf(const QString& value) {
    return value.toLatin1().toStdString();
}

std::u16string textOf(const QString& value) {
    return QString::fromUtf8(value.toLatin1()).toStdU16String();
}

void printLine(const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, line.c_str());
}

// A wrong command line: one line, as the parser's own refusals.
int wrongCommandLine(const std::string& reason) {
    printLine(reason + " (see " + kProgramName + " --help)");
    return 2;
}

void printFileError(const std::string& path, int error) {
    printLine(path + ": " + std::strerror(error));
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
bool readSlot(const QString& value, std::array<Slot, kSlotCount>& lineSlots) {
    const qsizetype equals = value.indexOf(QLatin1Char('='));
    bool isNumber = false;
    const int number = value.left(equals).toInt(&isNumber);
    if (equals < 0 || !isNumber || number < 1 || number > kSlotCount) {
        return false;
    }
    const QString content = value.mid(equals + 1);
    Slot& slot = lineSlots[static_cast<std::size_t>(number - 1)];
    if (content.startsWith(QStringLiteral("text:"))) {
        slot = {SlotKind::String, textOf(content.mid(5))};
        return true;
    }
    for (const SlotName& row : kSlotNames) {
        if (content == QLatin1String(row.name)) {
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

struct FileId {
    dev_t device;
    ino_t inode;
};

// The whole file, or the errno of the failure.
std::pair<std::string, int> readWholeFile(const std::string& path, std::vector<FileId>& inputs) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {{}, errno};
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        inputs.push_back({info.st_dev, info.st_ino});
    }
    std::string text;
    std::array<char, 1 << 16> block{};
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return {{}, error};
        }
        if (n == 0) {
            break;
        }
        text.append(block.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return {std::move(text), 0};
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

void addBatchOptions(QCommandLineParser& parser) {
    for (const BatchOption& option : kBatchOptions) {
        for (int counter = option.perCounter ? 1 : 0; counter <= (option.perCounter ? kCounterCount : 0);
             ++counter) {
            QString description = QString::fromLatin1(option.description);
            if (counter > 0) {
                description.replace(QStringLiteral(" N"), QStringLiteral(" ") + QString::number(counter));
            }
            parser.addOption(QCommandLineOption(namesOf(option, counter), description,
                                                QString::fromLatin1(option.valueName)));
        }
    }
}

BatchRequest batchRequest(const QCommandLineParser& parser) {
    if (parser.isSet(QStringLiteral("batch"))) {
        return BatchRequest::Batch;
    }
    for (const QString& name : parser.optionNames()) {
        for (const BatchOption& option : kBatchOptions) {
            if (name.startsWith(QLatin1String(option.name)) || name == QLatin1String(option.shortName)) {
                wrongCommandLine("--" + bytesOf(name) + " needs --batch");
                return BatchRequest::Wrong;
            }
        }
    }
    return BatchRequest::None;
}

int runBatch(const QCommandLineParser& parser) {
    GenerationInput input;
    for (const QString& value : parser.values(QStringLiteral("slot"))) {
        if (!readSlot(value, input.lineSlots)) {
            return wrongCommandLine("--slot " + bytesOf(value) +
                                    ": not N=text:STRING, N=counter1, N=list1, ... "
                                    "with N from 1 to 7");
        }
    }
    for (int c = 1; c <= kCounterCount; ++c) {
        CounterFields& counter = input.counters[static_cast<std::size_t>(c - 1)];
        const QString number = QString::number(c);
        const QStringList fields = parser.value(QStringLiteral("counter") + number).split(QLatin1Char(':'));
        if (parser.isSet(QStringLiteral("counter") + number)) {
            if (fields.size() != 3) {
                return wrongCommandLine("--counter" + number.toStdString() + ": not BEGIN:END:STEP");
            }
            counter.begin = textOf(fields[0]);
            counter.end = textOf(fields[1]);
            counter.step = textOf(fields[2]);
        }
        if (parser.isSet(QStringLiteral("format") + number)) {
            const QString name =
                QString::fromUtf8(parser.value(QStringLiteral("format") + number).toLatin1());
            const std::optional<CounterFormat> format = formatNamed(name, c);
            if (!format) {
                return wrongCommandLine("--format" + number.toStdString() + " " + name.toStdString() +
                                        ": not decimal, hex, binary, fill or roman");
            }
            counter.format = *format;
        }
        counter.option = textOf(parser.value(QStringLiteral("option") + number));
    }
    input.addEol = parser.isSet(QStringLiteral("eol"));
    input.lineFeedOnly = parser.isSet(QStringLiteral("lf"));

    // Items in the order of the command line, files and inline items mixed.
    std::array<std::vector<std::string>, kListCount> lists;
    std::vector<FileId> inputs;
    bool inputFailed = false;
    std::array<qsizetype, 2 * kListCount> used{};
    for (const QString& name : parser.optionNames()) {
        for (int l = 0; l < kListCount; ++l) {
            const QString number = QString::number(l + 1);
            const bool isFile = name == QStringLiteral("list") + number;
            if (!isFile && name != QStringLiteral("item") + number) {
                continue;
            }
            const QStringList values = parser.values(name);
            const std::string value =
                bytesOf(values[used[static_cast<std::size_t>(2 * l + (isFile ? 0 : 1))]++]);
            std::vector<std::string>& items = lists[static_cast<std::size_t>(l)];
            if (!isFile) {
                items.push_back(value);
                continue;
            }
            auto [text, error] = readWholeFile(value, inputs);
            if (error != 0) {
                printFileError(value, error);
                inputFailed = true;
                continue;
            }
            std::vector<std::string> lines = linesOf(text);
            items.insert(items.end(), std::make_move_iterator(lines.begin()),
                         std::make_move_iterator(lines.end()));
        }
    }
    if (inputFailed) {
        return 1;
    }
    for (std::size_t l = 0; l < kListCount; ++l) {
        input.lists[l] = lists[l];
    }

    const bool toFile = parser.isSet(QStringLiteral("output"));
    const std::string outputPath = bytesOf(parser.value(QStringLiteral("output")));
    if (toFile) {
        struct stat info {};
        if (::stat(outputPath.c_str(), &info) == 0) {
            for (const FileId& id : inputs) {
                if (id.device == info.st_dev && id.inode == info.st_ino) {
                    printLine(outputPath + ": is also an input; it is not written over");
                    return 1;
                }
            }
        }
    }

    // Lines go out chunk by chunk: to standard output as a stream, or to a file that replaces an
    // older one only when every line is written.
    int writeError = 0;
    GenerationResult result;
    const auto generate = [&input, &writeError, &result](const ContentSink& out) {
        result = streamLines(input, [&out, &writeError](std::string_view chunk) {
            if (!out(chunk)) {
                writeError = errno;
                return false;
            }
            return true;
        });
        return result.outcome == GenerationOutcome::Text;
    };
    ReplaceOutcome written = ReplaceOutcome::Replaced;
    if (toFile) {
        errno = 0;
        written = replaceFileInPieces(outputPath, generate);
    } else {
        generate([](std::string_view chunk) { return writeAll(STDOUT_FILENO, chunk); });
    }
    const std::string shownPath = toFile ? outputPath : std::string("standard output");
    if (written == ReplaceOutcome::CannotCreate) {
        if (errno != 0) {
            printFileError(outputPath, errno);
        } else {
            printLine(outputPath + ": cannot be written (a folder, a pipe or a read-only file)");
        }
        return 1;
    }
    if (writeError != 0) {
        printFileError(shownPath, writeError);
        return 1;
    }
    if (result.outcome != GenerationOutcome::Text) {
        std::string text = messageFor(result).text;
        std::replace(text.begin(), text.end(), '\n', ' ');
        printLine(text);
        return 1;
    }
    if (written != ReplaceOutcome::Replaced) {
        printFileError(shownPath, errno != 0 ? errno : EIO);
        return 1;
    }
    return 0;
}

}  // namespace lumbrek

// The batch mode: a text decoded through a table built from command-line steps, with no window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/startup.h"
#include "substitution_table.h"

namespace vintrel {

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

struct BatchJob {
    std::vector<TableStep> steps;       // in command-line order, from the window's starting table
    std::optional<std::int32_t> width;  // the input cut into lines of this length first (>= 1)
    Capitalisation capitalisation = Capitalisation::None;  // replaces the decoded text, as the window's
    std::string input;                                     // empty or "-": standard input
    std::string output;                                    // empty: standard output
};

// The decoder's batch mode (-b): its options, read from the command line's bytes, and the run.
class DecoderBatch final : public kit::BatchMode {
public:
    // `program`: the first word of every error line.
    explicit DecoderBatch(const char* program) : programName(program) {}

    [[nodiscard]] QString summary() const override;
    void addOptions(kit::CommandLine& commandLine) override;
    // The table options become steps in the order given; file names and the substitution string
    // are taken as the bytes given.
    [[nodiscard]] QString read(const QCommandLineParser& parser,
                               const kit::ArgumentBytes& arguments) override;
    // 0, or 1 when a file could not be read or written (each failure one line on standard error). A
    // table file that cannot be read leaves the table as it was and the run goes on; without an
    // input nothing is written.
    [[nodiscard]] int run() override;

private:
    const char* programName;
    BatchJob job;
};

}  // namespace vintrel

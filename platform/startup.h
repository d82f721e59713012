// Start-up of a kit program: the command line read with no display (--help, --version, the batch
// mode, a wrong option), then the batch run or the window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include "platform/command_line.h"

class QWidget;

namespace kit {

struct ProgramInfo {
    const char* name;     // the executable's name, first word of every error line
    const char* summary;  // the first paragraph of --help
    const char* version;  // what --version prints after the name
    const char* appId;    // the desktop file's name, without ".desktop"
};

// The command line a program describes: Qt's parser, and which of its options take a value, so
// that their values can be read again as bytes.
class CommandLine {
public:
    CommandLine();

    [[nodiscard]] QCommandLineParser& parser() { return qtParser; }
    [[nodiscard]] const QCommandLineParser& parser() const { return qtParser; }
    // An option of the batch mode: given without -b it is refused, as the window would leave it
    // unanswered.
    void addBatchOption(const QCommandLineOption& option);
    // An option of both modes.
    void addOption(const QCommandLineOption& option);
    [[nodiscard]] const std::vector<std::string>& valueOptionNames() const { return valueNames; }
    [[nodiscard]] const QList<QCommandLineOption>& batchOptions() const { return batchOnly; }
    // Whether an option of this name was added.
    [[nodiscard]] bool hasOption(const QString& name) const { return optionNames.contains(name); }

private:
    void noteValueNames(const QCommandLineOption& option);

    QCommandLineParser qtParser;
    std::vector<std::string> valueNames;
    QList<QCommandLineOption> batchOnly;
    QStringList optionNames;
};

// What a batch command line asks for: a run ready to go, or why it cannot run.
struct BatchRun {
    std::function<int()> run;  // the exit code; empty when the command line is wrong
    std::string wrong;         // why not, as bytes, for a usage line and exit code 2
};

// A program's batch mode (-b): its options and how it reads them. A batch mode is a pair of
// plain functions: the options it adds are found again in the parser by their names.
struct BatchMode {
    const char* summary;  // the help line of -b itself, UTF-8
    // Adds the batch options (CommandLine::addBatchOption) and describes the plain arguments for --help.
    void (*addOptions)(CommandLine& commandLine);
    // Reads a command line given with -b; names and texts are taken from `arguments`, as bytes.
    BatchRun (*read)(const QCommandLineParser& parser, const ArgumentBytes& arguments);
};

// Opens the program's window; `fileArguments`: the file names given on the command line, as bytes.
using WindowOpener = std::function<std::unique_ptr<QWidget>(const std::vector<std::string>& fileArguments)>;

struct Program {
    ProgramInfo info;
    BatchMode batch;
    WindowOpener openWindow;
    // Runs before the window's application is made, with argv as given (it may start the
    // process again); none for most programs.
    std::function<void(char* argv[])> beforeWindow = {};
};

// Runs the program and returns its exit code: 0 after --help or --version and when the window
// closes, 2 for a wrong command line (one usage line on standard error), the batch run's own
// code, and 1 with one line when the window cannot start for want of a display.
[[nodiscard]] int startProgram(int argc, char* argv[], const Program& program);

// Points Qt's user settings at a place where no file can be made: Qt's own file dialog would
// otherwise write its history there, and every run starts from the same state.
void keepNoSettings();

}  // namespace kit

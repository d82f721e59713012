// Every text that palomir shows in a box, one title and text for each outcome of "go!".
#pragma once

#include <QString>

#include "code_emitters.h"

namespace palomir {

// Why "go!" shows a box; a run that met no failure shows none.
enum class MessageId {
    NoItems,      // the file list is empty: nothing runs
    RunFailures,  // the run met screens it could not read or code files it could not write
};

struct Message {
    QString title;
    QString text;
};

// Why a batch run names a file on standard error.
enum class FileProblem {
    UnreadableScreen,      // a screen file of the list could not be read
    UnwritableCodeFile,    // a code file could not be written
    CodeFileNamingScreen,  // a code file was left alone: it is a screen file of the list
    NoSuchFolder,          // the folder given for the code files does not exist
    OutputIsScreen,        // the output file is a screen file of the list
    UnwritableOutput,      // the output file or standard output could not be written
};

// The reason that follows "palomir: <file>: " in a batch run's line for `problem`.
[[nodiscard]] QString reasonFor(FileProblem problem);

// The box for `id`. The failure lists come from `result`, in the order the run met them; for a
// result without failures the text is empty.
[[nodiscard]] Message messageFor(MessageId id, const RunResult& result = {});

}  // namespace palomir

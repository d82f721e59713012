// Every text that palomir shows in a box, one title and text for each outcome of "go!" and of
// saving a snapshot.
#pragma once

#include <string>
#include <vector>

#include <QString>

#include "code_emitters.h"
#include "picture_files.h"
#include "snapshot.h"

namespace palomir {

// Why "go!" shows a box; a run that met no failure shows none.
enum class MessageId {
    NoItems,          // the file list is empty: nothing runs
    RunFailures,      // the run met screens it could not read or code files it could not write
    PictureRefusals,  // pictures of the list do not convert: "go!" or the snapshot does not start
    // Saving a snapshot: its outcome, with the report when written.
    SnapshotWritten,
    SnapshotUnreadableScreens,
    SnapshotTooLarge,
    SnapshotUnknownFormat,
    SnapshotNamesAScreen,
    SnapshotUnwritable,
};

struct Message {
    QString title;
    QString text;
};

// Why a batch run names a file on standard error.
enum class FileProblem {
    UnreadableScreen,       // a screen file of the list could not be read
    UnwritableCodeFile,     // a code file could not be written
    CodeFileNamingScreen,   // a code file was left alone: it is a screen file of the list
    NoSuchFolder,           // the folder given for the code files does not exist
    OutputIsScreen,         // the output file is a screen file of the list
    OutputIsSnapshot,       // the output file is the snapshot file of the run
    OutputIsCodeFile,       // the output file is a code file of the run
    UnwritableOutput,       // the output file or standard output could not be written
    SnapshotIsScreen,       // the snapshot file is a screen file of the list
    SnapshotTooLarge,       // the sequence does not fit into the RAM: the figures come with it
    UnknownSnapshotFormat,  // the snapshot's name ends in neither .z80 nor .sna
    UnwritableSnapshot,     // the snapshot file could not be written
    UnwritableScreen,       // a screen file of --write-screens could not be written
    ScreenNamesListedFile,  // a screen file of --write-screens is a file of the list
    ScreenNamedTwice,       // two frames of --write-screens would be written under one name
};

// The reason that follows "palomir: <file>: " in a batch run's line for `problem`.
// `snapshot` gives the figures of SnapshotTooLarge.
[[nodiscard]] QString reasonFor(FileProblem problem, const SnapshotResult& snapshot = {});

// The reason that follows "palomir: <file>: " in a batch run's line, and the file's name in the
// window's box, for a picture that does not convert.
[[nodiscard]] QString reasonFor(const PictureRefusal& refusal);

// The box for `id`. The failure lists come from `result`, in the order the run met them; for a
// result without failures the text is empty.
[[nodiscard]] Message messageFor(MessageId id, const RunResult& result = {});

// The box for the pictures of the list that do not convert, in list order.
[[nodiscard]] Message messageFor(const std::vector<PictureRefusal>& refusals);

// The box for the outcome of saving a snapshot to `path` (bytes).
[[nodiscard]] Message messageFor(const SnapshotResult& snapshot, const std::string& path);

// The window's request for the frames per step of a snapshot: its title and label.
[[nodiscard]] Message speedRequest();

// The title and the name filter of the file dialog of "Save snapshot…".
[[nodiscard]] QString saveSnapshotTitle();
[[nodiscard]] QString saveSnapshotFilter();

}  // namespace palomir

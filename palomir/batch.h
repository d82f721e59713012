// The batch mode: the window's run over a list of screen files from the command line, no window.
#pragma once

#include "platform/startup.h"

namespace palomir {

// The first word of every line palomir writes on standard error.
inline constexpr char kProgramName[] = "palomir";

// palomir -b: the window's settings as options, the screen files and pictures as the plain
// arguments. The format, the way and the speed are words and numbers, read from the parser; the
// names of the files and folders are read as bytes. An empty list of screens, an empty screen name,
// an empty name given to --output-dir, --snapshot or --write-screens, and --write-screens with
// --snapshot are a wrong command line (exit code 2).
//
// The run does what "go!" does with the window's list and returns the exit code: 0 when all went
// well, 1 when a file could not be read or written (one line each on standard error, the run goes
// on as the window's does). A picture that does not convert stops the run before it starts: one
// line for each such picture, nothing written, exit code 1. The estimate lines go to the output,
// each ended by a line feed. The output file is never one of the screen files, the snapshot or a
// code file of the run, compared by device and inode (by path for a file yet to be written): the run
// then writes nothing and returns 1. With a snapshot file the run writes that snapshot (with the
// order and attribute settings) and its report lines instead of code files and estimate lines; exit
// code 1 when a screen cannot be read, the sequence is too large, the name has an unknown extension
// or the file cannot be written, and then nothing is written. With --write-screens the run writes
// only the screen of every frame of the pictures into that folder (no code file, no output).
extern const kit::BatchMode kBatchMode;

}  // namespace palomir

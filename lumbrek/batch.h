// The batch mode: lines from a description on the command line, streamed to a file or standard output.
#pragma once

#include "platform/startup.h"

namespace lumbrek {

// -b with a description of the window's slots, counters, lists and line ends, and where the
// lines go. Names and texts are taken as the bytes the system gave, so that a file name, an
// item or a slot's text that is not UTF-8 reaches the lines unchanged. The run exits with 0 when done, 1 when
// an input, the description or the output failed; every failure is one line on standard error.
extern const kit::BatchMode kBatchMode;

}  // namespace lumbrek

// The batch mode: a text decoded through a table built from command-line steps, with no window.
#pragma once

#include "platform/startup.h"

namespace vintrel {

// The executable's name: the first word of every error line.
inline constexpr char kProgramName[] = "vintrel";

// The decoder's batch mode (-b). The table options become steps in the order given; file names and
// the substitution string are taken as the bytes given. The run exits with 0, or 1 when a file could
// not be read or written (each failure one line on standard error). A table file that cannot be read
// leaves the table as it was and the run goes on; without an input nothing is written.
extern const kit::BatchMode kBatchMode;

}  // namespace vintrel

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

// The box for `id`. The failure lists come from `result`, in the order the run met them; for a
// result without failures the text is empty.
[[nodiscard]] Message messageFor(MessageId id, const RunResult& result = {});

}  // namespace palomir

// Every message box text of the decoder, one for each outcome of its commands.
#pragma once

#include <vector>

#include <QString>

#include "outcome.h"

namespace vintrel {

struct Message {
    QString title;
    QString text;
};

// The box for an outcome other than Done (which has none). subject ends the text: the answer as it
// was typed, the file's name as it is shown, or the entries that hold line breaks (entryNumbers).
[[nodiscard]] Message messageFor(Outcome outcome, const QString& subject);

// Entry numbers as a message lists them: "10, 200".
[[nodiscard]] QString entryNumbers(const std::vector<int>& entries);

}  // namespace vintrel

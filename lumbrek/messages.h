// The texts of lumbrek's message boxes, one for each outcome of the generation engine.
#pragma once

#include <string>

#include "generation_engine.h"

namespace lumbrek {

// A message box's title and text; an empty text stands for no box at all.
struct Message {
    std::string title;
    std::string text;
};

// The box for a generation's outcome: none for new text or a cancelled run, the box
// titled "info" for every refusal.
[[nodiscard]] Message messageFor(const GenerationResult& result);

}  // namespace lumbrek

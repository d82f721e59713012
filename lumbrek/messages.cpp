// The texts of lumbrek's message boxes, one for each outcome of the generation engine.
#include "messages.h"

#include <limits>
#include <utility>

namespace lumbrek {

namespace {

// A size or limit; a saturated size stands for any size from 2^64 - 1 up.
std::string sizeText(std::uint64_t n) {
    // The text names the maximum minus one, so "more than" it also covers the saturated maximum
    // itself.
    if (n == std::numeric_limits<std::uint64_t>::max()) {
        return "more than 18,446,744,073,709,551,614";
    }
    return groupedNumber(n);
}

Message info(std::string text) {
    return {"info", std::move(text)};
}

}  // namespace

// Each outcome maps to one fixed text; the refusals that carry numbers build their text from the
// result's fields.
Message messageFor(const GenerationResult& result) {
    switch (result.outcome) {
        // A new text and a cancelled run both fall through to an empty Message, which stands for
        // no box.
        case GenerationOutcome::Text:
        case GenerationOutcome::Cancelled:
            return {};
        case GenerationOutcome::WrongCounter1:
            return info("wrong parameters for counter #1");
        case GenerationOutcome::WrongCounter2:
            return info("wrong parameters for counter #2");
        case GenerationOutcome::WrongCounter3:
            return info("wrong parameters for counter #3");
        case GenerationOutcome::EmptyList1:
            return info("List #1 has no items");
        case GenerationOutcome::EmptyList2:
            return info("List #2 has no items");
        case GenerationOutcome::EmptyList3:
            return info("List #3 has no items");
        case GenerationOutcome::AllNone:
            return info("Too much 'None'. No idea what to do");
        case GenerationOutcome::TooLarge:
            // The size and the limit both pass through sizeText, so a saturated size reads as
            // "more than" rather than as a wrapped number.
            return info("Too much text: " + result.lineCountText + " lines, " + sizeText(result.textSize) +
                        " bytes, more than the limit of " + sizeText(result.limit) +
                        " bytes.\nNothing was generated; the output is unchanged.");
        case GenerationOutcome::NotEnoughMemory:
            // Unlike TooLarge, this text names no limit, only the line count and size that could
            // not be allocated.
            return info("Not enough memory for " + result.lineCountText + " lines, " +
                        sizeText(result.textSize) +
                        " bytes.\nNothing was generated; the output is unchanged.");
    }
    // Reached only for a value outside the listed outcomes, which then shows no box.
    return {};
}

}  // namespace lumbrek

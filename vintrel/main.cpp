// Starts the decoder: the kit's start-up runs the batch mode or opens the window.
#include "batch.h"
#include "decoder_window.h"
#include "platform/startup.h"

namespace {

constexpr char kSummary[] =
    "Decodes a text through a table of 256 substitution strings, one per byte value, and shows the "
    "result live.";

}  // namespace

int main(int argc, char* argv[]) {
    const kit::Program program{{vintrel::kProgramName, kSummary, KIT_VERSION, KIT_APP_ID},
                               vintrel::kBatchMode,
                               vintrel::openDecoderWindow};
    return kit::startProgram(argc, argv, program);
}

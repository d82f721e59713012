// Start-up of palomir: its name and summary, its batch mode and its window, handed to the kit's
// start-up.
#include "batch.h"
#include "generator_window.h"
#include "platform/startup.h"

namespace {

constexpr char kSummary[] =
    "Turns an ordered list of ZX Spectrum screen dumps into Z80 routines that redraw the differences "
    "between each screen and the next. Screen files are added by dropping them onto the window, or given "
    "as arguments in batch mode.";

}  // namespace

int main(int argc, char* argv[]) {
    const kit::Program program{
        {palomir::kProgramName, kSummary, KIT_VERSION, KIT_APP_ID}, palomir::kBatchMode, palomir::openWindow};
    return kit::startProgram(argc, argv, program);
}

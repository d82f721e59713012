// Starts the font editor: the kit's start-up runs the batch mode or opens the window.
#include "batch.h"
#include "editor_window.h"
#include "platform/startup.h"

int main(int argc, char* argv[]) {
    const kit::Program program{
        .info = {.name = "morvane",
                 .summary = "Edits fonts of 256 glyphs of 8x8 pixels for the ZX Spectrum and other 8-bit "
                            "computers.",
                 .version = KIT_VERSION,
                 .appId = KIT_APP_ID},
        .batch = morvane::kBatchMode,
        .openWindow = morvane::openEditorWindow,
    };
    return kit::startProgram(argc, argv, program);
}

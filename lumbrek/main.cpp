// lumbrek: builds lines of text from slots, counters and item lists.
#include "batch.h"
#include "generator_window.h"
#include "platform/startup.h"

int main(int argc, char* argv[]) {
    const kit::Program program{
        {"lumbrek",
         "Builds lines of text from fixed strings, three counters and three item lists, one line for every "
         "combination of their values.",
         KIT_VERSION, KIT_APP_ID},
        lumbrek::kBatchMode,
        lumbrek::openGeneratorWindow,
        lumbrek::restartWithHugePages,
    };
    return kit::startProgram(argc, argv, program);
}

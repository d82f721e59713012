// The batch mode: lines from a description on the command line, streamed to a file or standard output.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "generation_engine.h"
#include "platform/startup.h"

namespace lumbrek {

// A --listN file or an --itemN text, in the order of the command line.
struct ListSource {
    std::size_t list;  // 0 to 2
    bool isFile;
    std::string value;
};

// -b with a description of the window's slots, counters, lists and line ends, and where the
// lines go. Names and texts are taken as the bytes the system gave, so that a file name or an
// item that is not UTF-8 reaches the lines unchanged.
class Batch : public kit::BatchMode {
public:
    [[nodiscard]] QString summary() const override;
    void addOptions(kit::CommandLine& commandLine) override;
    [[nodiscard]] QString read(const QCommandLineParser& parser,
                               const kit::ArgumentBytes& arguments) override;
    // 0 done, 1 when an input, the description or the output failed; every failure is one line
    // on standard error.
    [[nodiscard]] int run() override;

private:
    [[nodiscard]] QString readCounters(const kit::ArgumentBytes& arguments);

    GenerationInput input;  // the lists are bound when the run has read them
    std::vector<ListSource> listSources;
    std::optional<std::string> outputPath;  // none: standard output
};

}  // namespace lumbrek

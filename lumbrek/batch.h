// The batch mode: lines from a description on the command line, streamed to a file or standard output.
#pragma once

class QCommandLineParser;

namespace lumbrek {

// Adds -b/--batch and the options of a description to the program's command line, after the
// window's options. The parser must be given argv decoded as Latin-1, one character per byte, so
// that paths and items reach the batch as the bytes the system gave.
void addBatchOptions(QCommandLineParser& parser);

enum class BatchRequest {
    None,   // no batch option: the window starts
    Batch,  // -b/--batch
    Wrong,  // a description option without -b/--batch; the line is already on standard error
};

[[nodiscard]] BatchRequest batchRequest(const QCommandLineParser& parser);

// Runs the described generation; the exit code: 0 done, 1 when an input, the description or the
// output failed, 2 for a wrong command line. Every failure is one line on standard error.
[[nodiscard]] int runBatch(const QCommandLineParser& parser);

}  // namespace lumbrek

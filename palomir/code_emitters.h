// Z80 code for a pair of screens (machine code or assembler text), its size, and the run over a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "difference_scan.h"
#include "fast_routine.h"

namespace palomir {

enum class OutputFormat {
    Bin,  // raw machine code, ".bin"
    Inc,  // assembler source, one instruction a line, ".inc"
};

struct RunSettings {
    OutputFormat format = OutputFormat::Bin;
    ScanOrder order = ScanOrder::Linear;
    bool includeAttributes = false;
    CodeForm form = CodeForm::Default;  // Fast: each pair's FastRoutine, its size in the estimate lines
    bool estimateOnly = false;          // count sizes only, touch no file
    std::string codeFolder;  // where the code files go; empty: the folder of each pair's first screen
};

// What a run produced. The estimate lines are always complete (one per pair and the
// total); the file lists name what went wrong, each path once, in the order met.
struct RunResult {
    std::vector<std::string> estimateLines;
    std::vector<std::string> unreadableScreens;
    std::vector<std::string> unwritableCodeFiles;
    // Those of unwritableCodeFiles that were left alone because they name a screen of the list.
    std::vector<std::string> codeFilesNamingScreens;

    [[nodiscard]] bool hasFailures() const {
        return !unreadableScreens.empty() || !unwritableCodeFiles.empty();
    }
};

// Machine code of the instructions the routine is made of.
constexpr std::uint8_t kOpXorA = 0xAF;   // XOR A: A = 0
constexpr std::uint8_t kOpIncA = 0x3C;   // INC A
constexpr std::uint8_t kOpLdNnA = 0x32;  // LD (nn),A, followed by the address, low byte first
constexpr std::uint8_t kOpRet = 0xC9;    // RET

[[nodiscard]] const char* fileExtension(OutputFormat format);

// Folder of the pair's first screen file (up to and including the last '/' or '\'),
// the pair's index in decimal and the format's extension.
[[nodiscard]] std::string outputPath(const std::string& firstScreenPath, std::size_t pairIndex,
                                     OutputFormat format);

// The code file of pair `pairIndex` of the list as a run with these settings writes it: outputPath
// of the pair's first screen, or of settings.codeFolder when that is set.
[[nodiscard]] std::string codeFilePath(const std::vector<std::string>& screenPaths, std::size_t pairIndex,
                                       const RunSettings& settings);

// Whether two names reach one file: the same device and inode when both exist (links followed),
// otherwise the same path once symbolic links, "." and ".." are resolved as far as they go, so that
// a file yet to be written is found under any spelling of its name, or through a link to it.
[[nodiscard]] bool namesSameFile(const std::string& first, const std::string& second);

// Bytes of machine code of a routine with that many stores: 256 set instructions of one
// byte, three bytes per store, one RET.
[[nodiscard]] std::int32_t pairSize(std::size_t storeCount);

// The routine for a store list grouped by value (as scanDifferences gives it): XOR A,
// the stores of 0, INC A, the stores of 1, ... INC A, the stores of 255, RET.
// Both replace the content of their output.
void emitBin(const std::vector<Store>& stores, std::vector<std::uint8_t>& code);
void emitInc(const std::vector<Store>& stores, std::string& text);

[[nodiscard]] std::string estimateLine(std::size_t pairIndex, std::int32_t size);
[[nodiscard]] std::string totalLine(std::int64_t total);

// Loads pair i of the list: screen i into buffers.oldScreen, its successor into
// buffers.newScreen. A screen that fails to load leaves its buffer as the last load left it and its
// path is added to `unreadable`, each path once.
void loadPair(const ScreenList& screens, std::size_t i, ScreenBuffers& buffers,
              std::vector<std::string>& unreadable);

// Walks every pair of the list (n >= 1): loads both screens into the buffers, writes the
// pair's code file (in settings.form) unless estimateOnly is set, and lists the pair's size and
// the total.
// Paths are bytes as the system gives them. A code file replaces an older one only once all
// of it is written. A screen that fails to load leaves the buffer as the last load left it;
// the run lists it. A code file whose path names one of the list's own files is never
// written: it would overwrite a screen that later pairs still read. Code files go into
// codeFolder, under the same names, when it is set; otherwise next to the pair's first screen
// (for a frame of a picture, next to the picture).
[[nodiscard]] RunResult runGeneration(const ScreenList& screens, const RunSettings& settings,
                                      ScreenBuffers& buffers);

}  // namespace palomir

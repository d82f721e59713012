// Feeds loadScreen files of any length (empty, short, exactly a screen, longer) over a buffer that
// already holds bytes, and checks the buffer against the plain rule: the file's first
// min(length, 6912) bytes replace the buffer's leading bytes, the rest stays as it was.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "difference_scan.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>

namespace {

// One scratch file for the whole run, in memory and without a name in any folder (nothing to clean
// up); loadScreen opens it through /proc/self/fd like any path.
struct ScratchFile {
    int fd = ::memfd_create("palomir-fuzz-screen", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);

    // Replaces the file's content.
    void write(const std::vector<std::uint8_t>& bytes) const {
        if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
            std::fprintf(stderr, "cannot write the scratch file\n");
            std::abort();
        }
    }
};

const ScratchFile& scratch() {
    static const ScratchFile* file = new ScratchFile;  // lives for the whole run
    return *file;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "screen_load: %s\n", what);
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);

    // What an earlier load left in the buffer: one byte value, or a pattern stepping by a stride.
    palomir::ScreenDump buffer;
    const auto first = input.ConsumeIntegral<std::uint8_t>();
    const auto stride = input.ConsumeIntegral<std::uint8_t>();
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = static_cast<std::uint8_t>(first + stride * i);
    }

    // The file: a length up to a bit over two screens, its bytes the rest of the input repeated
    // (each round shifted, so that a long file is not one period) or, without input left, a count.
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 2 * palomir::kScreenBytes + 100);
    const std::vector<std::uint8_t> pattern = input.ConsumeRemainingBytes<std::uint8_t>();
    std::vector<std::uint8_t> file(length);
    for (std::size_t i = 0; i < length; ++i) {
        file[i] = pattern.empty()
                      ? static_cast<std::uint8_t>(i * 131 + 7)
                      : static_cast<std::uint8_t>(pattern[i % pattern.size()] + i / pattern.size());
    }
    scratch().write(file);

    palomir::ScreenDump expected = buffer;
    std::copy_n(file.begin(), std::min(length, expected.size()), expected.begin());

    if (!palomir::loadScreen(scratch().path, buffer)) {
        fail("a readable file was refused");
    }
    if (buffer != expected) {
        const auto at = static_cast<std::size_t>(
            std::mismatch(buffer.begin(), buffer.end(), expected.begin()).first - buffer.begin());
        std::fprintf(stderr, "file of %zu bytes: offset %zu holds %u, expected %u\n", length, at, buffer[at],
                     expected[at]);
        fail("the buffer differs from the rule");
    }
    return 0;
}

// Scratch folders and small file helpers for the core tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "difference_scan.h"

namespace palomir::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temp folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device random;
        for (;;) {
            // Two random numbers make a collision unlikely. When create_directory finds the folder
            // already there it returns false and another name is tried.
            path = fs::temp_directory_path() / "palomir-test-";
            path += std::to_string(random());
            path += std::to_string(random());
            if (fs::create_directory(path)) {
                break;
            }
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        fs::remove_all(path, ignored);
    }
    // Without copies, only one object removes the folder.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Only builds the path; nothing is created.
    std::string file(const std::string& name) const { return (path / name).string(); }

    fs::path path;
};

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed ASSERT here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(out.good()) << path;
}

inline void writeScreen(const std::string& path, const ScreenDump& screen) {
    writeBytes(path, std::vector<std::uint8_t>(screen.begin(), screen.end()));
}

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives no bytes rather than an error.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace palomir::testing

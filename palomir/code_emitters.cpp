// Z80 code for one pair of screens, its size estimate, and the generation run.
#include "code_emitters.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "platform/file_access.h"

namespace palomir {

const char* fileExtension(OutputFormat format) {
    switch (format) {
        case OutputFormat::Bin:
            return ".bin";
        case OutputFormat::Inc:
            return ".inc";
    }
    // Reached only when format holds a value that is neither enumerator, for example one cast from
    // an integer; such a value gets no extension.
    return "";
}

std::string outputPath(const std::string& firstScreenPath, std::size_t pairIndex, OutputFormat format) {
    // Either separator counts, so "frames\a.scr" and "frames/a.scr" both keep their folder. With
    // pair 3 in Bin, "frames/a.scr" gives "frames/3.bin", and "a.scr" with no separator gives
    // "3.bin".
    const std::size_t slash = firstScreenPath.find_last_of("/\\");
    std::string path = slash == std::string::npos ? std::string() : firstScreenPath.substr(0, slash + 1);
    path += std::to_string(pairIndex);
    path += fileExtension(format);
    return path;
}

std::int32_t pairSize(std::size_t storeCount) {
    // With 10 stores, 256 + 30 + 1 = 287 bytes. emitBin sizes its output with this, so the two
    // must keep the same instruction layout.
    return static_cast<std::int32_t>(256 + 3 * storeCount + 1);
}

void emitBin(const std::vector<Store>& stores, std::vector<std::uint8_t>& code) {
    // The buffer gets its exact final size and is then written through a raw pointer. The loop
    // writes 256 one-byte set instructions, three bytes per store and one RET, which fills it
    // exactly.
    code.resize(static_cast<std::size_t>(pairSize(stores.size())));
    std::uint8_t* out = code.data();
    std::size_t next = 0;
    for (unsigned v = 0; v < 256; ++v) {
        *out++ = v == 0 ? kOpXorA : kOpIncA;
        // next carries over from one value to the next. Each store is emitted right after the
        // instruction that makes A equal its value, so the stores must come grouped by ascending
        // value.
        for (; next < stores.size() && stores[next].value == v; ++next) {
            *out++ = kOpLdNnA;
            *out++ = static_cast<std::uint8_t>(stores[next].address & 0xFF);
            *out++ = static_cast<std::uint8_t>(stores[next].address >> 8);
        }
    }
    *out = kOpRet;
}

void emitInc(const std::vector<Store>& stores, std::string& text) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    static constexpr char kStoreLine[] = " ld($XXXX),a\r\n";  // the Xs are the address in hex
    constexpr std::size_t kStoreLineLength = sizeof kStoreLine - 1;
    constexpr std::size_t kAddressAt = 5;  // where the first X is
    text.clear();
    // Capacity for the whole text ahead of time, so the appends below never reallocate. It covers
    // the XOR A line, each INC A line, one fixed-length line per store and the RET line.
    text.reserve(8 + 255 * 13 + stores.size() * kStoreLineLength + 6);
    std::size_t next = 0;
    for (unsigned v = 0; v < 256; ++v) {
        if (v == 0) {
            text += " xor a\r\n";
        } else {
            // The comment after the semicolon holds the value A now has.
            char digits[4];
            // v is at most 255, so three digits always fit in the buffer. For example, v = 42
            // gives the line " inc a;42".
            const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
            text += " inc a;";
            text.append(digits, end);
            text += "\r\n";
        }
        for (; next < stores.size() && stores[next].value == v; ++next) {
            const std::size_t at = text.size();
            // The template line is appended and its four X characters are then overwritten in
            // place. Address 0x4A1F becomes " ld($4A1F),a".
            text.append(kStoreLine, kStoreLineLength);
            const unsigned address = stores[next].address;
            text[at + kAddressAt + 0] = kHexDigits[(address >> 12) & 0xF];
            text[at + kAddressAt + 1] = kHexDigits[(address >> 8) & 0xF];
            text[at + kAddressAt + 2] = kHexDigits[(address >> 4) & 0xF];
            text[at + kAddressAt + 3] = kHexDigits[address & 0xF];
        }
    }
    text += " ret\r\n";
}

std::string estimateLine(std::size_t pairIndex, std::int32_t size) {
    // For example, pair 3 with 287 bytes gives "3.per pic:287".
    return std::to_string(pairIndex) + ".per pic:" + std::to_string(size);
}

std::string totalLine(std::int64_t total) {
    std::string line = "total:";
    line += std::to_string(total);
    return line;
}

namespace {

namespace fs = std::filesystem;

// A path with symbolic links, "." and ".." resolved as far as the file system allows,
// so that two spellings of one file compare equal. A link whose target does not exist yet is
// followed too: a write through it creates that target.
std::string comparablePath(const std::string& path) {
    const fs::path named(kit::followedLinks(path));
    std::error_code error;
    // weakly_canonical resolves the part of the path that exists. If it fails, an absolute,
    // lexically normalised form is used instead, and if that fails too, a purely lexical one, so a
    // string is always returned.
    fs::path resolved = fs::weakly_canonical(named, error);
    if (error) {
        resolved = fs::absolute(named, error).lexically_normal();
        if (error) {
            resolved = named.lexically_normal();
        }
    }
    return resolved.string();
}

void noteOnce(std::vector<std::string>& list, const std::string& path) {
    // This is a linear search, so the list keeps the order in which paths were first met and holds
    // each path once.
    for (const std::string& known : list) {
        if (known == path) {
            return;
        }
    }
    list.push_back(path);
}

}  // namespace

std::string codeFilePath(const std::vector<std::string>& screenPaths, std::size_t pairIndex,
                         const RunSettings& settings) {
    if (settings.codeFolder.empty()) {
        return outputPath(screenPaths[pairIndex], pairIndex, settings.format);
    }
    // outputPath keeps what comes up to the last separator, so the folder ends with one.
    std::string folder = settings.codeFolder;
    // Here codeFolder is not empty, so back() is valid. For example, "out" becomes "out/", and
    // pair 3 in Bin then gives "out/3.bin".
    if (folder.back() != '/') {
        folder += '/';
    }
    return outputPath(folder, pairIndex, settings.format);
}

bool namesSameFile(const std::string& first, const std::string& second) {
    const std::optional<kit::FileId> firstId = kit::fileIdOf(first);
    const std::optional<kit::FileId> secondId = kit::fileIdOf(second);
    // Identities are compared only when both names resolve to an existing file; otherwise the
    // normalised paths are compared.
    if (firstId && secondId) {
        return *firstId == *secondId;
    }
    return comparablePath(first) == comparablePath(second);
}

void loadPair(const ScreenList& screens, std::size_t i, ScreenBuffers& buffers,
              std::vector<std::string>& unreadable) {
    // In a list of one screen the successor is the screen itself, so both buffers are loaded from
    // the same source.
    const std::size_t second = successorIndex(i, screens.size());
    if (!screens.load(i, buffers.oldScreen)) {
        noteOnce(unreadable, screens.paths()[i]);
    }
    if (!screens.load(second, buffers.newScreen)) {
        noteOnce(unreadable, screens.paths()[second]);
    }
}

RunResult runGeneration(const ScreenList& screens, const RunSettings& settings, ScreenBuffers& buffers) {
    RunResult result;
    const std::vector<std::string>& screenPaths = screens.paths();
    const std::size_t count = screenPaths.size();
    result.estimateLines.reserve(count + 1);

    // The screen paths are normalised here the same way as the code paths below, so a different
    // spelling of a screen's name is still caught. The set is built only when files will be
    // written.
    std::set<std::string> screenFiles;
    if (!settings.estimateOnly) {
        for (const std::string& path : screenPaths) {
            screenFiles.insert(comparablePath(path));
        }
    }

    std::vector<Store> stores;
    std::vector<std::uint8_t> binCode;
    std::string incText;
    FastRoutine fast;
    std::int64_t runTotal = 0;  // 64 bits: a long list must not overflow the sum
    for (std::size_t i = 0; i < count; ++i) {
        loadPair(screens, i, buffers, result.unreadableScreens);
        scanDifferences(buffers.oldScreen, buffers.newScreen, settings.order, settings.includeAttributes,
                        stores);
        if (settings.form == CodeForm::Fast) {
            // plan must run before cost() and the emitters, because they report on the last plan.
            // The same FastRoutine is replanned for every pair.
            fast.plan(stores);
        }
        const std::int32_t size =
            settings.form == CodeForm::Fast ? fast.cost().bytes : pairSize(stores.size());

        if (!settings.estimateOnly) {
            const std::string codePath = codeFilePath(screenPaths, i, settings);
            bool written = false;
            if (screenFiles.count(comparablePath(codePath)) != 0) {
                // written stays false in this branch, so the path is also noted in
                // unwritableCodeFiles.
                noteOnce(result.codeFilesNamingScreens, codePath);
            } else {
                switch (settings.format) {
                    case OutputFormat::Bin: {
                        if (settings.form == CodeForm::Fast) {
                            fast.emitBin(binCode);
                        } else {
                            emitBin(stores, binCode);
                        }
                        const std::string_view code(reinterpret_cast<const char*>(binCode.data()),
                                                    binCode.size());
                        // Only Replaced counts as success; any other outcome lists the path as
                        // unwritable.
                        written = kit::replaceFile(codePath, code) == kit::ReplaceOutcome::Replaced;
                        break;
                    }
                    case OutputFormat::Inc:
                        if (settings.form == CodeForm::Fast) {
                            fast.emitInc(incText);
                        } else {
                            emitInc(stores, incText);
                        }
                        written = kit::replaceFile(codePath, incText) == kit::ReplaceOutcome::Replaced;
                        break;
                }
            }
            if (!written) {
                noteOnce(result.unwritableCodeFiles, codePath);
            }
        }

        // The estimate line is added even when loading or writing failed. For example, pairs of 0
        // and 10 stores in the default form give 257 and 287, and a total of 544.
        result.estimateLines.push_back(estimateLine(i, size));
        runTotal += size;
    }
    result.estimateLines.push_back(totalLine(runTotal));
    return result;
}

}  // namespace palomir

// ZX Spectrum tape files, their .tap form through libspectrum, and tokenised BASIC numbers.
#include "zx_tape.h"

#include <algorithm>
#include <libspectrum.h>
#include <mutex>

namespace kit::zx {

namespace {

// The first byte of a ROM block: header blocks use kHeaderFlag and data blocks use kDataFlag.
constexpr std::uint8_t kHeaderFlag = 0x00;
constexpr std::uint8_t kDataFlag = 0xFF;
// In a BASIC line this byte follows a number's ASCII digits, ahead of its five-byte binary form.
constexpr std::uint8_t kNumberMarker = 0x0E;
// The silence after a block, as SAVE leaves it (a .tap does not keep it; other formats do).
constexpr libspectrum_dword kPauseMs = 1000;

// Appends a ROM block of the flag and the payload with its checksum; the tape owns the block.
void appendBlock(libspectrum_tape* tape, std::uint8_t flag, std::span<const std::uint8_t> payload) {
    // The block holds the flag, the payload and a checksum byte, so a 17-byte header becomes 19
    // bytes.
    const std::size_t length = payload.size() + 2;
    // The buffer comes from libspectrum's allocator because set_data hands it to the block, which
    // the tape then owns.
    auto* data = libspectrum_new(libspectrum_byte, length);
    data[0] = flag;
    std::copy(payload.begin(), payload.end(), data + 1);
    // The checksum is the XOR of the flag and every payload byte.
    std::uint8_t checksum = flag;
    for (const std::uint8_t byte : payload) {
        checksum ^= byte;
    }
    data[length - 1] = checksum;
    libspectrum_tape_block* block = libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_ROM);
    libspectrum_tape_block_set_data_length(block, length);
    libspectrum_tape_block_set_data(block, data);
    libspectrum_tape_block_set_pause(block, kPauseMs);
    libspectrum_tape_append_block(tape, block);
}

// Little-endian, low byte first: 0x1234 stores 0x34 at `at` and 0x12 after it. Bits above 16 are
// dropped.
void putWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t word) {
    bytes[at] = static_cast<std::uint8_t>(word & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>((word >> 8) & 0xFF);
}

}  // namespace

// The name is padded with spaces and cut to kNameLength. Printable ASCII is kept and any other
// byte becomes '?'. A multi-byte UTF-8 character uses one slot: for "é" (C3 A9), C3 gives '?' and
// A9 is skipped.
TapeName tapeName(const std::string& name) {
    TapeName header;
    header.fill(' ');
    std::size_t out = 0;
    for (std::size_t i = 0; i < name.size() && out < kNameLength; ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // the rest of a UTF-8 character already written as '?'
        }
        header[out++] = byte >= 0x20 && byte < 0x7F ? byte : '?';
    }
    return header;
}

// Each file becomes a header block (type at 0, name from 1, data length at 11, parameters at 13
// and 15) followed by its data block. The result is nullopt when the library did not initialise or
// the write fails.
std::optional<std::vector<std::uint8_t>> tapImage(const std::vector<TapeFile>& files) {
    if (!libspectrumReady()) {
        return std::nullopt;
    }
    libspectrum_tape* tape = libspectrum_tape_alloc();
    for (const TapeFile& file : files) {
        std::vector<std::uint8_t> header(17);
        header[0] = file.type;
        std::copy(file.name.begin(), file.name.end(), header.begin() + 1);
        putWord(header, 11, file.data.size());
        putWord(header, 13, file.first);
        putWord(header, 15, file.second);
        appendBlock(tape, kHeaderFlag, header);
        appendBlock(tape, kDataFlag, file.data);
    }
    libspectrum_byte* buffer = nullptr;
    std::size_t length = 0;
    std::optional<std::vector<std::uint8_t>> bytes;
    if (libspectrum_tape_write(&buffer, &length, tape, LIBSPECTRUM_ID_TAPE_TAP) == LIBSPECTRUM_ERROR_NONE &&
        buffer != nullptr) {
        bytes.emplace(buffer, buffer + length);
    }
    libspectrum_free(buffer);
    libspectrum_tape_free(tape);
    return bytes;
}

// Value 10 is traced as '1', '0', 0x0E, 0, 0, 0x0A, 0x00, 0x00.
void appendNumber(std::vector<std::uint8_t>& line, std::uint16_t value) {
    for (const char digit : std::to_string(value)) {
        line.push_back(static_cast<std::uint8_t>(digit));
    }
    line.insert(line.end(), {kNumberMarker, 0x00, 0x00, static_cast<std::uint8_t>(value & 0xFF),
                             static_cast<std::uint8_t>(value >> 8), 0x00});
}

// The first statement of a line has no ':' in front; every later one is separated by it.
void appendStatement(std::vector<std::uint8_t>& line, std::initializer_list<std::uint8_t> bytes) {
    if (!line.empty()) {
        line.push_back(':');
    }
    line.insert(line.end(), bytes);
}

std::vector<std::uint8_t> oneLineProgram(std::uint16_t number, const std::vector<std::uint8_t>& statements) {
    std::vector<std::uint8_t> program = {static_cast<std::uint8_t>(number >> 8),
                                         static_cast<std::uint8_t>(number & 0xFF),
                                         static_cast<std::uint8_t>(statements.size() & 0xFF),
                                         static_cast<std::uint8_t>(statements.size() >> 8)};
    program.insert(program.end(), statements.begin(), statements.end());
    return program;
}

// call_once runs libspectrum_init once, even across threads. The result is cached, so a failed
// init is never retried.
bool libspectrumReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = libspectrum_init() == LIBSPECTRUM_ERROR_NONE; });
    return ready;
}

}  // namespace kit::zx

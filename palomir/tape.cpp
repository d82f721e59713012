// The .tap tape: the tokenised BASIC loader and the ROM blocks, written with libspectrum.
#include "tape.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <libspectrum.h>
#include <span>

#include "libspectrum_ready.h"

namespace palomir {

namespace {

// The ROM's codes of the keywords the loader uses, and the marker of a number's five-byte form.
constexpr std::uint8_t kTokenScreen = 0xAA;     // SCREEN$
constexpr std::uint8_t kTokenCode = 0xAF;       // CODE
constexpr std::uint8_t kTokenUsr = 0xC0;        // USR
constexpr std::uint8_t kTokenOut = 0xDF;        // OUT
constexpr std::uint8_t kTokenLoad = 0xEF;       // LOAD
constexpr std::uint8_t kTokenPoke = 0xF4;       // POKE
constexpr std::uint8_t kTokenRandomize = 0xF9;  // RANDOMIZE
constexpr std::uint8_t kTokenClear = 0xFD;      // CLEAR
constexpr std::uint8_t kNumberMarker = 0x0E;
constexpr std::uint8_t kEndOfLine = 0x0D;

constexpr std::uint16_t kLoaderLine = 10;
// The 128K paging port, and the system variable where the 128K ROM keeps what it last sent there.
constexpr std::uint16_t kPagingPort = 32765;
constexpr std::uint16_t kPagingCopy = 23388;
constexpr std::uint8_t kBasicRom = 0x10;  // port bit 4: the 48K BASIC ROM at 0x0000

constexpr std::uint32_t kBankedStart = 0xC000;
constexpr std::uint32_t kMemoryEnd = 0x10000;
constexpr std::uint8_t kBankCount = 8;

// Header types and the flag bytes of the ROM's tape blocks.
constexpr std::uint8_t kProgramType = 0;
constexpr std::uint8_t kCodeType = 3;
constexpr std::uint8_t kHeaderFlag = 0x00;
constexpr std::uint8_t kDataFlag = 0xFF;
constexpr std::size_t kNameLength = 10;
// A CODE header's second parameter, as SAVE writes it.
constexpr std::uint16_t kCodeParameter = 32768;
// The silence after a block, as SAVE leaves it (a .tap does not keep it; other formats do).
constexpr libspectrum_dword kPauseMs = 1000;

// A number as a typed one is stored: its digits, the marker and the small-integer form (0, sign,
// low byte, high byte, 0).
void putNumber(std::vector<std::uint8_t>& line, std::uint16_t value) {
    for (const char digit : std::to_string(value)) {
        line.push_back(static_cast<std::uint8_t>(digit));
    }
    line.insert(line.end(), {kNumberMarker, 0x00, 0x00, static_cast<std::uint8_t>(value & 0xFF),
                             static_cast<std::uint8_t>(value >> 8), 0x00});
}

void putStatement(std::vector<std::uint8_t>& line, std::initializer_list<std::uint8_t> bytes) {
    if (!line.empty()) {
        line.push_back(':');
    }
    line.insert(line.end(), bytes);
}

// The statements of the loader's one line, without the line's number and length.
std::vector<std::uint8_t> loaderStatements(const TapeContent& content) {
    std::vector<std::uint8_t> line;
    putStatement(line, {kTokenClear});
    putNumber(line, content.clearAddress);
    for (const TapeCode& block : content.code) {
        if (block.bank) {
            const auto value = static_cast<std::uint16_t>(kBasicRom | *block.bank);
            putStatement(line, {kTokenPoke});
            putNumber(line, kPagingCopy);
            line.push_back(',');
            putNumber(line, value);
            putStatement(line, {kTokenOut});
            putNumber(line, kPagingPort);
            line.push_back(',');
            putNumber(line, value);
        }
        putStatement(line, {kTokenLoad, '"', '"', kTokenCode});
    }
    putStatement(line, {kTokenLoad, '"', '"', kTokenScreen});
    putStatement(line, {kTokenRandomize, kTokenUsr});
    putNumber(line, content.start);
    line.push_back(kEndOfLine);
    return line;
}

// The program as the ROM keeps it: line number high byte first, the length of the rest low byte first.
std::vector<std::uint8_t> loaderProgram(const TapeContent& content) {
    const std::vector<std::uint8_t> statements = loaderStatements(content);
    std::vector<std::uint8_t> program = {0, kLoaderLine, static_cast<std::uint8_t>(statements.size() & 0xFF),
                                         static_cast<std::uint8_t>(statements.size() >> 8)};
    program.insert(program.end(), statements.begin(), statements.end());
    return program;
}

// The name as the headers hold it: printable ASCII, anything else as one '?' per UTF-8 character,
// cut or padded with spaces to 10.
std::array<std::uint8_t, kNameLength> headerName(const std::string& name) {
    std::array<std::uint8_t, kNameLength> out;
    out.fill(' ');
    std::size_t length = 0;
    for (const char c : name) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (length == kNameLength) {
            break;
        }
        if ((byte & 0xC0) == 0x80) {
            continue;  // a UTF-8 continuation byte: its character is already a '?'
        }
        out[length++] = byte >= 0x20 && byte < 0x7F ? byte : '?';
    }
    return out;
}

struct Check {
    TapeOutcome outcome = TapeOutcome::Written;
    std::size_t block = 0;
};

Check checkContent(const TapeContent& content, std::size_t programLength) {
    const std::vector<TapeCode>& code = content.code;
    if (code.empty()) {
        return {TapeOutcome::NoCode};
    }
    if (content.clearAddress < kBasicProgramAddress + programLength + kLoaderRoom) {
        return {TapeOutcome::ClearTooLow};
    }
    const bool banked =
        std::any_of(code.begin(), code.end(), [](const TapeCode& b) { return b.bank.has_value(); });
    for (std::size_t i = 0; i < code.size(); ++i) {
        const TapeCode& block = code[i];
        const std::uint32_t end = block.address + static_cast<std::uint32_t>(block.bytes.size());
        if (block.bytes.empty()) {
            return {TapeOutcome::EmptyBlock, i};
        }
        if (block.bytes.size() > kMemoryEnd || end > kMemoryEnd) {
            return {TapeOutcome::PastTheTop, i};
        }
        if (block.address <= content.clearAddress) {
            return {TapeOutcome::BelowClear, i};
        }
        if (block.bank ? *block.bank >= kBankCount || *block.bank == 2 || *block.bank == 5 ||
                             block.address < kBankedStart
                       : banked && end > kBankedStart) {
            return {TapeOutcome::WrongBank, i};
        }
        for (std::size_t j = 0; j < i; ++j) {
            const TapeCode& other = code[j];
            const std::uint32_t otherEnd = other.address + static_cast<std::uint32_t>(other.bytes.size());
            if (other.bank == block.bank && block.address < otherEnd && other.address < end) {
                return {TapeOutcome::Overlap, i};
            }
        }
    }
    // The bank the last OUT left paged is the one at 0xC000 when the player starts.
    std::optional<std::uint8_t> lastBank;
    for (const TapeCode& block : code) {
        if (block.bank) {
            lastBank = block.bank;
        }
    }
    const bool started = std::any_of(code.begin(), code.end(), [&](const TapeCode& block) {
        return (!block.bank || block.bank == lastBank) && content.start >= block.address &&
               content.start < block.address + block.bytes.size();
    });
    if (!started) {
        return {TapeOutcome::StartNotLoaded};
    }
    return {};
}

// Appends a ROM block of the flag and the payload with its checksum; the tape owns the block.
void appendBlock(libspectrum_tape* tape, std::uint8_t flag, std::span<const std::uint8_t> payload) {
    const std::size_t length = payload.size() + 2;
    auto* data = libspectrum_new(libspectrum_byte, length);
    data[0] = flag;
    std::copy(payload.begin(), payload.end(), data + 1);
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

void putWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t word) {
    bytes[at] = static_cast<std::uint8_t>(word & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>((word >> 8) & 0xFF);
}

// A header (its 17 bytes) and then the data it announces.
void appendFile(libspectrum_tape* tape, std::uint8_t type, const std::array<std::uint8_t, kNameLength>& name,
                std::uint16_t first, std::uint16_t second, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> header(17);
    header[0] = type;
    std::copy(name.begin(), name.end(), header.begin() + 1);
    putWord(header, 11, data.size());
    putWord(header, 13, first);
    putWord(header, 15, second);
    appendBlock(tape, kHeaderFlag, header);
    appendBlock(tape, kDataFlag, data);
}

}  // namespace

TapeResult buildTape(const TapeContent& content) {
    TapeResult result;
    const std::vector<std::uint8_t> program = loaderProgram(content);
    const Check check = checkContent(content, program.size());
    result.outcome = check.outcome;
    result.block = check.block;
    if (result.outcome != TapeOutcome::Written) {
        return result;
    }
    if (!libspectrumReady()) {
        result.outcome = TapeOutcome::EncodeFailed;
        return result;
    }

    const auto name = headerName(content.name);
    libspectrum_tape* tape = libspectrum_tape_alloc();
    // A program header's parameters: the autostart line and where the variables start (right after
    // the program: there are none).
    appendFile(tape, kProgramType, name, kLoaderLine, static_cast<std::uint16_t>(program.size()), program);
    for (const TapeCode& block : content.code) {
        appendFile(tape, kCodeType, name, block.address, kCodeParameter, block.bytes);
    }
    appendFile(tape, kCodeType, name, kScreenAddress, kCodeParameter, content.firstScreen);

    libspectrum_byte* buffer = nullptr;
    std::size_t length = 0;
    const bool written =
        libspectrum_tape_write(&buffer, &length, tape, LIBSPECTRUM_ID_TAPE_TAP) == LIBSPECTRUM_ERROR_NONE &&
        buffer != nullptr;
    if (written) {
        result.bytes.assign(buffer, buffer + length);
    } else {
        result.outcome = TapeOutcome::EncodeFailed;
    }
    libspectrum_free(buffer);
    libspectrum_tape_free(tape);
    return result;
}

}  // namespace palomir

// The .tap tape of an animation: its tokenised BASIC loader, the code blocks and the screen.
#include "tape.h"

#include <algorithm>
#include <optional>

#include "platform/zx_tape.h"

namespace palomir {

namespace {

// The ROM's codes of the keywords the loader uses.
constexpr std::uint8_t kTokenScreen = 0xAA;     // SCREEN$
constexpr std::uint8_t kTokenCode = 0xAF;       // CODE
constexpr std::uint8_t kTokenUsr = 0xC0;        // USR
constexpr std::uint8_t kTokenOut = 0xDF;        // OUT
constexpr std::uint8_t kTokenLoad = 0xEF;       // LOAD
constexpr std::uint8_t kTokenPoke = 0xF4;       // POKE
constexpr std::uint8_t kTokenRandomize = 0xF9;  // RANDOMIZE
constexpr std::uint8_t kTokenClear = 0xFD;      // CLEAR

constexpr std::uint16_t kLoaderLine = 10;
// The 128K paging port, and the system variable where the 128K ROM keeps what it last sent there.
constexpr std::uint16_t kPagingPort = 32765;
constexpr std::uint16_t kPagingCopy = 23388;
constexpr std::uint8_t kBasicRom = 0x10;  // port bit 4: the 48K BASIC ROM at 0x0000

constexpr std::uint32_t kBankedStart = 0xC000;
constexpr std::uint32_t kMemoryEnd = 0x10000;
constexpr std::uint8_t kBankCount = 8;

// The statements of the loader's one line, without the line's number and length.
std::vector<std::uint8_t> loaderStatements(const TapeContent& content) {
    std::vector<std::uint8_t> line;
    kit::zx::appendStatement(line, {kTokenClear});
    kit::zx::appendNumber(line, content.clearAddress);
    for (const TapeCode& block : content.code) {
        if (block.bank) {
            const auto value = static_cast<std::uint16_t>(kBasicRom | *block.bank);
            kit::zx::appendStatement(line, {kTokenPoke});
            kit::zx::appendNumber(line, kPagingCopy);
            line.push_back(',');
            kit::zx::appendNumber(line, value);
            kit::zx::appendStatement(line, {kTokenOut});
            kit::zx::appendNumber(line, kPagingPort);
            line.push_back(',');
            kit::zx::appendNumber(line, value);
        }
        kit::zx::appendStatement(line, {kTokenLoad, '"', '"', kTokenCode});
    }
    kit::zx::appendStatement(line, {kTokenLoad, '"', '"', kTokenScreen});
    kit::zx::appendStatement(line, {kTokenRandomize, kTokenUsr});
    kit::zx::appendNumber(line, content.start);
    line.push_back(kit::zx::kEndOfLine);
    return line;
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

}  // namespace

TapeResult buildTape(const TapeContent& content) {
    TapeResult result;
    const std::vector<std::uint8_t> program = kit::zx::oneLineProgram(kLoaderLine, loaderStatements(content));
    const Check check = checkContent(content, program.size());
    result.outcome = check.outcome;
    result.block = check.block;
    if (result.outcome != TapeOutcome::Written) {
        return result;
    }
    const kit::zx::TapeName name = kit::zx::tapeName(content.name);
    // A program header's parameters: the autostart line and where the variables start (right after
    // the program: there are none).
    std::vector<kit::zx::TapeFile> files = {
        {kit::zx::kProgramFile, name, kLoaderLine, static_cast<std::uint16_t>(program.size()), program}};
    for (const TapeCode& block : content.code) {
        files.push_back({kit::zx::kCodeFile, name, block.address, kit::zx::kCodeParameter, block.bytes});
    }
    files.push_back({kit::zx::kCodeFile, name, kScreenAddress, kit::zx::kCodeParameter, content.firstScreen});
    std::optional<std::vector<std::uint8_t>> bytes = kit::zx::tapImage(files);
    if (!bytes) {
        result.outcome = TapeOutcome::EncodeFailed;
        return result;
    }
    result.bytes = std::move(*bytes);
    return result;
}

}  // namespace palomir

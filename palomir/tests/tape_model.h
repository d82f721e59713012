// A .tap read back as the ROM would read it, and a model of its loader running on a 128K machine:
// shared by the tape's tests and the tests that play a tape's animation.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <libspectrum.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace palomir::testing {

// The blocks of a .tap as libspectrum reads them: flag, payload, checksum.
inline std::vector<std::vector<std::uint8_t>> readTape(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::vector<std::uint8_t>> blocks;
    libspectrum_tape* tape = libspectrum_tape_alloc();
    EXPECT_EQ(libspectrum_tape_read(tape, bytes.data(), bytes.size(), LIBSPECTRUM_ID_TAPE_TAP, nullptr),
              LIBSPECTRUM_ERROR_NONE);
    libspectrum_tape_iterator it = nullptr;
    for (libspectrum_tape_block* block = libspectrum_tape_iterator_init(&it, tape); block != nullptr;
         block = libspectrum_tape_iterator_next(&it)) {
        EXPECT_EQ(libspectrum_tape_block_type(block), LIBSPECTRUM_TAPE_BLOCK_ROM);
        const libspectrum_byte* data = libspectrum_tape_block_data(block);
        blocks.emplace_back(data, data + libspectrum_tape_block_data_length(block));
    }
    libspectrum_tape_free(tape);
    return blocks;
}

inline std::uint16_t word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// One file on the tape, checked as the ROM checks it: a 19-byte header block (flag 0x00) and a data
// block (flag 0xFF) of the length it announces, each with an XOR checksum of 0 over the whole block.
struct TapeFile {
    std::uint8_t type = 0;
    std::string name;
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::vector<std::uint8_t> data;
};

inline std::vector<TapeFile> tapeFiles(const std::vector<std::uint8_t>& bytes) {
    const auto blocks = readTape(bytes);
    EXPECT_EQ(blocks.size() % 2, 0u);
    std::vector<TapeFile> files;
    for (std::size_t i = 0; i + 1 < blocks.size(); i += 2) {
        const auto& header = blocks[i];
        const auto& data = blocks[i + 1];
        for (const auto* block : {&header, &data}) {
            std::uint8_t sum = 0;
            for (const std::uint8_t byte : *block) {
                sum ^= byte;
            }
            EXPECT_EQ(sum, 0) << "block " << (block == &header ? i : i + 1);
        }
        if (header.size() != 19 || header[0] != 0x00 || data.size() < 2 || data[0] != 0xFF ||
            word(header, 12) != data.size() - 2) {
            ADD_FAILURE() << "file " << i / 2 << ": not a header and its data";
            return files;
        }
        files.push_back({header[1], std::string(header.begin() + 2, header.begin() + 12), word(header, 14),
                         word(header, 16), std::vector<std::uint8_t>(data.begin() + 1, data.end() - 1)});
    }
    return files;
}

// The loader program's one line as its statements, each number checked against its five-byte form.
struct Listing {
    std::uint16_t line = 0;
    std::vector<std::string> statements;
};

inline Listing list(const std::vector<std::uint8_t>& program) {
    const std::map<std::uint8_t, std::string> keywords = {
        {0xAA, "SCREEN$"}, {0xAF, "CODE"}, {0xC0, "USR"},       {0xDF, "OUT"},
        {0xEF, "LOAD"},    {0xF4, "POKE"}, {0xF9, "RANDOMIZE"}, {0xFD, "CLEAR"},
    };
    Listing listing;
    if (program.size() < 5 || word(program, 2) != program.size() - 4 || program.back() != 0x0D) {
        ADD_FAILURE() << "not one line";
        return listing;
    }
    listing.line = static_cast<std::uint16_t>(program[0] << 8 | program[1]);
    std::string statement;
    const auto finish = [&] {
        listing.statements.push_back(statement);
        statement.clear();
    };
    for (std::size_t i = 4; i + 1 < program.size(); ++i) {
        const std::uint8_t byte = program[i];
        if (byte == ':') {
            finish();
        } else if (keywords.contains(byte)) {
            statement += (statement.empty() || statement.back() == ' ' ? "" : " ") + keywords.at(byte) + " ";
        } else if (byte >= '0' && byte <= '9') {
            std::string digits;
            while (program[i] >= '0' && program[i] <= '9') {
                digits += static_cast<char>(program[i++]);
            }
            const long value = std::stol(digits);
            if (i + 6 > program.size()) {
                ADD_FAILURE() << digits << ": no five-byte form";
                return listing;
            }
            const std::vector<std::uint8_t> form(program.begin() + static_cast<std::ptrdiff_t>(i),
                                                 program.begin() + static_cast<std::ptrdiff_t>(i + 6));
            EXPECT_EQ(form, (std::vector<std::uint8_t>{0x0E, 0, 0, static_cast<std::uint8_t>(value & 0xFF),
                                                       static_cast<std::uint8_t>(value >> 8), 0}))
                << digits;
            i += 5;
            statement += digits;
        } else if (byte == '"' || byte == ',') {
            statement += static_cast<char>(byte);
        } else {
            ADD_FAILURE() << "byte " << int{byte} << " at " << i;
        }
    }
    finish();
    for (std::string& s : listing.statements) {
        while (!s.empty() && s.back() == ' ') {
            s.pop_back();
        }
    }
    return listing;
}

// The loader run on a model of a 128K machine in 128 BASIC: LOADs take the tape's files in turn and
// put them where their headers say, in the bank paged at 0xC000. The ROM sends the port again from
// its copy at 23388 whenever it swaps ROMs, so an OUT that disagrees with that copy would not hold.
struct Machine128 {
    std::array<std::array<std::uint8_t, 0x4000>, 8> banks{};
    std::uint8_t port = 0x00;  // bank 0 paged, as 128 BASIC leaves it
    std::uint8_t portCopy = 0x00;
    std::uint16_t clear = 0;
    std::optional<std::uint16_t> usr;

    std::uint8_t* at(std::size_t address) {
        const std::uint8_t bank = address >= 0xC000 ? port & 7 : address >= 0x8000 ? 2 : 5;
        return &banks[bank][address & 0x3FFF];
    }
};

inline Machine128 runLoader(const std::vector<TapeFile>& files) {
    Machine128 machine;
    const Listing listing = list(files.at(0).data);
    std::size_t next = 1;
    const auto load = [&](const std::string& statement) {
        if (next == files.size()) {
            ADD_FAILURE() << statement << ": the tape has ended";
            return;
        }
        const TapeFile& file = files[next++];
        EXPECT_EQ(file.type, 3) << statement;
        EXPECT_EQ(machine.port, machine.portCopy) << statement;
        for (std::size_t i = 0; i < file.data.size(); ++i) {
            *machine.at(file.first + i) = file.data[i];
        }
    };
    for (const std::string& statement : listing.statements) {
        unsigned a = 0;
        unsigned b = 0;
        if (std::sscanf(statement.c_str(), "CLEAR %u", &a) == 1) {
            machine.clear = static_cast<std::uint16_t>(a);
        } else if (std::sscanf(statement.c_str(), "POKE 23388,%u", &a) == 1) {
            machine.portCopy = static_cast<std::uint8_t>(a);
        } else if (std::sscanf(statement.c_str(), "OUT %u,%u", &a, &b) == 2 && a == 32765) {
            machine.port = static_cast<std::uint8_t>(b);
        } else if (statement == "LOAD \"\" CODE") {
            EXPECT_GT(files.at(next).first, machine.clear) << "code in BASIC's memory";
            load(statement);
        } else if (statement == "LOAD \"\" SCREEN$") {
            EXPECT_EQ(files.at(next).first, 16384);
            EXPECT_EQ(files.at(next).data.size(), 6912u);
            load(statement);
        } else if (std::sscanf(statement.c_str(), "RANDOMIZE USR %u", &a) == 1) {
            machine.usr = static_cast<std::uint16_t>(a);
            EXPECT_EQ(&statement, &listing.statements.back()) << "the player never returns";
        } else {
            ADD_FAILURE() << "unexpected statement " << statement;
        }
    }
    EXPECT_EQ(next, files.size()) << "files left on the tape";
    return machine;
}

}  // namespace palomir::testing

// A runnable 48K or 128K snapshot: the first screen, the routines of every pair and a small player.
#include "snapshot.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <libspectrum.h>
#include <span>
#include <string_view>

#include "platform/file_access.h"
#include "platform/zx_tape.h"
#include "tape.h"

namespace palomir {

namespace {

// Everything the snapshot holds, before it is written in a format.
struct Layout {
    SnapshotResult result;
    std::optional<MemoryImage> image;  // on Written
};

// Loads the screens, makes every pair's routine and lays them out for the machine asked for, or for
// the 48K machine when they fit there and the 128K one otherwise.
Layout layOut(const ScreenList& screens, const RunSettings& settings, int framesPerStep,
              std::optional<Machine> machine, std::uint16_t floor) {
    Layout layout;
    SnapshotResult& result = layout.result;
    const std::size_t count = screens.size();
    result.report.screenCount = count;

    // The same loads, scans and emits as runGeneration does, into one pair of buffers.
    ScreenBuffers buffers;
    ScreenDump firstScreen{};
    std::vector<Store> stores;
    FastRoutine fast;
    std::vector<std::vector<std::uint8_t>> routines(count);
    for (std::size_t i = 0; i < count; ++i) {
        loadPair(screens, i, buffers, result.unreadableScreens);
        if (i == 0) {
            firstScreen = buffers.oldScreen;
        }
        scanDifferences(buffers.oldScreen, buffers.newScreen, settings.order, settings.includeAttributes,
                        stores);
        SnapshotPair pair;
        if (settings.form == CodeForm::Fast) {
            fast.plan(stores);
            fast.emitBin(routines[i]);
            pair.tStates = fast.cost().tStates;
        } else {
            emitBin(stores, routines[i]);
            pair.tStates = routineTStates(stores.size());
        }
        pair.bytes = static_cast<std::int32_t>(routines[i].size());
        pair.longerThanFrame = pair.tStates > kFrameTStates48;  // the 48K frame until the machine is known
        result.report.pairs.push_back(pair);
    }
    if (!result.unreadableScreens.empty()) {
        result.outcome = SnapshotOutcome::UnreadableScreens;
        return layout;
    }

    PlayerSettings player;
    player.keepHl = settings.form == CodeForm::Fast;
    player.framesPerStep = framesPerStep;
    player.floor = floor;
    LayoutNeeds needs;
    for (const Machine candidate : {Machine::K48, Machine::K128}) {
        if (!machine || *machine == candidate) {
            layout.image = layOutMemory(candidate, firstScreen, routines, player, needs);
            if (layout.image) {
                break;
            }
        }
    }
    result.report.bytesUsed = needs.needed;
    result.report.bytesFree = needs.available - needs.needed;
    if (!layout.image) {
        result.outcome = SnapshotOutcome::TooLarge;
        result.bytesNeeded = needs.needed;
        result.bytesAvailable = needs.available;
        return layout;
    }
    const MemoryImage& image = *layout.image;
    result.report.machine = image.machine;
    result.report.contendedBytes = image.contendedBytes;
    result.report.banks = image.bankUse;
    const std::int64_t frame = image.machine == Machine::K48 ? kFrameTStates48 : kFrameTStates128;
    for (SnapshotPair& pair : result.report.pairs) {
        pair.longerThanFrame = pair.tStates > frame;
    }
    return layout;
}

// Writes the machine state of the image in the format; false when libspectrum fails.
bool encode(const MemoryImage& image, SnapshotFormat format, std::vector<std::uint8_t>& bytes) {
    if (!kit::zx::libspectrumReady()) {
        return false;
    }
    libspectrum_snap* snap = libspectrum_snap_alloc();
    const bool paged = image.machine == Machine::K128;
    libspectrum_snap_set_machine(snap, paged ? LIBSPECTRUM_MACHINE_128 : LIBSPECTRUM_MACHINE_48);
    // A 48K machine has pages 5, 2 and 0 at 0x4000, 0x8000 and 0xC000; a 128K one all eight. The
    // snapshot owns them and frees them with itself.
    for (int page = 0; page < 8; ++page) {
        if (!paged && page != 5 && page != 2 && page != 0) {
            continue;
        }
        auto* data = libspectrum_new(libspectrum_byte, 0x4000);
        std::memcpy(data, image.banks.data() + static_cast<std::size_t>(page) * 0x4000, 0x4000);
        libspectrum_snap_set_pages(snap, page, data);
    }
    if (paged) {
        libspectrum_snap_set_out_128_memoryport(snap, 0x10);  // bank 0, the normal screen, the 48K ROM
    }
    libspectrum_snap_set_pc(snap, image.playerAddress);
    libspectrum_snap_set_sp(snap, image.stackTop);
    libspectrum_snap_set_im(snap, 1);
    libspectrum_snap_set_iff1(snap, 0);
    libspectrum_snap_set_iff2(snap, 0);
    libspectrum_snap_set_i(snap, 0x3F);
    libspectrum_snap_set_out_ula(snap, 0);

    libspectrum_byte* buffer = nullptr;
    std::size_t length = 0;
    int flags = 0;
    const libspectrum_id_t type =
        format == SnapshotFormat::Z80 ? LIBSPECTRUM_ID_SNAPSHOT_Z80 : LIBSPECTRUM_ID_SNAPSHOT_SNA;
    const libspectrum_error error = libspectrum_snap_write(&buffer, &length, &flags, snap, type, nullptr, 0);
    const bool written = error == LIBSPECTRUM_ERROR_NONE && buffer != nullptr;
    if (written) {
        bytes.assign(buffer, buffer + length);
    }
    libspectrum_free(buffer);
    libspectrum_snap_free(snap);
    return written;
}

// The tape of the image: the table, the code below 0xC000 with the fixed part, and on 128K each paged
// bank's code, loaded at their places; the first screen last; the player started. False when the tape
// cannot be made (the layout keeps every block above the loader, so only libspectrum can fail).
bool encodeTape(const MemoryImage& image, const std::string& name, std::vector<std::uint8_t>& bytes) {
    const auto block = [&image](std::uint32_t from, std::uint32_t to, std::optional<std::uint8_t> bank) {
        TapeCode code;
        code.address = static_cast<std::uint16_t>(from);
        code.bank = bank;
        for (std::uint32_t address = from; address < to; ++address) {
            code.bytes.push_back(
                image.banks[bankOffset(static_cast<std::uint16_t>(address), bank.value_or(0))]);
        }
        return code;
    };
    const bool paged = image.machine == Machine::K128;
    const std::uint32_t top = paged ? 0xC000 : 0x10000;
    TapeContent content;
    content.name = name;
    content.clearAddress = static_cast<std::uint16_t>(image.tableAddress - 1);
    content.start = image.playerAddress;
    if (image.tableEnd == image.lowestCode) {
        content.code.push_back(block(image.tableAddress, top, std::nullopt));
    } else {
        content.code.push_back(block(image.tableAddress, image.tableEnd, std::nullopt));
        content.code.push_back(block(image.lowestCode, top, std::nullopt));
    }
    for (const BankUse& use : image.bankUse) {
        if (use.code > 0 && use.bank != 2 && use.bank != 5) {
            content.code.push_back(block(0xC000, 0xC000 + static_cast<std::uint32_t>(use.code),
                                         static_cast<std::uint8_t>(use.bank)));
        }
    }
    std::copy_n(image.banks.begin() + static_cast<std::ptrdiff_t>(bankOffset(0x4000, 0)), kScreenBytes,
                content.firstScreen.begin());
    TapeResult tape = buildTape(content);
    if (tape.outcome != TapeOutcome::Written) {
        return false;
    }
    bytes = std::move(tape.bytes);
    return true;
}

}  // namespace

std::string groupedDigits(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

std::optional<SnapshotFormat> snapshotFormatOf(const std::string& path) {
    if (path.size() < 4) {
        return std::nullopt;
    }
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (extension == ".z80") {
        return SnapshotFormat::Z80;
    }
    if (extension == ".sna") {
        return SnapshotFormat::Sna;
    }
    if (extension == ".tap") {
        return SnapshotFormat::Tap;
    }
    return std::nullopt;
}

std::int64_t routineTStates(std::size_t storeCount) {
    // XOR A and 255 INC A at 4 each, 13 per LD (nn),A, 10 for the RET.
    return 4 + 255 * 4 + 13 * static_cast<std::int64_t>(storeCount) + 10;
}

SnapshotResult buildSnapshot(const ScreenList& screens, const RunSettings& settings, int framesPerStep,
                             SnapshotFormat format, std::vector<std::uint8_t>& bytes,
                             std::optional<Machine> machine, const std::string& tapeName) {
    const bool tape = format == SnapshotFormat::Tap;
    Layout layout = layOut(screens, settings, framesPerStep, machine, tape ? kTapeFloor : 0x5B00);
    if (layout.result.outcome != SnapshotOutcome::Written) {
        return layout.result;
    }
    const bool encoded =
        tape ? encodeTape(*layout.image, tapeName, bytes) : encode(*layout.image, format, bytes);
    if (!encoded) {
        layout.result.outcome = SnapshotOutcome::UnwritableFile;
    }
    return layout.result;
}

SnapshotResult writeSnapshot(const ScreenList& screens, const RunSettings& settings, int framesPerStep,
                             const std::string& snapshotPath, std::optional<Machine> machine) {
    const std::optional<SnapshotFormat> format = snapshotFormatOf(snapshotPath);
    SnapshotResult result;
    if (!format) {
        result.outcome = SnapshotOutcome::UnknownFormat;
        return result;
    }
    // The screens would be read before the snapshot is written, but the listed screen would be lost.
    if (kit::namesOneOf(snapshotPath, screens.paths())) {
        result.outcome = SnapshotOutcome::NamesAScreen;
        return result;
    }
    std::vector<std::uint8_t> bytes;
    const std::size_t slash = snapshotPath.rfind('/');
    std::string name = snapshotPath.substr(slash == std::string::npos ? 0 : slash + 1);
    name = name.substr(0, name.size() - 4);  // without the extension, which snapshotFormatOf found
    result = buildSnapshot(screens, settings, framesPerStep, *format, bytes, machine, name);
    if (result.outcome != SnapshotOutcome::Written) {
        return result;
    }
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (kit::replaceFile(snapshotPath, data) != kit::ReplaceOutcome::Replaced) {
        result.outcome = SnapshotOutcome::UnwritableFile;
    }
    return result;
}

std::vector<std::string> reportLines(const SnapshotReport& report) {
    std::vector<std::string> lines;
    lines.reserve(report.pairs.size() + 1);
    lines.push_back(groupedDigits(static_cast<std::int64_t>(report.screenCount)) +
                    (report.screenCount == 1 ? " screen, " : " screens, ") + groupedDigits(report.bytesUsed) +
                    " bytes used, " + groupedDigits(report.bytesFree) + " bytes free");
    lines.push_back(std::string(report.machine == Machine::K48 ? "48K" : "128K") + ", " +
                    groupedDigits(report.contendedBytes) + " bytes of code in contended memory");
    for (const BankUse& bank : report.banks) {
        if (bank.code > 0) {
            lines.push_back("bank " + std::to_string(bank.bank) + ": " + groupedDigits(bank.code) +
                            " bytes of code, " + groupedDigits(bank.free) + " bytes free");
        }
    }
    for (std::size_t i = 0; i < report.pairs.size(); ++i) {
        const SnapshotPair& pair = report.pairs[i];
        std::string line = "pair " + std::to_string(i) + ": " + groupedDigits(pair.bytes) + " bytes, " +
                           groupedDigits(pair.tStates) + " T-states";
        if (pair.longerThanFrame) {
            line += " \u2014 longer than a frame";
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace palomir

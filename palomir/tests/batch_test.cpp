// The batch run of the built program, started with no display: its output, its files, its errors
// and its exit codes, and the code files it writes against those of the window's run.
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "drop_events.h"
#include "file_faults.h"
#include "generator_window.h"
#include "modal_dialogs.h"
#include "run_program.h"
#include "screen_pictures.h"
#include "snapshot.h"

namespace {

namespace fs = std::filesystem;

// Starts the built program with these arguments (bytes) and no display, in `folder`, and waits.
kit_test::ProgramRun runPalomir(const std::vector<std::string>& arguments, const std::string& folder) {
    // The working folder is set to the row's scratch folder, so relative screen names such as
    // "-a.scr" and "b.scr", and code files written without --output-dir, resolve inside it.
    kit_test::ProgramStart start;
    start.folder = folder;
    return kit_test::runProgram(palomir_EXECUTABLE, arguments, start);
}

// Every "@" replaced by the folder.
std::string in(const std::string& folder, std::string text) {
    // Each search resumes just past the text that was put in. An "@" inside the folder's own path
    // is therefore never replaced again, and the loop always ends. Example: folder "/t", text
    // "@/a.scr@": the first "@" at 0 becomes "/t", the next search starts at 0 + 2 and finds the
    // "@" now at 7.
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.size())) {
        text.replace(at, 1, folder);
    }
    return text;
}

// Builds a 6912-byte screen of zeros and sets each given offset to its byte. Offset 0 is the first
// bitmap byte, which the routines store at 0x4000. Offsets from 6144 on are the attribute bytes,
// so 6145 is the attribute of cell (1, 0). Offsets must lie below 6912.
std::string screenWith(std::initializer_list<std::pair<int, char>> bytes) {
    std::string screen(6912, '\0');
    for (const auto& [offset, byte] : bytes) {
        screen[static_cast<std::size_t>(offset)] = byte;
    }
    return screen;
}

// A fresh folder, removed with all in it at the end of the scope: QTemporaryDir reads names
// through QString and cannot remove one that is not UTF-8.
class ScratchFolder {
public:
    // `path` is initialised from `dir`. This depends on `dir` being declared first, because
    // members are built in declaration order.
    ScratchFolder() : path(dir.path().toStdString()) {}
    ~ScratchFolder() {
        // The error_code overload keeps a failed removal from throwing out of a destructor. A
        // folder that cannot be fully removed is left behind silently.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // Copying is removed because each copy would remove the same folder when it goes out of scope.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Must stay above `path`, which reads it during construction.
    QTemporaryDir dir;
    const std::string path;
};

// The routines between a screen with 0xFF at 0x4000 and one of zeros, each way.
const std::string kToZero = std::string("\xAF\x32\x00\x40", 4) + std::string(255, '\x3C') + "\xC9";
// Both routines are 1 + 255 + 3 + 1 = 260 bytes, the figure each pair shows in kLines. kToZero
// stores the zero that XOR A gives and then runs the 255 INC A. kToFF runs the 255 INC A first,
// taking A from 0 to 0xFF, and then stores it.
const std::string kToFF = "\xAF" + std::string(255, '\x3C') + std::string("\x32\x00\x40\xC9", 4);
// The estimate lines for the two pairs a.scr to b.scr and b.scr back to a.scr. Each line is
// "<pair>.per pic:<bytes>", and the total is 260 + 260 = 520.
constexpr char kLines[] = "0.per pic:260\n1.per pic:260\ntotal:520\n";

// A run of the program from a folder "@" made for it: its arguments, and what it must give.
struct CommandLineRow {
    // Printed by QVERIFY2 when the row fails, so each row's name should be unique.
    const char* name;
    std::vector<std::string> arguments;
    // The rows use 0 for success, 1 when a file cannot be read or written, and 2 when the
    // arguments themselves are refused.
    int exitCode;
    std::string out;
    std::string err;
    // Each file is compared whole, byte for byte, after "@" is replaced in its path.
    std::vector<std::pair<std::string, std::string>> files;  // path and whole content
    // Paths that must not exist after the run. This is how rows show that a refused run wrote
    // nothing.
    std::vector<std::string> absent;
};

// Each row runs in a fresh folder "@" made by makeCommandLineFolder.
std::vector<CommandLineRow> commandLineRows() {
    // Two screens make two pairs, the first to the second and the second back to the first, so
    // a.scr then b.scr gives 0.bin = kToZero and 1.bin = kToFF. Rows with exit code 2 expect no
    // output at all. Rows with exit code 1 show either a run that goes on past an unreadable
    // screen or a write that is refused before any file is written.
    return {

        {"bin by default",
         {"-b", "@/a.scr", "@/b.scr"},
         0,
         kLines,
         "",
         {{"@/0.bin", kToZero}, {"@/1.bin", kToFF}},
         {}},
        {"options before and after the files, long and short",
         {"@/a.scr", "--way", "2", "--batch", "--format=bin", "@/b.scr"},
         0,
         kLines,
         "",
         {{"@/0.bin", kToZero}, {"@/1.bin", kToFF}},
         {}},
        {"inc, one screen with itself",
         {"--batch", "--format", "inc", "--attributes", "@/b.scr"},
         0,
         "0.per pic:257\ntotal:257\n",
         "",
         {},
         {"@/0.bin"}},
        {"estimate only writes no file",
         {"-b", "--estimate", "@/a.scr", "@/b.scr"},
         0,
         kLines,
         "",
         {},
         {"@/0.bin", "@/1.bin"}},
        {"estimate lines to a file",
         {"-b", "-o", "@/lines.txt", "--estimate", "@/a.scr", "@/b.scr"},
         0,
         "",
         "",
         {{"@/lines.txt", kLines}},
         {}},
        {"code files into another folder",
         {"-b", "--output-dir", "@/out", "@/a.scr", "@/b.scr"},
         0,
         kLines,
         "",
         {{"@/out/0.bin", kToZero}, {"@/out/1.bin", kToFF}},
         {"@/0.bin"}},
        {"relative names, one like an option after --",
         {"-b", "--", "-a.scr", "b.scr"},
         0,
         kLines,
         "",
         {{"@/0.bin", kToZero}, {"@/1.bin", kToFF}},
         {}},
        {"missing screen: the run goes on",
         {"-b", "@/missing.scr", "@/a.scr"},
         1,
         "0.per pic:260\n1.per pic:257\ntotal:517\n",
         "palomir: @/missing.scr: Can't read screen file\n",
         {{"@/0.bin", kToFF}},
         {}},
        {"a folder as screen",
         {"-b", "@/out"},
         1,
         "0.per pic:257\ntotal:257\n",
         "palomir: @/out: Can't read screen file\n",
         {},
         {}},
        {"unwritable code file",
         {"-b", "--output-dir", "@/blocked", "@/a.scr", "@/b.scr"},
         1,
         kLines,
         "palomir: @/blocked/0.bin: Can't write code file\n",
         {{"@/blocked/1.bin", kToFF}},
         {}},
        {"code file that is a screen",
         {"-b", "@/a.scr", "@/shots/0.bin", "--output-dir", "@/shots"},
         1,
         kLines,
         "palomir: @/shots/0.bin: Can't write code file (would overwrite a screen file of the list)\n",
         {{"@/shots/0.bin", screenWith({})}, {"@/shots/1.bin", kToFF}},
         {}},
        {"output file in a missing folder",
         {"-b", "-o", "@/nowhere/lines.txt", "@/a.scr", "@/b.scr"},
         1,
         "",
         "palomir: @/nowhere/lines.txt: Can't write output file\n",
         {{"@/0.bin", kToZero}},
         {}},
        {"missing code folder",
         {"-b", "--output-dir", "@/nowhere", "@/a.scr"},
         1,
         "",
         "palomir: @/nowhere: No such folder\n",
         {},
         {"@/0.bin", "@/nowhere"}},
        {"output file that is a screen",
         {"-b", "--output", "@/a.scr", "@/a.scr", "@/b.scr"},
         1,
         "",
         "palomir: @/a.scr: Can't write output file (would overwrite a screen file of the list)\n",
         {{"@/a.scr", screenWith({{0, '\xFF'}})}},
         {"@/0.bin"}},
        {"output file that links to a screen",
         {"-b", "-o", "@/link.scr", "@/a.scr", "@/b.scr"},
         1,
         "",
         "palomir: @/link.scr: Can't write output file (would overwrite a screen file of the list)\n",
         {{"@/b.scr", screenWith({})}},
         {"@/0.bin"}},
        {"output file named like a code file of the run",
         {"-b", "-o", "@/0.bin", "@/a.scr", "@/b.scr"},
         1,
         "",
         "palomir: @/0.bin: Can't write output file (would overwrite a code file of the run)\n",
         {{"@/a.scr", screenWith({{0, '\xFF'}})}, {"@/b.scr", screenWith({})}},
         {"@/0.bin", "@/1.bin"}},
        {"output file spelt otherwise as the last code file in the code folder",
         {"-b", "--output-dir", "@/out", "--output=@/out/../out/./1.bin", "@/a.scr", "@/b.scr"},
         1,
         "",
         "palomir: @/out/../out/./1.bin: Can't write output file (would overwrite a code file of the "
         "run)\n",
         {},
         {"@/out/0.bin", "@/out/1.bin"}},
        {"output file that links to a code file yet to be written",
         {"-b", "--output-dir", "@/out", "-o", "@/lines.lnk", "@/a.scr", "@/b.scr"},
         1,
         "",
         "palomir: @/lines.lnk: Can't write output file (would overwrite a code file of the run)\n",
         {},
         {"@/out/0.bin", "@/out/1.bin"}},
        {"output file that is a second name of an existing code file",
         {"-b", "--output-dir", "@/shots", "-o", "@/twin.txt", "@/a.scr"},
         1,
         "",
         "palomir: @/twin.txt: Can't write output file (would overwrite a code file of the run)\n",
         {{"@/shots/0.bin", screenWith({})}, {"@/twin.txt", screenWith({})}},
         {}},
        {"output file named like a code file when only estimating",
         {"-b", "--estimate", "-o", "@/0.bin", "@/a.scr", "@/b.scr"},
         0,
         "",
         "",
         {{"@/0.bin", kLines}},
         {"@/1.bin"}},
        {"empty code folder",
         {"-b", "--output-dir", "", "@/a.scr", "@/b.scr"},
         2,
         "",
         "palomir: --output-dir needs a folder name (see palomir --help)\n",
         {},
         {"@/0.bin", "@/1.bin"}},
        {"empty screen name",
         {"-b", "@/a.scr", "", "@/b.scr"},
         2,
         "",
         "palomir: a screen file name is empty (see palomir --help)\n",
         {},
         {"@/0.bin", "@/1.bin", "@/2.bin"}},
        {"no screens", {"-b", "--format", "inc"}, 2, "", "palomir: No Items! (see palomir --help)\n", {}, {}},
        {"wrong format",
         {"-b", "--format", "txt", "@/a.scr"},
         2,
         "",
         "palomir: --format takes bin or inc, not 'txt' (see palomir --help)\n",
         {},
         {"@/0.bin"}},
        {"fast code, bin",
         {"-b", "--code", "fast", "@/a.scr", "@/b.scr"},
         0,
         "0.per pic:5\n1.per pic:6\ntotal:11\n",
         "",
         // XOR A, LD (0x4000),A, RET; LD HL,0x4000, LD (HL),0xFF, RET
         {{"@/0.bin", std::string("\xAF\x32\x00\x40\xC9", 5)},
          {"@/1.bin", std::string("\x21\x00\x40\x36\xFF\xC9", 6)}},
         {}},
        {"default code named",
         {"-b", "--code=default", "@/a.scr", "@/b.scr"},
         0,
         kLines,
         "",
         {{"@/0.bin", kToZero}, {"@/1.bin", kToFF}},
         {}},
        {"fast code, inc",
         {"-b", "--code", "fast", "--format", "inc", "@/a.scr", "@/b.scr"},
         0,
         "0.per pic:5\n1.per pic:6\ntotal:11\n",
         "",
         {{"@/0.inc", " xor a\r\n ld($4000),a\r\n ret\r\n"},
          {"@/1.inc", " ld hl,$4000\r\n ld(hl),$FF\r\n ret\r\n"}},
         {}},
        {"wrong code",
         {"-b", "--code", "quick", "@/a.scr"},
         2,
         "",
         "palomir: --code takes default or fast, not 'quick' (see palomir --help)\n",
         {},
         {"@/0.bin"}},
        {"wrong way",
         {"-b", "--way=3", "@/a.scr"},
         2,
         "",
         "palomir: --way takes 1 or 2, not '3' (see palomir --help)\n",
         {},
         {"@/0.bin"}},
        {"batch option without --batch",
         {"--estimate", "@/a.scr"},
         2,
         "",
         "palomir: --estimate needs --batch (see palomir --help)\n",
         {},
         {}},
        {"unknown option",
         {"-b", "--no-such-option", "@/a.scr"},
         2,
         "",
         "palomir: Unknown option 'no-such-option'. (see palomir --help)\n",
         {},
         {"@/0.bin"}},
        {"names that are not UTF-8: a screen, the code folder and the output file",
         {"-b", "--output-dir", "@/\xE0", "-o", "@/\xE0/\xE0.txt", "@/\xE0.scr", "@/b.scr"},
         0,
         "",
         "",
         {{"@/\xE0/0.bin", kToZero}, {"@/\xE0/1.bin", kToFF}, {"@/\xE0/\xE0.txt", kLines}},
         {"@/0.bin"}},
        {"a missing screen named in bytes that are not UTF-8",
         {"-b", "@/\xE1.scr", "@/a.scr"},
         1,
         "0.per pic:260\n1.per pic:257\ntotal:517\n",
         "palomir: @/\xE1.scr: Can't read screen file\n",
         {{"@/0.bin", kToFF}},
         {}},
    };
}

// a.scr, -a.scr and \xE0.scr (0xFF at 0x4000), b.scr (zeros), a link to b.scr, the empty folders
// out/ and \xE0/, a folder blocked/ whose 0.bin is a folder, a folder shots/ whose 0.bin is a
// screen of zeros with a second name twin.txt, and lines.lnk, a link to out/1.bin, which does not
// exist.
void makeCommandLineFolder(const std::string& folder) {
    // a.scr, -a.scr and the non-UTF-8 name hold the same screen, so the rows that use any of them
    // can share kToZero and kToFF.
    for (const char* name : {"/a.scr", "/-a.scr", "/\xE0.scr"}) {
        kit_test::writeBytes(folder + name, screenWith({{0, '\xFF'}}));
    }
    kit_test::writeBytes(folder + "/b.scr", screenWith({}));
    // The row "output file that links to a screen" writes through this link. It expects b.scr to
    // keep its zeros.
    fs::create_symlink(folder + "/b.scr", folder + "/link.scr");
    fs::create_directory(folder + "/out");
    fs::create_directory(folder + "/\xE0");
    // create_directories makes 0.bin itself a folder, so writing the code file 0.bin there has to
    // fail while 1.bin can still be written.
    fs::create_directories(folder + "/blocked/0.bin");
    fs::create_directory(folder + "/shots");
    kit_test::writeBytes(folder + "/shots/0.bin", screenWith({}));
    // A second name for the same file. A comparison of spelt paths cannot match it with
    // shots/0.bin; only a check of the file itself can.
    fs::create_hard_link(folder + "/shots/0.bin", folder + "/twin.txt");
    // The link dangles until out/1.bin is written. The refusal has to come from where the link
    // points, not from a file that already exists.
    fs::create_symlink(folder + "/out/1.bin", folder + "/lines.lnk");
}

// A snapshot run from a folder "@" made for it, and the list, settings and format that
// buildSnapshot is given for the snapshot it must write.
struct SnapshotRow {
    // Printed by QVERIFY2 when the row fails.
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    // These are names with "@"; expectedSnapshot fills in the folder. The list is empty in rows
    // where nothing is written, since their bytes are never compared.
    std::vector<std::string> screens;  // the list buildSnapshot is given
    palomir::RunSettings settings;
    // The speed the row's --speed gives, 1 when the option is absent.
    int framesPerStep;
    palomir::SnapshotFormat format;
    // Also gives the name without its extension that the expected snapshot is built with.
    std::string written;     // the snapshot file, empty when none is written
    std::string reportFile;  // where the report goes; empty: standard output
    std::string err;
    // Stays nullopt unless the row passes --machine, and is then handed to buildSnapshot as it
    // stands.
    std::optional<palomir::Machine> machine = std::nullopt;  // what buildSnapshot is asked for
};

// Each row runs in a fresh folder "@" made by makeSnapshotFolder. "{needed}" and "{free}" in the
// expected error are buildSnapshot's figures for that list.
std::vector<SnapshotRow> snapshotRows() {
    using palomir::SnapshotFormat;
    // Default settings, which a run with no --way, --attributes or --code must match.
    const palomir::RunSettings wayOne;
    palomir::RunSettings wayTwoAttributes;
    // Matches "--way 2 --attributes" in the sna row.
    wayTwoAttributes.order = palomir::ScanOrder::DisplayLines;
    wayTwoAttributes.includeAttributes = true;
    palomir::RunSettings fastCode;
    // Matches "--code fast", with every other setting left at its default.
    fastCode.form = palomir::CodeForm::Fast;
    // "@" is filled in by expectedSnapshot.
    const std::vector<std::string> ab = {"@/a.scr", "@/b.scr"};
    // Eight pairs that change every byte: more than even the 128K machine holds.
    std::vector<std::string> full;
    // i % 3 cycles through full0, full1, full2, full0 and so on, the same order as the row's
    // arguments. No two neighbours are the same file.
    for (int i = 0; i < 8; ++i) {
        full.push_back("@/full" + std::to_string(i % 3) + ".scr");
    }
    // In rows that write no snapshot, the settings, speed and format are only placeholders. The
    // expected bytes are then never compared; only the exit code and the error text are checked.
    return {

        {"z80 of two screens, no code file",
         {"-b", "--snapshot", "@/demo.z80", "@/a.scr", "@/b.scr"},
         0,
         ab,
         wayOne,
         1,
         SnapshotFormat::Z80,
         "@/demo.z80",
         "",
         ""},
        {"sna with way 2, attributes and a speed, extension in capitals",
         {"-b", "--snapshot=@/demo.SNA", "--way", "2", "--attributes", "--speed", "3", "@/a.scr", "@/b.scr"},
         0,
         ab,
         wayTwoAttributes,
         3,
         SnapshotFormat::Sna,
         "@/demo.SNA",
         "",
         ""},
        {"sna of fast routines",
         {"-b", "--code", "fast", "--snapshot", "@/demo.sna", "@/a.scr", "@/b.scr"},
         0,
         ab,
         fastCode,
         1,
         SnapshotFormat::Sna,
         "@/demo.sna",
         "",
         ""},
        {"the slowest speed, one screen with itself",
         {"-b", "--speed=255", "--snapshot", "@/one.z80", "@/a.scr"},
         0,
         {"@/a.scr"},
         wayOne,
         255,
         SnapshotFormat::Z80,
         "@/one.z80",
         "",
         ""},
        {"a name that is not UTF-8",
         {"-b", "--snapshot", "@/\xE0.z80", "@/a.scr", "@/b.scr"},
         0,
         ab,
         wayOne,
         1,
         SnapshotFormat::Z80,
         "@/\xE0.z80",
         "",
         ""},
        {"report to a file",
         {"-b", "--snapshot", "@/demo.z80", "-o", "@/report.txt", "@/a.scr", "@/b.scr"},
         0,
         ab,
         wayOne,
         1,
         SnapshotFormat::Z80,
         "@/demo.z80",
         "@/report.txt",
         ""},
        {"unreadable screen",
         {"-b", "--snapshot", "@/demo.z80", "@/missing.scr", "@/a.scr"},
         1,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: @/missing.scr: Can't read screen file\n"},
        {"too large for the RAM",
         {"-b", "--snapshot", "@/demo.z80", "@/full0.scr", "@/full1.scr", "@/full2.scr", "@/full0.scr",
          "@/full1.scr", "@/full2.scr", "@/full0.scr", "@/full1.scr"},
         1,
         full,
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: @/demo.z80: Snapshot too large: {needed} bytes needed, {free} bytes free\n"},
        {"unknown extension",
         {"-b", "--snapshot", "@/demo.tzx", "@/a.scr"},
         1,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: @/demo.tzx: Unknown snapshot format (the name must end in .z80, .sna or .tap)\n"},
        {"unwritable snapshot",
         {"-b", "--snapshot", "@/nowhere/demo.z80", "@/a.scr"},
         1,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: @/nowhere/demo.z80: Can't write snapshot file\n"},
        {"snapshot that is a screen of the list",
         {"-b", "--snapshot", "@/shot.z80", "@/a.scr", "@/shot.z80"},
         1,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: @/shot.z80: Can't write snapshot file (would overwrite a screen file of the list)\n"},
        {"report over the snapshot",
         {"-b", "--snapshot", "@/demo.z80", "-o", "@/demo.z80", "@/a.scr", "@/b.scr"},
         1,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: @/demo.z80: Can't write output file (would overwrite the snapshot file)\n"},
        {"report over the snapshot spelt otherwise",
         {"-b", "--snapshot", "@/demo.z80", "--output", "@/./demo.z80", "@/a.scr"},
         1,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: @/./demo.z80: Can't write output file (would overwrite the snapshot file)\n"},
        {"report through a link to the snapshot yet to be written",
         {"-b", "--snapshot", "@/demo.z80", "-o", "@/report.lnk", "@/a.scr"},
         1,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: @/report.lnk: Can't write output file (would overwrite the snapshot file)\n"},
        {"report over an existing snapshot",
         {"-b", "--snapshot", "@/shot.z80", "-o", "@/shot.z80", "@/a.scr"},
         1,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: @/shot.z80: Can't write output file (would overwrite the snapshot file)\n"},
        {"speed 0",
         {"-b", "--snapshot", "@/demo.z80", "--speed", "0", "@/a.scr"},
         2,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: --speed takes a number from 1 to 255, not '0' (see palomir --help)\n"},
        {"speed 256",
         {"-b", "--snapshot", "@/demo.z80", "--speed=256", "@/a.scr"},
         2,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: --speed takes a number from 1 to 255, not '256' (see palomir --help)\n"},
        {"speed not a number",
         {"-b", "--snapshot", "@/demo.z80", "--speed", "fast", "@/a.scr"},
         2,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: --speed takes a number from 1 to 255, not 'fast' (see palomir --help)\n"},
        {"tape of two screens",
         {"-b", "--tap", "@/demo.tap", "@/a.scr", "@/b.scr"},
         0,
         ab,
         wayOne,
         1,
         SnapshotFormat::Tap,
         "@/demo.tap",
         "",
         ""},
        {"128K snapshot when asked",
         {"-b", "--snapshot", "@/demo.z80", "--machine", "128", "@/a.scr", "@/b.scr"},
         0,
         ab,
         wayOne,
         1,
         SnapshotFormat::Z80,
         "@/demo.z80",
         "",
         "",
         palomir::Machine::K128},
        {"48K refused when too large for it",
         {"-b", "--machine", "48", "--snapshot", "@/demo.z80", "@/full0.scr", "@/full1.scr", "@/full2.scr"},
         1,
         {"@/full0.scr", "@/full1.scr", "@/full2.scr"},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: @/demo.z80: Snapshot too large: {needed} bytes needed, {free} bytes free\n",
         palomir::Machine::K48},
        {"machine neither 48 nor 128",
         {"-b", "--snapshot", "@/demo.z80", "--machine", "64", "@/a.scr"},
         2,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: --machine takes 48 or 128, not '64' (see palomir --help)\n"},
        {"machine without a snapshot",
         {"-b", "--machine", "128", "@/a.scr"},
         2,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: --machine needs --snapshot or --tap (see palomir --help)\n"},
        {"tape not named .tap",
         {"-b", "--tap", "@/demo.z80", "@/a.scr"},
         2,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: --tap needs a file name ending in .tap (see palomir --help)\n"},
        {"speed without a snapshot",
         {"-b", "--speed", "2", "@/a.scr"},
         2,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: --speed needs --snapshot or --tap (see palomir --help)\n"},
        {"snapshot without --batch",
         {"--snapshot", "@/demo.z80", "@/a.scr"},
         2,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: --snapshot needs --batch (see palomir --help)\n"},
        {"snapshot with no screens",
         {"-b", "--snapshot", "@/demo.z80"},
         2,
         {},
         wayOne,
         1,
         SnapshotFormat::Z80,
         "",
         "",
         "palomir: No Items! (see palomir --help)\n"},
    };
}

// a.scr (0xFF at 0x4000), b.scr (zeros), shot.z80 (a screen of zeros under a snapshot's name),
// report.lnk (a link to demo.z80, which does not exist) and full0..2.scr, screens of 0x55, 0xAA and
// 0x0F whose pairs change every byte, too many for the RAM.
void makeSnapshotFolder(const std::string& folder) {
    // a.scr and b.scr give the same two pairs as the command-line rows.
    kit_test::writeBytes(folder + "/a.scr", screenWith({{0, '\xFF'}}));
    kit_test::writeBytes(folder + "/b.scr", screenWith({}));
    // Every snapshot row checks at the end that this file is still a screen of zeros. This holds
    // even when a row names it as a screen, a snapshot or a report.
    kit_test::writeBytes(folder + "/shot.z80", screenWith({}));
    // The link dangles, because demo.z80 only exists once a snapshot row writes it.
    fs::create_symlink(folder + "/demo.z80", folder + "/report.lnk");
    // 0x55 and 0xAA differ in every bit, and 0x0F differs from both. So any two different full
    // screens differ in all 6912 bytes.
    const char fills[] = {'\x55', '\xAA', '\x0F'};
    for (int i = 0; i < 3; ++i) {
        kit_test::writeBytes(folder + "/full" + std::to_string(i) + ".scr", std::string(6912, fills[i]));
    }
}

// What a snapshot row's run must write: the snapshot's bytes (empty when none), its report lines
// and the expected error with buildSnapshot's figures filled in.
struct ExpectedSnapshot {
    // Compared only in rows that name a written snapshot, where it must be Written.
    palomir::SnapshotOutcome outcome;
    // Empty when buildSnapshot writes nothing into its buffer.
    std::string bytes;
    // The report lines, each ending in '\n', as the run prints or writes them.
    std::string report;
    // The row's error with "@" and the figure placeholders filled in.
    std::string err;
};

// Builds the expected result in the test itself, with the row's list, settings, speed, format and
// machine. A run and this call must agree byte for byte. The report is flattened the way the run
// prints it.
ExpectedSnapshot expectedSnapshot(const SnapshotRow& row, const std::string& folder) {
    std::vector<std::string> screens;
    for (const std::string& screen : row.screens) {
        // The same "@" substitution the arguments get, so buildSnapshot reads the same files the
        // run reads.
        screens.push_back(in(folder, screen));
    }
    std::vector<std::uint8_t> built;
    // A tape's headers carry its file's name without the extension.
    const std::string file = row.written.substr(row.written.rfind('/') + 1);
    // The four characters removed are the extension, as with ".z80", ".sna" and ".tap". For an
    // empty `file`, size() - 4 wraps to a huge count and substr gives the whole, empty, string.
    const palomir::SnapshotResult result =
        palomir::buildSnapshot(screens, row.settings, row.framesPerStep, row.format, built, row.machine,
                               file.substr(0, file.size() - 4));
    // The report is left empty here and filled line by line below.
    ExpectedSnapshot expected{
        result.outcome, std::string(built.begin(), built.end()), {}, in(folder, row.err)};
    for (const std::string& line : palomir::reportLines(result.report)) {
        expected.report += line + '\n';
    }
    // Only the first occurrence of each placeholder is replaced. An error without placeholders
    // passes through unchanged.
    for (const auto& [field, value] :
         {std::pair{"{needed}", result.bytesNeeded}, std::pair{"{free}", result.bytesAvailable}}) {
        if (const std::size_t at = expected.err.find(field); at != std::string::npos) {
            // The figures go in as groupedDigits formats them, so the expected text matches the
            // program's grouping of digits.
            expected.err.replace(at, std::strlen(field), palomir::groupedDigits(value));
        }
    }
    return expected;
}

// Fills in "@" in every argument. An argument without "@" is kept as it is.
std::vector<std::string> inAll(const std::string& folder, const std::vector<std::string>& arguments) {
    std::vector<std::string> filled;
    for (const std::string& argument : arguments) {
        filled.push_back(in(folder, argument));
    }
    return filled;
}

// Runs each row in a fresh folder "@" made by `makeFolder` and checks what it gave.
void checkRows(const std::vector<CommandLineRow>& rows, void (*makeFolder)(const std::string&)) {
    // Each row gets its own folder, removed at the end of the iteration. No row sees files left by
    // another.
    for (const CommandLineRow& row : rows) {
        const ScratchFolder scratch;
        const std::string& folder = scratch.path;
        makeFolder(folder);

        const kit_test::ProgramRun finished = runPalomir(inAll(folder, row.arguments), folder);
        // A failing QVERIFY2 returns from checkRows, so the rows after a failing one are not run.
        QVERIFY2(finished.exitCode == row.exitCode, row.name);
        // On failure, the message shows the row's name and the output the program actually gave.
        QVERIFY2(finished.out == in(folder, row.out), (row.name + (": " + finished.out)).c_str());
        QVERIFY2(finished.err == in(folder, row.err), (row.name + (": " + finished.err)).c_str());
        // A missing file reads as whatever readBytes gives for one, which must then equal
        // `content` to pass.
        for (const auto& [path, content] : row.files) {
            QVERIFY2(kit_test::readBytes(in(folder, path)) == content, (row.name + (": " + path)).c_str());
        }
        // fs::exists follows links. A dangling link in this list therefore counts as absent.
        for (const std::string& path : row.absent) {
            QVERIFY2(!fs::exists(in(folder, path)), (row.name + (": " + path)).c_str());
        }
    }
}

// A rectangle of one colour, 0xRRGGBB.
struct Paint {
    // In pixels from the top left corner of the picture.
    int x;
    int y;
    int width;
    int height;
    // Written with 0xFF in the top byte, so the pixel is opaque.
    std::uint32_t rgb;
};

// A PNG of black with the rectangles painted over it.
void writePicture(const std::string& path, std::initializer_list<Paint> paint, int width = 256,
                  int height = 192) {
    // Format_RGB32 with a black fill, so any pixel outside the rectangles is black. Rectangles are
    // expected to lie inside the picture.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (const Paint& rectangle : paint) {
        for (int y = rectangle.y; y < rectangle.y + rectangle.height; ++y) {
            for (int x = rectangle.x; x < rectangle.x + rectangle.width; ++x) {
                // The top byte is forced to 0xFF because Format_RGB32 expects opaque pixels.
                image.setPixel(x, y, 0xFF000000 | rectangle.rgb);
            }
        }
    }
    // Inside this void helper, a failed save marks the test failed and returns only from the
    // helper.
    QVERIFY(image.save(QString::fromStdString(path), "PNG"));
}

// A PNG of what the screen shows, the normal colours at random levels.
void writePicture(const std::string& path, const palomir::ScreenDump& screen, std::mt19937& random) {
    // Row-major: pixel (x, y) is at y * 256 + x.
    const std::vector<std::uint32_t> pixels = palomir::testing::pictureOf(screen, random);
    QImage image(256, 192, QImage::Format_RGB32);
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 256; ++x) {
            image.setPixel(x, y, 0xFF000000 | pixels[static_cast<std::size_t>(y * 256 + x)]);
        }
    }
    QVERIFY(image.save(QString::fromStdString(path), "PNG"));
}

// Copies a file from the test data folder into `folder`, keeping its name. copy_file throws if the
// source is missing or a file of that name already exists.
void copyTestData(const char* name, const std::string& folder) {
    QVERIFY(fs::copy_file(fs::path(palomir_TEST_DATA) / name, fs::path(folder) / name));
}

// The three frames of data/three_frames.gif (made by data/make_gifs.sh): black; cell (1, 0) bright
// red; the left half of cell (2, 1) blue, the right half black.
std::vector<std::string> threeFrames() {
    // Offset 6145 is the attribute of cell (1, 0). There 0x50 sets bright with red paper, so the
    // all-zero bitmap shows bright red. Offsets 34 to 1826 in steps of 256 are the eight pixel
    // lines of cell (2, 1). With 0x0F each line sets its right four pixels to ink. Attribute 0x08
    // at 6178 gives blue paper and black ink, so the left half is blue and the right half black.
    return {screenWith({}), screenWith({{6145, '\x50'}}),
            screenWith({{34, '\x0F'},
                        {290, '\x0F'},
                        {546, '\x0F'},
                        {802, '\x0F'},
                        {1058, '\x0F'},
                        {1314, '\x0F'},
                        {1570, '\x0F'},
                        {1826, '\x0F'},
                        {6178, '\x08'}})};
}

// The screen of f.png and a.png: cell (1, 0) bright red.
const std::string kRedCell = screenWith({{6145, '\x50'}});

// Each row runs in a fresh folder "@" made by makePictureFolder.
std::vector<CommandLineRow> pictureRows() {
    // The first row shows that every picture that does not convert is reported, in list order, and
    // that the run then writes nothing. Undecodable pictures instead behave like unreadable
    // screens. With --write-screens, only pictures get a screen file and no code file is written.
    return {

        {"every picture that does not convert is named and nothing runs",
         {"-b", "@/big.png", "@/a.scr", "@/three.png", "@/mixed.PNG", "@/grey.png",
          "@/three_colours_in_frame_1.gif"},
         1,
         "",
         "palomir: @/big.png: Picture is 320 x 200 pixels, not 256 x 192\n"
         "palomir: @/three.png: More than two colours in the cell at column 5, row 3: bright red, bright "
         "green, black\n"
         "palomir: @/mixed.PNG: Bright and normal colours in the cell at column 0, row 0: blue, bright red\n"
         "palomir: @/grey.png: Colour outside the ZX palette in the cell at column 1, row 0: black, #808080\n"
         "palomir: @/three_colours_in_frame_1.gif: More than two colours in the cell at column 1, row 1 of "
         "frame 1: bright red, bright green, black\n",
         {},
         {"@/0.bin"}},
        {"a snapshot of a picture that does not convert",
         {"-b", "--snapshot", "@/demo.z80", "@/a.scr", "@/big.png"},
         1,
         "",
         "palomir: @/big.png: Picture is 320 x 200 pixels, not 256 x 192\n",
         {},
         {"@/demo.z80"}},
        {"a picture that cannot be decoded reads as an unreadable screen",
         {"-b", "@/junk.png", "@/a.scr"},
         1,
         "0.per pic:260\n1.per pic:257\ntotal:517\n",
         "palomir: @/junk.png: Can't read screen file\n",
         {{"@/0.bin", kToFF}},
         {}},
        {"screens of pictures only, a picture that cannot be decoded named",
         {"-b", "--write-screens", "@/out", "@/junk.png", "@/a.scr", "@/f.png"},
         1,
         "",
         "palomir: @/junk.png: Can't read screen file\n",
         {{"@/out/f.scr", kRedCell}},
         {"@/out/junk.scr", "@/out/a.scr", "@/0.bin"}},
        {"screens of pictures: one that does not convert stops the run",
         {"-b", "--write-screens", "@/out", "@/f.png", "@/big.png"},
         1,
         "",
         "palomir: @/big.png: Picture is 320 x 200 pixels, not 256 x 192\n",
         {},
         {"@/out/f.scr", "@/out/big.scr"}},
        {"screen file that is a file of the list",
         {"-b", "--write-screens=@", "@/f.png", "@/a.png", "@/a.scr"},
         1,
         "",
         "palomir: @/a.scr: Can't write screen file (would overwrite a screen file of the list)\n",
         {{"@/a.scr", screenWith({{0, '\xFF'}})}},
         {"@/f.scr"}},
        {"two frames under one name",
         {"-b", "--write-screens", "@/out", "@/f.png", "@/sub/f.png"},
         1,
         "",
         "palomir: @/out/f.scr: Can't write screen file (two frames would have this name)\n",
         {},
         {"@/out/f.scr"}},
        {"screens into a missing folder",
         {"-b", "--write-screens", "@/nowhere", "@/f.png"},
         1,
         "",
         "palomir: @/nowhere: No such folder\n",
         {},
         {"@/nowhere"}},
        {"screens into a file",
         {"-b", "--write-screens", "@/a.scr", "@/f.png"},
         1,
         "",
         "palomir: @/a.scr: No such folder\n",
         {{"@/a.scr", screenWith({{0, '\xFF'}})}},
         {}},
        {"screens into an empty folder name",
         {"-b", "--write-screens", "", "@/f.png"},
         2,
         "",
         "palomir: --write-screens needs a folder name (see palomir --help)\n",
         {},
         {"@/f.scr", "@/0.bin"}},
        {"screens and a snapshot",
         {"-b", "--write-screens", "@/out", "--snapshot", "@/demo.z80", "@/f.png"},
         2,
         "",
         "palomir: --write-screens cannot go with --snapshot or --tap (see palomir --help)\n",
         {},
         {"@/out/f.scr", "@/demo.z80"}},
    };
}

// a.scr (0xFF at 0x4000); f.png, a.png and sub/f.png, cell (1, 0) bright red; big.png, 320 x 200;
// three.png, three colours in cell (5, 3); mixed.PNG, blue and bright red in cell (0, 0); grey.png,
// grey in cell (1, 0); junk.png, no picture; the GIF of data/ with three colours in frame 1; the
// empty folder out/.
void makePictureFolder(const std::string& folder) {
    // a.scr is a screen file and not a picture, so --write-screens must leave it out.
    kit_test::writeBytes(folder + "/a.scr", screenWith({{0, '\xFF'}}));
    fs::create_directory(folder + "/sub");
    for (const char* name : {"/f.png", "/a.png", "/sub/f.png"}) {
        // An 8 x 8 rectangle at x 8 fills cell (1, 0), the cell of kRedCell. The three files share
        // a name or a picture with one another, so they can test clashes.
        writePicture(folder + name, {{8, 0, 8, 8, 0xFF0000}});
    }
    // Only the size is wrong. The row expects the size error and no cell errors.
    writePicture(folder + "/big.png", {}, 320, 200);
    // Pixels (40, 24) and (41, 24) fall in cell column 40 / 8 = 5, row 24 / 8 = 3. Red, green and
    // the black background make three colours there.
    writePicture(folder + "/three.png", {{40, 24, 1, 1, 0xFF0000}, {41, 24, 1, 1, 0x00FF00}});
    // One pixel of 0x0000CD over a bright red cell. The row expects it to be named as normal blue,
    // mixing levels in cell (0, 0).
    writePicture(folder + "/mixed.PNG", {{0, 0, 8, 8, 0xFF0000}, {0, 0, 1, 1, 0x0000CD}});
    // One pixel at (9, 0) in cell (1, 0), which the row expects to be reported as #808080.
    writePicture(folder + "/grey.png", {{9, 0, 1, 1, 0x808080}});
    // Text under a .png name, so decoding fails rather than conversion.
    kit_test::writeBytes(folder + "/junk.png", "not a picture");
    copyTestData("three_colours_in_frame_1.gif", folder);
    // The target of the --write-screens rows that must succeed.
    fs::create_directory(folder + "/out");
}

}  // namespace

// Qt Test runs the private slots one after the other in declaration order. Each slot makes its own
// scratch folder.
class BatchTest : public QObject {
    Q_OBJECT

private slots:
    // Every row starts the built program once.
    void commandLinesAgainstTheBuiltProgram() { checkRows(commandLineRows(), makeCommandLineFolder); }

    // Picture rows share CommandLineRow, so the same checks apply to them.
    void picturesFromTheCommandLine() { checkRows(pictureRows(), makePictureFolder); }

    // Pictures give the code files and the snapshot of the screens they show: PNG frames, and the
    // frames of a GIF, each a pair of their own, written next to the picture.
    void picturesRunAsTheScreensTheyShow() {
        // The three lists show the same three frames as screen files, as PNGs and as one GIF. Each
        // list's code files and snapshot must equal those of the screen-file list.
        const ScratchFolder scratch;
        const std::string& folder = scratch.path;
        std::mt19937 random(5);
        const std::vector<std::string> frames = threeFrames();
        std::vector<std::string> screens;
        std::vector<std::string> pngs;
        // Separate folders, because code files are written next to the first screen of each list.
        for (const char* sub : {"/scr", "/png", "/gif"}) {
            QVERIFY(fs::create_directory(folder + sub));
        }
        for (std::size_t i = 0; i < frames.size(); ++i) {
            screens.push_back(folder + "/scr/f" + std::to_string(i) + ".scr");
            kit_test::writeBytes(screens.back(), frames[i]);
            pngs.push_back(folder + "/png/f" + std::to_string(i) + ".png");
            palomir::ScreenDump screen{};
            // frames[i] is 6912 bytes, the size of a ScreenDump.
            std::copy(frames[i].begin(), frames[i].end(), screen.begin());
            writePicture(pngs.back(), screen, random);
        }
        copyTestData("three_frames.gif", folder + "/gif");
        // The GIF is one argument that stands for its three frames.
        const std::vector<std::vector<std::string>> lists = {
            screens, pngs, {folder + "/gif/three_frames.gif"}};

        std::vector<std::string> expectedFiles;
        std::string expectedOut;
        std::string expectedSnapshot;
        std::string expectedReport;
        for (std::size_t list = 0; list < lists.size(); ++list) {
            // The folder of the list's first file, where the batch run is expected to write 0.bin
            // to 2.bin.
            const std::string codeFolder = fs::path(lists[list].front()).parent_path().string();
            std::vector<std::string> arguments = {"-b", "--attributes"};
            arguments.insert(arguments.end(), lists[list].begin(), lists[list].end());
            // Code files are read before the snapshot run below.
            const kit_test::ProgramRun run = runPalomir(arguments, folder);
            QVERIFY2(run.exitCode == 0, run.err.c_str());
            std::vector<std::string> files;
            for (const char* name : {"/0.bin", "/1.bin", "/2.bin"}) {
                files.push_back(kit_test::readBytes(codeFolder + name));
            }
            // --snapshot goes just after "-b", so the snapshot run keeps the same screens and
            // --attributes.
            arguments.insert(arguments.begin() + 1, {"--snapshot", codeFolder + "/all.z80"});
            // all.z80 is written into the list's own folder, next to its code files.
            const kit_test::ProgramRun snapshotRun = runPalomir(arguments, folder);
            QVERIFY2(snapshotRun.exitCode == 0, snapshotRun.err.c_str());
            const std::string snapshot = kit_test::readBytes(codeFolder + "/all.z80");
            if (list == 0) {
                // Three screens make three pairs, the last going back to the first frame. 260 +
                // 287 + 284 = 831.
                QCOMPARE(run.out, std::string("0.per pic:260\n1.per pic:287\n2.per pic:284\ntotal:831\n"));
                expectedFiles = files;
                expectedOut = run.out;
                expectedSnapshot = snapshot;
                expectedReport = snapshotRun.out;
                // The screen-file list only sets the reference; the lists after it are compared
                // with it.
                continue;
            }
            QVERIFY2(files == expectedFiles, lists[list].front().c_str());
            QVERIFY2(run.out == expectedOut, run.out.c_str());
            QVERIFY2(snapshot == expectedSnapshot, lists[list].front().c_str());
            QVERIFY2(snapshotRun.out == expectedReport, snapshotRun.out.c_str());
        }
    }

    // --write-screens writes the screen of every frame and nothing else: random screens that follow
    // the rule come back from their PNG pictures byte for byte, a GIF's frames are numbered, a screen
    // file of the list is left out.
    void writeScreensGivesEveryFrameItsScreen() {
        // a.scr is in the list to show that a screen file gets no screen file of its own.
        const ScratchFolder scratch;
        const std::string& folder = scratch.path;
        QVERIFY(fs::create_directory(folder + "/out"));
        copyTestData("three_frames.gif", folder);
        kit_test::writeBytes(folder + "/a.scr", screenWith({}));
        std::mt19937 random(11);
        std::vector<std::string> arguments = {"-b", "--write-screens", folder + "/out", folder + "/a.scr",
                                              folder + "/three_frames.gif"};
        std::vector<std::pair<std::string, std::string>> expected;
        const std::vector<std::string> frames = threeFrames();
        // A GIF's frames are named after the file with "-<frame>" appended, starting at 0.
        for (std::size_t i = 0; i < frames.size(); ++i) {
            expected.emplace_back("three_frames-" + std::to_string(i) + ".scr", frames[i]);
        }
        for (int i = 0; i < 4; ++i) {
            // randomConvertibleScreen makes screens whose PNG converts back to the same bytes.
            // That is what the byte-for-byte check below relies on.
            const palomir::ScreenDump screen = palomir::testing::randomConvertibleScreen(random);
            const std::string name = "random" + std::to_string(i);
            // The same generator is used for the picture's colour levels, so the round trip is
            // checked at more than one level.
            writePicture(folder + "/" + name + ".png", screen, random);
            arguments.push_back(folder + "/" + name + ".png");
            expected.emplace_back(name + ".scr", std::string(screen.begin(), screen.end()));
        }

        const kit_test::ProgramRun run = runPalomir(arguments, folder);
        QVERIFY2(run.exitCode == 0, run.err.c_str());
        QCOMPARE(run.out, std::string());
        QCOMPARE(run.err, std::string());
        // Exactly the expected files are in out/: three GIF frames and four random screens.
        QCOMPARE(QDir(QString::fromStdString(folder + "/out")).count(),
                 uint(expected.size() + 2));  // . and ..
        for (const auto& [name, bytes] : expected) {
            QVERIFY2(kit_test::readBytes(folder + "/out/" + name) == bytes, name.c_str());
        }
        // --write-screens writes no code file.
        QVERIFY(!fs::exists(folder + "/0.bin"));
    }

    // The window's "go!" and the batch run write the same code files, byte for byte, for every
    // setting, with a screen whose folder and name are not UTF-8.
    void batchWritesWhatTheWindowWrites() {
        // The screens' folder has a non-UTF-8 name, so both runs must carry the bytes through
        // unchanged.
        const ScratchFolder scratch;
        const std::string folder = scratch.path + "/" + kit_test::kNonUtf8Name;
        QVERIFY(fs::create_directory(folder));
        const std::string first = folder + "/title.scr";
        const std::string second = folder + "/" + kit_test::kNonUtf8Name + ".scr";
        const std::string third = folder + "/game.scr";
        // Bitmap and attribute bytes that differ, in an order that way 1 and way 2 tell apart.
        kit_test::writeBytes(first, screenWith({{0, 1}, {256, 2}, {32, 3}, {6144, 0x38}}));
        kit_test::writeBytes(second, screenWith({{0, 7}, {32, 9}, {256, 9}, {6143, 9}, {6145, 0x47}}));
        kit_test::writeBytes(third, screenWith({{2047, 5}, {6911, 0x07}}));
        // Both formats' names are read after every run, so a file of the other format must be
        // missing in both runs alike.
        const std::vector<std::string> codeFiles = {"/0.bin", "/1.bin", "/2.bin",
                                                    "/0.inc", "/1.inc", "/2.inc"};
        // Each file is removed after it is read. The next run then cannot leave a file from an
        // earlier run in place to be compared.
        const auto takeCodeFiles = [&] {
            std::vector<std::string> contents;
            for (const std::string& name : codeFiles) {
                contents.push_back(kit_test::readBytes(folder + name));
                fs::remove(folder + name);
            }
            return contents;
        };

        // The window must be exposed before the drop and the clicks below reach it.
        palomir::GeneratorWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMimeData mime;
        mime.setData("text/uri-list", kit_test::uriListOf({first, second, third}));
        auto* fileList = window.findChild<QListWidget*>("FileList");
        // The drop loads the three screens into the window's list, in this order.
        QVERIFY(kit_test::sendDrop(fileList->viewport(), QPoint(5, 5), mime, Qt::CopyAction).dropped);
        // Buttons are found by object name; each click goes through the mouse, as a user's would.
        const auto click = [&](const char* name) {
            QTest::mouseClick(window.findChild<QAbstractButton*>(name), Qt::LeftButton);
        };

        // All eight combinations of format, way and attributes are tried, each once by the window
        // and once by the batch run.
        for (const bool inc : {false, true}) {
            for (const bool wayTwo : {false, true}) {
                for (const bool attributes : {false, true}) {
                    click(inc ? "IncOption" : "BinOption");
                    click(wayTwo ? "WayTwoOption" : "WayOneOption");
                    // The box is clicked only when its state differs, because a click toggles it.
                    if (window.findChild<QCheckBox*>("ScanAttributesBox")->isChecked() != attributes) {
                        click("ScanAttributesBox");
                    }
                    // Records any modal dialog that appears during "go!". done() fails with the
                    // report if one did.
                    kit_test::ModalDialogs dialogs;  // none expected
                    click("GoButton");
                    QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
                    const std::vector<std::string> byWindow = takeCodeFiles();

                    // --attributes is added after the screens, which the option rows show is
                    // accepted.
                    std::vector<std::string> arguments = {
                        "-b",   "--format", inc ? "inc" : "bin", "--way", wayTwo ? "2" : "1", first,
                        second, third};
                    if (attributes) {
                        arguments.emplace_back("--attributes");
                    }
                    // The batch run is started from the scratch root, so only the absolute paths
                    // lead into the screens' folder.
                    const kit_test::ProgramRun finished = runPalomir(arguments, scratch.path);
                    const std::vector<std::string> byBatch = takeCodeFiles();
                    // Names the combination in every failure message.
                    const QByteArray setting = QStringLiteral("inc %1, way 2 %2, attributes %3")
                                                   .arg(inc)
                                                   .arg(wayTwo)
                                                   .arg(attributes)
                                                   .toUtf8();
                    QVERIFY2(finished.exitCode == 0, setting + finished.err.c_str());
                    QVERIFY2(byBatch == byWindow, setting);
                    // Index 3 is /0.inc and index 0 is /0.bin. The chosen format's first file must
                    // exist, so equal empty results cannot pass.
                    QVERIFY2(!byWindow[inc ? 3 : 0].empty(), setting);
                    QStringList windowLines;
                    const auto* estimates = window.findChild<QListWidget*>("EstimateList");
                    for (int i = 0; i < estimates->count(); ++i) {
                        windowLines.append(estimates->item(i)->text());
                    }
                    // The batch run's output is the window's estimate list joined by '\n', with a
                    // final '\n'.
                    QCOMPARE(QString::fromStdString(finished.out), windowLines.join('\n') + '\n');
                }
            }
        }
    }

    // A written snapshot holds exactly what buildSnapshot makes of the same list, and nothing else
    // is written: no code file, no snapshot after a failure, the screens kept.
    void snapshotsFromTheCommandLine() {
        // The folder is made fresh for each row.
        for (const SnapshotRow& row : snapshotRows()) {
            const ScratchFolder scratch;
            const std::string& folder = scratch.path;
            makeSnapshotFolder(folder);
            // Built before the run, so buildSnapshot reads the screens as the folder was made.
            const ExpectedSnapshot expected = expectedSnapshot(row, folder);

            const kit_test::ProgramRun finished = runPalomir(inAll(folder, row.arguments), folder);
            QVERIFY2(finished.exitCode == row.exitCode, row.name);
            QVERIFY2(finished.err == expected.err, (row.name + (": " + finished.err)).c_str());
            // The report appears on standard output only when a snapshot is written and no -o is
            // given. A refused run prints nothing there.
            const bool reportOnOutput = !row.written.empty() && row.reportFile.empty();
            QVERIFY2(finished.out == (reportOnOutput ? expected.report : ""),
                     (row.name + (": " + finished.out)).c_str());
            if (!row.reportFile.empty()) {
                // The report file must hold the same lines the standard output would have held.
                QVERIFY2(kit_test::readBytes(in(folder, row.reportFile)) == expected.report, row.name);
            }
            if (!row.written.empty()) {
                // Guards the expected side: a row that expects a snapshot must have one that
                // buildSnapshot actually wrote.
                QVERIFY2(expected.outcome == palomir::SnapshotOutcome::Written && !expected.bytes.empty(),
                         row.name);
                QVERIFY2(kit_test::readBytes(in(folder, row.written)) == expected.bytes, row.name);
            }
            // Each of these may exist only as the row's own snapshot. No code file, no snapshot
            // after a failure, and no folder made for a missing one.
            for (const char* absent : {"/0.bin", "/1.bin", "/demo.z80", "/demo.tzx", "/nowhere"}) {
                QVERIFY2(!fs::exists(folder + absent) || in(folder, row.written) == folder + absent,
                         (row.name + std::string(": ") + absent).c_str());
            }
            // shot.z80 must be unchanged in every row, whether the row names it as a screen, a
            // snapshot or a report.
            QVERIFY2(kit_test::readBytes(folder + "/shot.z80") == screenWith({}), row.name);
        }
    }

    // One run writes both the z80 and the tape file from a.scr and b.scr with --attributes.
    void snapshotAndTapeInOneCommand() {
        // Both files, each as buildSnapshot makes it, and both reports, the snapshot's first.
        const ScratchFolder scratch;
        const std::string& folder = scratch.path;
        makeSnapshotFolder(folder);
        const kit_test::ProgramRun finished =
            runPalomir({"-b", "--attributes", "--snapshot", folder + "/demo.z80", "--tap",
                        folder + "/demo.tap", folder + "/a.scr", folder + "/b.scr"},
                       folder);
        QCOMPARE(finished.exitCode, 0);
        QCOMPARE(finished.err, std::string());
        // Default settings plus attributes, matching the options of the run above.
        palomir::RunSettings settings;
        settings.includeAttributes = true;
        const std::vector<std::string> screens = {folder + "/a.scr", folder + "/b.scr"};
        std::string report;
        // The snapshot's report comes first, as the run prints it.
        for (const auto& [format, name] : {std::pair{palomir::SnapshotFormat::Z80, "/demo.z80"},
                                           std::pair{palomir::SnapshotFormat::Tap, "/demo.tap"}}) {
            std::vector<std::uint8_t> bytes;
            const palomir::SnapshotResult result =
                palomir::buildSnapshot(screens, settings, 1, format, bytes, std::nullopt, "demo");
            QVERIFY(kit_test::readBytes(folder + name) == std::string(bytes.begin(), bytes.end()));
            for (const std::string& line : palomir::reportLines(result.report)) {
                report += line + '\n';
            }
        }
        QCOMPARE(finished.out, report);
    }

    void helpNamesEveryBatchOption() {
        const ScratchFolder scratch;
        // --help needs no screens and exits with 0.
        const kit_test::ProgramRun finished = runPalomir({"--help"}, scratch.path);
        QCOMPARE(finished.exitCode, 0);
        // Each option must appear in the help text exactly as written here, with its argument.
        for (const char* option :
             {"-b, --batch", "--format <bin|inc>", "--code <default|fast>", "--way <1|2>", "--attributes",
              "--estimate", "--output-dir <folder>", "-o, --output <file>", "--snapshot <file>",
              "--tap <file>", "--machine <48|128>", "--speed <frames>", "--write-screens <folder>",
              "[screens...]"}) {
            QVERIFY2(finished.out.find(option) != std::string::npos, option);
        }
    }
};

// Makes main run every private slot of BatchTest.
QTEST_MAIN(BatchTest)
#include "batch_test.moc"

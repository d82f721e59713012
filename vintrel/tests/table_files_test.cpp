// The ".charset" format, its reading rules, the extension rule, and the text a loaded file gives.
#include "table_files.h"

#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "file_faults.h"

#include <sys/stat.h>

using namespace vintrel;
namespace fs = std::filesystem;

namespace {

// A table whose every entry is a marker, so that untouched entries show.
SubstitutionTable markedTable() {
    SubstitutionTable table;
    // Filling every entry, not just a range, lets a whole-array comparison catch any entry that a
    // reader touched when it should not have.
    table.entries.fill("#");
    return table;
}

// Every byte maps to itself and the zero byte maps to "{0}", as the preset tests show; most tests
// here start from it because its file form is fully known.
SubstitutionTable simpleSet() {
    SubstitutionTable table;
    applyPreset(table, PresetKind::SimpleSet);
    return table;
}

// A private folder per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        // The process id plus a per-process counter keeps folders apart for several TempDir
        // objects in one run and for test processes running side by side.
        path = fs::temp_directory_path() /
               ("vintrel_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ignored;
        // Owner permissions are added back first, so a folder whose permissions were narrowed can
        // still be emptied; the error_code overloads keep the destructor from throwing.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path, ignored);
    }
    fs::path path;

private:
    static inline int counter = 0;
};

// Read the way the window reads a file: in one pass, keeping no list of lines.
SubstitutionTable readBack(const std::string& fileBytes, SubstitutionTable table = simpleSet()) {
    // Defaulting to simpleSet means entries the file leaves out keep known values; round-trip
    // tests pass SubstitutionTable{} so that simpleSet values cannot mask an entry the file failed
    // to set.
    applyTableFile(table, fileBytes);
    return table;
}

}  // namespace

TEST(TableFormat, SimpleSetLinesByteForByte) {
    const std::string file = formatTableFile(simpleSet());
    // "000={0}" with CR LF is 9 bytes and "001=" with byte 1 and CR LF is 7, so 16 bytes cover
    // exactly the first two lines.
    EXPECT_EQ(file.substr(0, 16), "000={0}\r\n001=\x01\r\n");
    EXPECT_NE(file.find("\r\n009=\t\r\n010=[10]\r\n011=\x0B\r\n012=\x0C\r\n013=[13]\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\n032= \r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\n065=A\r\n"), std::string::npos);
    // The last line is three index digits, '=', one byte and CR LF, which is 7 bytes; with the
    // size check below, the whole file comes to 1792 + 8 = 1800 bytes.
    EXPECT_EQ(file.substr(file.size() - 7), "255=\xFF\r\n");
    // 256 lines of "NNN=" + one byte + CR LF, less entry 0's extra bytes and the two bracket forms.
    EXPECT_EQ(file.size(), 256u * 7 + 2 + 3 + 3);
}

TEST(TableFormat, RoundTripKeepsEveryEntry) {
    const SubstitutionTable simple = simpleSet();
    // Reading into a default table matches only if the formatted file names all 256 entries.
    EXPECT_EQ(readBack(formatTableFile(simple), SubstitutionTable{}).entries, simple.entries);

    // Longer, empty and control-byte entries, and the bracket texts at other indices.
    SubstitutionTable varied;
    for (std::size_t k = 0; k < 256; ++k) {
        // Entry k gets k % 4 copies of a byte, so lengths 0 to 3 all occur: k = 7 gives three 0x07
        // bytes and k = 4 an empty entry. Byte 1 is used at k = 0 because a zero byte ends a line
        // when read.
        varied.entries[k] = std::string(k % 4, static_cast<char>(k == 10 || k == 13 ? 'x' : (k ? k : 1)));
    }
    varied.entries[10] = "\n";
    varied.entries[13] = "\r";
    varied.entries[40] = "[10]";
    // The value is everything after the fourth character, so further '=' signs survive the round
    // trip.
    varied.entries[41] = "a=b=c";
    EXPECT_EQ(readBack(formatTableFile(varied), SubstitutionTable{}).entries, varied.entries);
}

TEST(TableFormat, SingleBreakAtAnotherIndexComesBackAsText) {
    SubstitutionTable table = simpleSet();
    table.entries[32] = "\n";
    table.entries[33] = "\r";
    const std::string file = formatTableFile(table);
    // A lone LF or CR outside its own index is still written in bracket form, but reading turns
    // brackets back only at indices 10 and 13, so these come back as four-character text.
    EXPECT_NE(file.find("\r\n032=[10]\r\n033=[13]\r\n"), std::string::npos);
    const SubstitutionTable back = readBack(file);
    EXPECT_EQ(back.entries[32], "[10]");
    EXPECT_EQ(back.entries[33], "[13]");
}

TEST(TableParse, LineRules) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::pair<int, std::string>> entries;  // what the file sets; every other entry stays "#"
    };
    // The value starts at the fifth character. "65=A" is only four long, so entry 65 becomes
    // empty. In the LF CR case, the empty line between the two line ends sets entry 0 to empty.
    const Case cases[] = {
        {"value from the fifth character", "65=A", {{65, ""}}},
        {"fourth character not examined", "065 A", {{65, "A"}}},
        {"hexadecimal index", "$41=A", {{65, "A"}}},
        {"no digits give 0", "abc=x", {{0, "x"}}},
        {"empty line is entry 0", "\r\n", {{0, ""}}},
        {"index too large", "999=x", {}},
        {"negative index", "-01=x", {}},
        {"brackets only at their own index",
         "010=[10]\n013=[13]\n011=[10]\n012=[13]",
         {{10, "\n"}, {13, "\r"}, {11, "[10]"}, {12, "[13]"}}},
        {"the other bracket form at index 10", "010=[13]", {{10, "[13]"}}},
        {"lone LF ends", "001=a\n002=b\n", {{1, "a"}, {2, "b"}}},
        {"lone CR ends", "001=a\r002=b\r", {{1, "a"}, {2, "b"}}},
        {"zero byte ends and is dropped",
         std::string("001=a\0"
                     "002=b",
                     11),
         {{1, "a"}, {2, "b"}}},
        {"LF CR is two line ends", "001=a\n\r002=b", {{1, "a"}, {0, ""}, {2, "b"}}},
        {"no line end at the end", "003=xyz", {{3, "xyz"}}},
        {"spaces before the index", " 66=B", {{66, "B"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubstitutionTable expected = markedTable();
        WrittenFields expectedWritten;
        // Only the indices a case lists are expected to be written, so a rejected line such as
        // "999=x" must neither change an entry nor mark a field.
        for (const auto& [index, value] : c.entries) {
            expected.entries[static_cast<std::size_t>(index)] = value;
            expectedWritten.set(static_cast<std::size_t>(index));
        }
        SubstitutionTable table = markedTable();
        EXPECT_EQ(applyTableFile(table, c.file), expectedWritten);
        EXPECT_EQ(table.entries, expected.entries);
    }
}

TEST(TableParse, OnlyNamedEntriesChangeAndTheLastWins) {
    const SubstitutionTable before = simpleSet();
    SubstitutionTable table = before;
    // bitset::set returns the bitset, which gives an expectation with field 66 alone; the 999 line
    // marks nothing.
    EXPECT_EQ(applyTableFile(table, "066=XY\r\n999=Q\r\n"), WrittenFields().set(66));
    EXPECT_EQ(table.entries[66], "XY");
    // Putting 66 back and comparing whole arrays shows that no other entry moved.
    table.entries[66] = before.entries[66];
    EXPECT_EQ(table.entries, before.entries);

    // Both lines name entry 70, and the later line's value is the one kept.
    table = readBack("070=1\r\n070=2\r\n");
    EXPECT_EQ(table.entries[70], "2");
}

TEST(TableParse, LineEndsOfAnyKindReadTheSame) {
    SubstitutionTable source = simpleSet();
    source.entries[65] = "Alpha";
    const std::string crlf = formatTableFile(source);
    std::string lf, cr;
    for (std::size_t i = 0; i < crlf.size(); ++i) {
        // Each CR LF pair becomes one LF or one CR. Because simpleSet writes entries 10 and 13 in
        // bracket form, every such pair is a line end and no value changes.
        if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') {
            lf += '\n';
            cr += '\r';
            ++i;
        } else {
            lf += crlf[i];
            cr += crlf[i];
        }
    }
    EXPECT_EQ(readBack(lf, SubstitutionTable{}).entries, source.entries);
    EXPECT_EQ(readBack(cr, SubstitutionTable{}).entries, source.entries);
}

TEST(TableFiles, ExtensionRule) {
    // The ".charset" ending is matched without regard to case and only at the very end of the
    // name, so "charset" and ".charse" gain it while "x.charset.txt" gains a second one.
    EXPECT_EQ(withCharsetExtension("table"), "table.charset");
    EXPECT_EQ(withCharsetExtension("TABLE.CHARSET"), "TABLE.CHARSET");
    EXPECT_EQ(withCharsetExtension("a.Charset"), "a.Charset");
    EXPECT_EQ(withCharsetExtension("charset"), "charset.charset");
    EXPECT_EQ(withCharsetExtension(".charse"), ".charse.charset");
    EXPECT_EQ(withCharsetExtension("x.charset.txt"), "x.charset.txt.charset");
}

TEST(TableFiles, EntriesThatWouldNotReadBackAreRefused) {
    TempDir dir;
    const fs::path path = dir.path / "t.charset";
    struct Case {
        const char* name;
        int index;
        std::string entry;
        bool refused;
    };
    const Case cases[] = {
        {"line feed mixed with text", 10, "\nx", true},
        {"carriage return mixed with text", 200, "a\rb", true},
        {"the LF form at its own index", 10, "[10]", true},
        {"the CR form at its own index", 13, "[13]", true},
        {"a zero byte", 65, std::string("a\0b", 3), true},
        {"a lone zero byte in entry 0", 0, std::string(1, '\0'), true},
        {"the LF form elsewhere is text", 32, "[10]", false},
        {"the CR form in entry 10 is text", 10, "[13]", false},
        {"a single LF has its own form", 10, "\n", false},
        {"a single CR has its own form", 13, "\r", false},
    };
    for (const Case& c : cases) {
        SubstitutionTable table = simpleSet();
        table.entries[static_cast<std::size_t>(c.index)] = c.entry;
        // The marker file is rewritten for every case, so a refused save is checked against known
        // bytes even after an accepted case has replaced the file.
        kit_test::writeBytes(path, "keep");
        if (c.refused) {
            // Each case spoils one entry of an otherwise savable table, so exactly that index must
            // be listed.
            EXPECT_EQ(unsavableEntries(table), (std::vector<int>{c.index})) << c.name;
            EXPECT_EQ(writeTableFile(path, table), Outcome::TableNotSavable) << c.name;
            EXPECT_EQ(kit_test::readBytes(path), "keep") << c.name;  // the old file is untouched
        } else {
            EXPECT_TRUE(unsavableEntries(table).empty()) << c.name;
            ASSERT_EQ(writeTableFile(path, table), Outcome::Done) << c.name;
            // a saved table reads back as it was
            EXPECT_EQ(readBack(kit_test::readBytes(path)).entries, table.entries) << c.name;
        }
    }
}

TEST(TableFiles, WriteAndFailures) {
    TempDir dir;
    const fs::path path = dir.path / "t.charset";
    // 5000 bytes is far more than the 1800 of a formatted simpleSet, so the exact match below
    // shows the old contents are gone.
    kit_test::writeBytes(path, std::string(5000, 'z'));  // replaced, not appended to
    ASSERT_EQ(writeTableFile(path, simpleSet()), Outcome::Done);
    EXPECT_EQ(kit_test::readBytes(path), formatTableFile(simpleSet()));

    // A missing parent folder and a path that is itself a folder both report CannotCreateTable.
    EXPECT_EQ(writeTableFile(dir.path / "missing" / "t.charset", simpleSet()), Outcome::CannotCreateTable);
    EXPECT_EQ(writeTableFile(dir.path, simpleSet()), Outcome::CannotCreateTable);
    // A named pipe with no reader would block forever if it were opened for writing.
    ASSERT_EQ(::mkfifo((dir.path / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(writeTableFile(dir.path / "pipe", simpleSet()), Outcome::CannotCreateTable);
}

TEST(TableFiles, FailedSaveKeepsTheOldTable) {
    TempDir dir;
    const fs::path path = dir.path / "t.charset";
    kit_test::writeBytes(path, "065=old\r\n");
    {
        const kit_test::FileSizeLimit limit(100);  // the disk fills up after 100 bytes of the new table
        EXPECT_EQ(writeTableFile(path, simpleSet()), Outcome::CannotCreateTable);
    }
    EXPECT_EQ(kit_test::readBytes(path), "065=old\r\n");
    // Only the original name remains in the folder, so the failed save leaves no extra file beside
    // it.
    EXPECT_EQ(kit_test::folderNames(dir.path), std::set<std::string>{"t.charset"});
}

TEST(TextLoading, ZeroBytesTakeTheTextOfCodeFieldZero) {
    // With simpleSet fields, the zero byte becomes "{0}" and every other byte stays itself.
    std::array<std::string, kEntryCount> fields = simpleSet().entries;
    const std::string fileBytes("A\0B\r\n", 5);
    EXPECT_EQ(substituteLoadedBytes(fileBytes, fields), "A{0}B\r\n");

    // Other fields count as well; CR and LF never pass through theirs.
    fields[0] = "";
    fields['A'] = "aa";
    fields['\n'] = "N";
    fields['\r'] = "R";
    // Tracing "A", zero, "B", CR, LF: A gives "aa", the zero byte gives the now empty field 0, B
    // stays, and CR LF keep themselves despite the "R" and "N" fields.
    EXPECT_EQ(substituteLoadedBytes(fileBytes, fields), "aaB\r\n");
}

// The batch mode of the built program, run with no display: command lines, bytes out, exit codes,
// and the same bytes as the window's output editor and its saved output.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "decoder_window.h"
#include "file_faults.h"
#include "modal_dialogs.h"
#include "run_program.h"
#include "substitution_table.h"
#include "table_files.h"
#include "text_transforms.h"

using namespace vintrel;

namespace {

// What one run of the program leaves behind: the exit code, which stays -1 until a run fills it
// in, and the raw bytes of standard output and standard error.
struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// The program as a user's shell starts it, in `folder`: no display and no Qt platform in its
// environment, each argument the bytes given.
Run runProgram(const std::vector<std::string>& arguments, const QByteArray& input, const QString& folder) {
    // The folder goes in as the bytes of its encoded name, and the input bytes become standard
    // input. The third setting is left empty. The resulting exitCode, out and err are copied into
    // a Run unchanged.
    const kit_test::ProgramRun run = kit_test::runProgram(
        vintrel_EXECUTABLE, arguments, {QFile::encodeName(folder).toStdString(), input.toStdString(), {}});
    return {run.exitCode, QByteArray::fromStdString(run.out), QByteArray::fromStdString(run.err)};
}

// Each argument becomes bytes through QFile::encodeName, the encoding the file system uses for
// names. A path built from dir.path() therefore reaches the program as the bytes of the real path.
Run runProgram(const QStringList& arguments, const QByteArray& input, const QString& folder) {
    std::vector<std::string> bytes;
    for (const QString& argument : arguments) {
        bytes.push_back(QFile::encodeName(argument).toStdString());
    }
    return runProgram(bytes, input, folder);
}

// A file that cannot be opened reads as an empty array. A missing out.bin therefore compares equal
// to an expected empty out.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// On failure, QVERIFY returns only from this helper. The calling test goes on, but QtTest has
// already marked it failed.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every byte value, then line breaks and control codes among text.
QByteArray everyByte() {
    // Byte values 0 to 255 come once each, in order. The tail then mixes CR LF, a lone LF, a lone
    // CR, codes 1 and 31 and a tab among letters and dots, so each preset and capitalisation has
    // something to act on.
    QByteArray bytes;
    for (int b = 0; b < 256; ++b) {
        bytes.append(static_cast<char>(b));
    }
    return bytes + QByteArray("\r\nqwe. rty\x01\x1f\t\r\n\n\rend.", 22);
}

}  // namespace

// The QTemporaryDir member lives as long as the test object and removes its folder only when
// destroyed. So init fills the folder before each test, and cleanup empties it and brings it back
// for the next one.
class BatchTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // Two inputs that commandLines checks are never written over, a symbolic link to in.txt for
    // the output-is-input row, and a folder for the folder-as-input rows.
    void init() {
        QVERIFY(dir.isValid());
        writeFile(dir.filePath("in.txt"), "priwet\t1\r\n");
        writeFile(dir.filePath("t.charset"), "066=XY\r\n");
        QVERIFY(QFile::link(dir.filePath("in.txt"), dir.filePath("link.txt")));
        QVERIFY(QDir(dir.path()).mkdir("folder"));
    }

    // remove_all takes the path as encoded bytes, so it also removes the files with non-UTF-8
    // names that argumentsAsBytes writes. mkpath then recreates the empty folder.
    void cleanup() {
        std::filesystem::remove_all(QFile::encodeName(dir.path()).toStdString());
        QDir().mkpath(dir.path());
    }

    void commandLines_data() {
        // "{}" in an argument or an expected text stands for the scratch folder. out: standard
        // output, or with "-o out.bin" that file's content; an empty err means nothing on it.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        // Byte 0 goes through its entry, which the simple set makes "{0}".
        const QByteArray zeroAndBreaks("a\0b\x01\r\n", 6);
        // With no table option the run starts from the simple set. Byte 1 and CR LF pass through
        // as themselves; only the zero byte changes.
        QTest::newRow("standard input, simple set")
            << QStringList{"-b"} << zeroAndBreaks << 0 << QByteArray("a{0}b\x01\r\n") << QByteArray();
        QTest::newRow("- is standard input") << QStringList{"--batch", "-"} << zeroAndBreaks << 0
                                             << QByteArray("a{0}b\x01\r\n") << QByteArray();
        QTest::newRow("file, capitals")
            << QStringList{"-b", "--keyboard-capitals", "{}/in.txt"} << QByteArray() << 0
            << QByteArray("\xCF\xD0\xC8\xC2\xC5\xD2\t1\r\n") << QByteArray();
        QTest::newRow("lower case") << QStringList{"-b", "--keyboard-lower", "{}/in.txt"} << QByteArray() << 0
                                    << QByteArray("\xEF\xF0\xE8\xE2\xE5\xF2\t1\r\n") << QByteArray();
        // Presets apply in command-line order. The simple set given after the capitals puts every
        // byte back, so in.txt comes out unchanged.
        QTest::newRow("in the order given")
            << QStringList{"-b", "--keyboard-capitals", "--simple-set", "{}/in.txt"} << QByteArray() << 0
            << QByteArray("priwet\t1\r\n") << QByteArray();
        // Tab, CR and LF are codes below 32 too, so each becomes a space: "\tc\r\n" ends as "c"
        // followed by two spaces.
        QTest::newRow("blank controls") << QStringList{"-b", "--blank-controls"}
                                        << QByteArray(
                                               "a\x01"
                                               "b\tc\r\n")
                                        << 0 << QByteArray("a b c  ") << QByteArray();
        QTest::newRow("blank, keep breaks") << QStringList{"-b", "--blank-controls-keep-breaks"}
                                            << QByteArray(
                                                   "a\x01"
                                                   "b\tc\r\n")
                                            << 0 << QByteArray("a b\tc\r\n") << QByteArray();
        QTest::newRow("drop, keep breaks") << QStringList{"-b", "--drop-controls-keep-breaks"}
                                           << QByteArray(
                                                  "a\x01"
                                                  "b\tc\r\n")
                                           << 0 << QByteArray("ab\tc\r\n") << QByteArray();
        // Bytes 0 to 3 come out as "x", "x", "y" and "z", while "d" keeps its simple-set entry.
        QTest::newRow("substitution string") << QStringList{"-b", "--substitute", "xyz"}
                                             << QByteArray(
                                                    "\0\x01\x02\x03"
                                                    "d",
                                                    5)
                                             << 0 << QByteArray("xxyzd") << QByteArray();
        // t.charset names only entry 66, the byte 'B', and every other entry keeps the simple set:
        // "ABC" gives "AXYC".
        QTest::newRow("table file") << QStringList{"-b", "--table", "{}/t.charset"} << QByteArray("ABC") << 0
                                    << QByteArray("AXYC") << QByteArray();
        // The table read after the capitals preset overrides only entry 66. So 'a' keeps its
        // keyboard replacement while 'B' becomes "XY".
        QTest::newRow("table after a preset")
            << QStringList{"-b", "--keyboard-capitals", "--table", "{}/t.charset"} << QByteArray("aB") << 0
            << QByteArray("\xC0XY") << QByteArray();
        // Each piece of at most 2 bytes is followed by CR LF, including the short last piece "e".
        QTest::newRow("width") << QStringList{"-b", "--width", "2"} << QByteArray("abcde") << 0
                               << QByteArray("ab\r\ncd\r\ne\r\n") << QByteArray();
        // A "$" prefix reads the value in hexadecimal, here 3. The four decoded bytes are then cut
        // into a piece of 3 and a piece of 1.
        QTest::newRow("width in hexadecimal")
            << QStringList{"-b", "--width=$3", "--keyboard-capitals"} << QByteArray("abcd") << 0
            << QByteArray("\xC0\xC1\xD6\r\n\xC4\r\n") << QByteArray();
        // With a capitalisation option the output is the capitalised input, not its decoded form:
        // the keyboard preset leaves no trace in "Ab. Cd!E". Letters inside a sentence are
        // lowered, and "!" ends a sentence just as "." does.
        QTest::newRow("capitals after dots")
            << QStringList{"-b", "--capitalise-sentences", "--keyboard-capitals"} << QByteArray("ab. cD!e")
            << 0 << QByteArray("Ab. Cd!E") << QByteArray();
        // The text is cut before it is capitalised. "ab c" fills the 4-byte piece, the space goes
        // and the letter after it is raised, while "d" after the line break stays small.
        QTest::newRow("capitals after spaces")
            << QStringList{"-b", "--capitalise-words", "--width", "4"} << QByteArray("ab cd") << 0
            << QByteArray("AbC\r\nd\r\n") << QByteArray();
        QTest::newRow("to a file") << QStringList{"-b", "{}/in.txt", "-o", "{}/out.bin"} << QByteArray() << 0
                                   << QByteArray("priwet\t1\r\n") << QByteArray();
        // A missing input fails with exit code 1 and a single message line that names the path.
        QTest::newRow("missing input")
            << QStringList{"-b", "{}/missing.txt"} << QByteArray() << 1 << QByteArray()
            << QByteArray("vintrel: {}/missing.txt: Error reading\n");
        QTest::newRow("folder as input") << QStringList{"-b", "{}/folder"} << QByteArray() << 1
                                         << QByteArray() << QByteArray("vintrel: {}/folder: Error reading\n");
        // The unreadable table is reported and turns the exit code into 1. The options after it
        // and the decode still run, so the capitals preset still shapes the output.
        QTest::newRow("missing table: the run goes on")
            << QStringList{"-b", "--table", "{}/no.charset", "--keyboard-capitals"} << QByteArray("a") << 1
            << QByteArray("\xC0") << QByteArray("vintrel: {}/no.charset: Ошибка чтения\n");
        QTest::newRow("unwritable output")
            << QStringList{"-b", "-o", "{}/no/out.bin"} << QByteArray("a") << 1 << QByteArray()
            << QByteArray("vintrel: {}/no/out.bin: Ошибка создания файла\n");
        // The output is named through the symbolic link, not as in.txt, and is still refused. The
        // comparison looks past the differing names to the file itself.
        QTest::newRow("output is the input")
            << QStringList{"-b", "{}/in.txt", "--output={}/link.txt"} << QByteArray() << 1 << QByteArray()
            << QByteArray("vintrel: {}/link.txt: Вывод совпадает с входным файлом\n");
        // A table file counts as an input too, so -o may not name it.
        QTest::newRow("output is the table")
            << QStringList{"-b", "--table", "{}/t.charset", "-o", "{}/t.charset"} << QByteArray("a") << 1
            << QByteArray() << QByteArray("vintrel: {}/t.charset: Вывод совпадает с входным файлом\n");
        const QByteArray wrong("wrong");  // one line "vintrel: ...", nothing on standard output
        // Command lines that cannot run exit with 2, apart from read and write failures, which
        // exit with 1. The "wrong" marker checks only the shape of the message.
        QTest::newRow("unknown option")
            << QStringList{"-b", "--no-such-option"} << QByteArray() << 2 << QByteArray() << wrong;
        // The two capitalisation options cannot be combined.
        QTest::newRow("both capitalisations")
            << QStringList{"-b", "--capitalise-words", "--capitalise-sentences"} << QByteArray() << 2
            << QByteArray() << wrong;
        QTest::newRow("width 0") << QStringList{"-b", "--width", "0"} << QByteArray() << 2 << QByteArray()
                                 << wrong;
        QTest::newRow("width not a number")
            << QStringList{"-b", "--width", "x"} << QByteArray() << 2 << QByteArray() << wrong;
        // Only one input may be named, even when both names are the same file.
        QTest::newRow("two inputs") << QStringList{"-b", "{}/in.txt", "{}/in.txt"} << QByteArray() << 2
                                    << QByteArray() << wrong;
        // An empty name (an unset shell variable) names no file: it neither reads standard input nor
        // writes anything.
        const QByteArray emptyInput("vintrel: empty input file name (see vintrel --help)\n");
        const QByteArray emptyTable("vintrel: --table: empty file name (see vintrel --help)\n");
        // The empty name is refused before anything runs: standard input is not read and out.bin
        // is never created, so the file reads back empty.
        QTest::newRow("empty input name") << QStringList{"-b", "", "-o", "{}/out.bin"} << QByteArray("abc")
                                          << 2 << QByteArray() << emptyInput;
        // After "--" the empty argument is still an input name, not an option, and is refused the
        // same way.
        QTest::newRow("empty input name after --") << QStringList{"-b", "--keyboard-lower", "--", ""}
                                                   << QByteArray("abc") << 2 << QByteArray() << emptyInput;
        QTest::newRow("empty table name") << QStringList{"-b", "--table", "", "-o", "{}/out.bin"}
                                          << QByteArray("abc") << 2 << QByteArray() << emptyTable;
        // "--table=" with nothing after the equals sign is an empty name, and it is refused with
        // the same message as a separate empty argument.
        QTest::newRow("empty table name after =")
            << QStringList{"-b", "--table=", "{}/in.txt"} << QByteArray() << 2 << QByteArray() << emptyTable;
        // Every numeric option: the whole value a number from 1 to 2147483647, or a wrong command line.
        struct NumberRow {
            const char* option;
            const char* value;
            const char* out;  // nullptr: refused
        };
        // 2147483647 is the largest 32-bit int and 2147483648 is one past it; 4294967297 is 2^32 +
        // 1. Trailing letters, a trailing space and an empty value are refused as well.
        const NumberRow numbers[] = {
            {"--width", "$3", "abc\r\nde\r\n"},
            {"--width", "2147483647", "abcde\r\n"},
            {"--width", "10abc", nullptr},
            {"--width", "4294967297", nullptr},  // was read as 1, wrapping around
            {"--width", "2147483648", nullptr},
            {"--width", "3 ", nullptr},
            {"--width", "", nullptr},
        };
        // Accepted values expect exit 0 and the cut text on standard output. Refused ones expect
        // exit 2 and an exact message that quotes the option and the value as given.
        for (const NumberRow& number : numbers) {
            const QString value = QString::fromUtf8(number.value);
            QTest::addRow("%s \"%s\"", number.option, number.value)
                << QStringList{"-b", number.option, value} << QByteArray("abcde") << (number.out ? 0 : 2)
                << QByteArray(number.out ? number.out : "")
                << (number.out ? QByteArray()
                               : QByteArray("vintrel: ") + number.option + " " + number.value +
                                     ": Ошибка ввода (see vintrel --help)\n");
        }
        // The first wrong value ends the run, so a later valid --width does not rescue it.
        QTest::newRow("a wrong width before a right one")
            << QStringList{"-b", "--width", "10abc", "--width", "3"} << QByteArray("abcde") << 2
            << QByteArray() << QByteArray("vintrel: --width 10abc: Ошибка ввода (see vintrel --help)\n");
        // -o is a batch option: without -b the command line is refused even though an input is
        // named.
        QTest::newRow("batch option without --batch")
            << QStringList{"-o", "{}/out.bin", "{}/in.txt"} << QByteArray() << 2 << QByteArray() << wrong;
    }

    // "{}" is replaced by the scratch path in the arguments, and in the expected message by its
    // encoded bytes, which are what the program prints. The program then runs in that folder, and
    // its exit code, standard error and output are compared.
    void commandLines() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        for (QString& argument : arguments) {
            argument.replace(QStringLiteral("{}"), dir.path());
        }
        err.replace("{}", QFile::encodeName(dir.path()));
        const Run run = runProgram(arguments, input, dir.path());
        QCOMPARE(run.code, code);
        // "wrong" stands for any single line that begins with the program name, so the usage
        // wording can change without breaking these rows.
        if (err == "wrong") {
            QCOMPARE(run.err.count('\n'), 1);
            QVERIFY2(run.err.startsWith("vintrel: "), run.err.constData());
        } else {
            QCOMPARE(run.err, err);
        }
        // A row writes to a file exactly when its arguments name out.bin, and then standard output
        // must stay empty.
        const bool toFile = arguments.contains(dir.filePath("out.bin"));
        QCOMPARE(toFile ? readFile(dir.filePath("out.bin")) : run.out, out);
        if (toFile) {
            QCOMPARE(run.out, QByteArray());
        }
        // An input is never written over.
        QCOMPARE(readFile(dir.filePath("in.txt")), QByteArray("priwet\t1\r\n"));
        // t.charset is checked as well, which covers the row where -o names the table.
        QCOMPARE(readFile(dir.filePath("t.charset")), QByteArray("066=XY\r\n"));
    }

    // The arguments are raw byte lists, so single bytes above 127 that are not valid UTF-8 reach
    // the program unchanged.
    void argumentsAsBytes_data() {
        // Run in the scratch folder, which holds "\xE0.txt" ("keep"), "\xE1.txt" ("old"), "\xE0.bin"
        // ("ABC") and "\xE2.charset" (entry 66 "XY"). out: standard output, or the content of
        // `written` when one is named; an empty err means nothing on it.
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<QByteArray>("written");
        // Input, table and output are all named by non-UTF-8 bytes. "ABC" decoded through entry 66
        // lands in the output file.
        QTest::newRow("input, table and output named in 1251")
            << QByteArrayList{"-b", "--table", "\xE2.charset", "\xE0.bin", "-o", "\xE1.txt"} << QByteArray()
            << 0 << QByteArray("AXYC") << QByteArray() << QByteArray("\xE1.txt");
        // With a width, the same byte names go through the cutting path: "ABC" becomes "AB" and
        // "C", each ending in CR LF.
        QTest::newRow("the same, read whole to cut it")
            << QByteArrayList{"-b", "--width", "2", "\xE0.bin", "-o", "\xE1.txt"} << QByteArray() << 0
            << QByteArray("AB\r\nC\r\n") << QByteArray() << QByteArray("\xE1.txt");
        // Both values read as text give "\uFFFD.txt": matched by that text, the first is written over.
        QTest::newRow("a text and an output of the same shape")
            << QByteArrayList{"-b", "--substitute", "\xE0.txt", "-o", "\xE1.txt"}
            << QByteArray("\0\1\2\3\4\5", 6) << 0 << QByteArray("??.txt") << QByteArray()
            << QByteArray("\xE1.txt");
        // The two names differ in a single byte above 127 and must not be taken for the same file:
        // one is read and the other written.
        QTest::newRow("an input and an output of the same shape")
            << QByteArrayList{"-b", "\xE0.txt", "-o", "\xE1.txt"} << QByteArray() << 0 << QByteArray("keep")
            << QByteArray() << QByteArray("\xE1.txt");
        // The same bytes for input and output are refused with exit 1, and nothing is written.
        QTest::newRow("output is the input")
            << QByteArrayList{"-b", "\xE0.txt", "-o", "\xE0.txt"} << QByteArray() << 1 << QByteArray()
            << QByteArray("vintrel: \xE0.txt: Вывод совпадает с входным файлом\n") << QByteArray();
        // The message repeats the name as its original bytes.
        QTest::newRow("a missing input")
            << QByteArrayList{"-b", "\xE3.txt"} << QByteArray() << 1 << QByteArray()
            << QByteArray("vintrel: \xE3.txt: Error reading\n") << QByteArray();
        // A substitution string is read as UTF-8 and stored in 1251.
        QTest::newRow("a substitution string in UTF-8")
            << QByteArrayList{"-b", "--substitute", "\xD0\x96\xD0\xB6z"} << QByteArray("\0\2\3", 3) << 0
            << QByteArray("\xC6\xE6z") << QByteArray() << QByteArray();
        // Every byte that is not part of a UTF-8 character becomes "?", one each, as a character
        // 1251 has not does: the characters after it keep their entries.
        QTest::newRow("a substitution string that is not UTF-8")
            << QByteArrayList{"-b", "--substitute",
                              "a\xE2\x98\xC0\x80"
                              "b"}
            << QByteArray("\0\1\2\3\4\5\6", 7) << 0 << QByteArray("aa????b") << QByteArray() << QByteArray();
    }

    // Names and texts reach the run as the bytes given: a name that is not UTF-8 names the file it
    // is, and two such names of the same shape are never taken for each other.
    void argumentsAsBytes() {
        // The fixtures are written with byte-string paths, so no Qt text conversion touches their
        // names.
        QFETCH(QByteArrayList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(QByteArray, written);
        // The folder prefix comes from encodeName, and the non-UTF-8 file names are appended to it
        // as bytes.
        const std::string folder = QFile::encodeName(dir.path()).toStdString() + "/";
        kit_test::writeBytes(folder + "\xE0.txt", "keep");
        kit_test::writeBytes(folder + "\xE1.txt", "old");
        kit_test::writeBytes(folder + "\xE0.bin", "ABC");
        kit_test::writeBytes(folder + "\xE2.charset", "066=XY\r\n");
        std::vector<std::string> argv;
        for (const QByteArray& argument : std::as_const(arguments)) {
            argv.push_back(argument.toStdString());
        }
        const Run run = runProgram(argv, input, dir.path());
        QCOMPARE(run.code, code);
        QCOMPARE(run.err, err);
        // With no written file named, the result goes to standard output and the "old" file must
        // be untouched. Otherwise standard output stays empty and the named file holds the result.
        if (written.isEmpty()) {
            QCOMPARE(run.out, out);
            QCOMPARE(kit_test::readBytes(folder + "\xE1.txt"), std::string("old"));
        } else {
            QCOMPARE(run.out, QByteArray());
            QCOMPARE(QByteArray::fromStdString(kit_test::readBytes(folder + written.toStdString())), out);
        }
        QCOMPARE(kit_test::readBytes(folder + "\xE0.txt"), std::string("keep"));  // named, never written
    }

    // Each row pairs window menu commands with the batch options meant to give the same table and
    // transforms, and both sides start from t.charset.
    void sameBytesAsTheWindow_data() {
        QTest::addColumn<QList<int>>("commands");  // menu commands, in order, after the table file
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("table only") << QList<int>{} << QStringList{"--table", "{}/t.charset"};
        QTest::newRow("presets and a table")
            << QList<int>{int(CommandId::KeyboardCapitals), int(CommandId::BlankControlsKeepBreaks)}
            << QStringList{"--table", "{}/t.charset", "--keyboard-capitals", "--blank-controls-keep-breaks"};
        QTest::newRow("drop controls, substitution")
            << QList<int>{int(CommandId::DropControlsKeepBreaks), int(CommandId::SubstitutionString)}
            << QStringList{"--table", "{}/t.charset", "--drop-controls-keep-breaks", "--substitute", "podst"};
        // SplitLines takes its width from a dialog, which the test answers with 7 to match
        // "--width 7".
        QTest::newRow("lower case, cut, capitals")
            << QList<int>{int(CommandId::KeyboardLowerCase), int(CommandId::SplitLines),
                          int(CommandId::CapitalizeAfterDot)}
            << QStringList{"--table", "{}/t.charset",          "--keyboard-lower", "--width",
                           "7",       "--capitalise-sentences"};
    }

    // The window opens t.charset through a scripted file dialog, gets the every-byte text, runs
    // the commands and saves its output. The batch run then decodes the same bytes, and its
    // standard output, the window's output editor and the saved file must all be equal.
    void sameBytesAsTheWindow() {
        QFETCH(QList<int>, commands);
        QFETCH(QStringList, arguments);
        writeFile(dir.filePath("text.bin"), everyByte());
        DecoderWindow window;
        window.show();
        // Each expected dialog is queued before the menu command that opens it. done() is checked
        // at the end, with report() as the failure text.
        kit_test::ModalDialogs dialogs;
        dialogs.chooseFile("Открыть файл", dir.filePath("t.charset"));
        window.onMenu(CommandId::OpenTable);
        window.setInputText(everyByte().toStdString());
        window.refreshOutput();
        for (int command : commands) {
            // Only SplitLines opens a dialog that needs an answer: the handler types 7 into its
            // line edit and presses Return.
            if (command == int(CommandId::SplitLines)) {
                dialogs.expect("QDialog", "Введите длину текста", [](QWidget& modal) {
                    modal.findChild<QLineEdit*>()->setText("7");
                    QTest::keyClick(modal.findChild<QLineEdit*>(), Qt::Key_Return);
                });
            }
            window.onMenu(static_cast<CommandId>(command));
        }
        dialogs.chooseFile("Сохранить вывод как", dir.filePath("saved.bin"));
        window.onMenu(CommandId::SaveOutput);
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));

        for (QString& argument : arguments) {
            argument.replace(QStringLiteral("{}"), dir.path());
        }
        // Here the input name comes before the options, which still apply in the order they are
        // given.
        const Run run =
            runProgram(QStringList{"-b", dir.filePath("text.bin")} + arguments, QByteArray(), dir.path());
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.code, 0);
        const std::string editor = window.outputText();
        QCOMPARE(run.out, QByteArray::fromStdString(editor));
        QCOMPARE(readFile(dir.filePath("saved.bin")), run.out);
        // More than 200 bytes guards against both sides being empty or nearly empty, which would
        // also compare equal.
        QVERIFY(run.out.size() > 200);
    }

    // The table column says how to rebuild the expected table: the simple set, then either the
    // file's entry 66 or the keyboard pairs.
    void textLargerThanAReadDecodesWhole_data() {
        QTest::addColumn<QStringList>("arguments");  // "{}" for the scratch folder
        QTest::addColumn<QString>("table");          // "file", "keyboard" or "start-up"
        QTest::addColumn<bool>("fromStandardInput");
        QTest::addColumn<bool>("toFile");
        QTest::newRow("many-byte entries, file to standard output")
            << QStringList{"-b", "--table", "{}/t.charset", "{}/big.bin"} << "file" << false << false;
        QTest::newRow("many-byte entries, standard input to a file")
            << QStringList{"-b", "--table", "{}/t.charset", "-o", "{}/out.bin"} << "file" << true << true;
        QTest::newRow("one byte each, file to a file")
            << QStringList{"-b", "--keyboard-lower", "{}/big.bin", "-o", "{}/out.bin"} << "keyboard" << false
            << true;
        QTest::newRow("one byte each, standard input to standard output")
            << QStringList{"-b", "--keyboard-lower", "-"} << "keyboard" << true << false;
        // One byte each but "{0}" for the zero byte, which every read holds a few times.
        QTest::newRow("start-up table, file to standard output")
            << QStringList{"-b", "{}/big.bin"} << "start-up" << false << false;
    }

    void textLargerThanAReadDecodesWhole() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, table);
        QFETCH(bool, fromStandardInput);
        QFETCH(bool, toFile);
        // Several of the batch mode's 256 KiB reads and a part of one, every byte value throughout.
        QByteArray text(7 * 512 * 1024 + 100, '\0');
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Because 31 is odd, each block of 256 positions holds every byte value, and i / 256
            // shifts the pattern from block to block. For example, i = 256 gives (7936 + 1) % 256
            // = 1.
            text[i] = static_cast<char>((i * 31 + i / 256) % 256);
        }
        writeFile(dir.filePath("big.bin"), text);
        // out.bin starts as "old", so a run to standard output can be checked to leave it alone.
        writeFile(dir.filePath("out.bin"), "old");
        // The expected table is built in the order the run applies its options: the simple set
        // first, then the single table option. applyKeyboardPairs with lowerCase true matches
        // --keyboard-lower.
        SubstitutionTable expectedTable;
        (void)applyPreset(expectedTable, PresetKind::SimpleSet);
        if (table == "file") {
            (void)applyTableFile(expectedTable, "066=XY\r\n");
        } else if (table == "keyboard") {
            (void)applyKeyboardPairs(expectedTable, true);
        }
        // The start-up table's bytes written out apart from the decoder that its fast path shares.
        const QByteArray expected =
            table == "start-up" ? QByteArray(text).replace(QByteArray(1, '\0'), "{0}")
                                : QByteArray::fromStdString(decodeText(expectedTable, text.toStdString(), 0));
        for (QString& argument : arguments) {
            argument.replace(QStringLiteral("{}"), dir.path());
        }
        // Standard input carries the text only in rows that read it, and is empty otherwise.
        const Run run = runProgram(arguments, fromStandardInput ? text : QByteArray(), dir.path());
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.code, 0);
        // Whichever target was not named must stay untouched: standard output empty, or out.bin
        // still "old".
        QVERIFY(toFile ? run.out.isEmpty() : readFile(dir.filePath("out.bin")) == "old");
        QCOMPARE(toFile ? readFile(dir.filePath("out.bin")) : run.out, expected);
    }

    void inputsThatAreNoOrdinaryFile_data() {
        // Run by bash in the scratch folder, with $0 the program.
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        // /dev/stdin names the pipe that printf feeds. printf adds no line break, so the output is
        // just the six decoded bytes.
        QTest::newRow("/dev/stdin, a pipe") << "printf priwet | \"$0\" -b --keyboard-capitals /dev/stdin" << 0
                                            << QByteArray("\xCF\xD0\xC8\xC2\xC5\xD2") << QByteArray();
        // With a width the whole pipe is still cut correctly; cat then prints the file that the
        // run wrote.
        QTest::newRow("/dev/stdin, a pipe, cut into lines to a file")
            << "printf abcde | \"$0\" -b --width 2 /dev/stdin -o out.bin && cat out.bin" << 0
            << QByteArray("ab\r\ncd\r\ne\r\n") << QByteArray();
        // bash hands each <(...) to the program as a path to a pipe: one carries the table, the
        // other the text.
        QTest::newRow("process substitution, text and table")
            << "\"$0\" -b --table <(printf '066=XY\\r\\n') <(printf ABC)" << 0 << QByteArray("AXYC")
            << QByteArray();
        // The writer is let go by an open of our own if the program never opened the pipe.
        const QString namedPipe = QStringLiteral(
            "mkfifo pipe && { printf 'ab. cD' > pipe & } && \"$0\" -b --capitalise-sentences pipe; "
            "code=$?; : <> pipe; wait; exit $code");
        // Opening a named pipe for writing blocks until a reader opens it, so the writer runs in
        // the background. The exit code is saved before the extra open and the wait.
        QTest::newRow("a named pipe") << namedPipe << 0 << QByteArray("Ab. Cd") << QByteArray();
        // A folder fails even with standard input available, so the name is not treated as "-".
        QTest::newRow("a folder") << "printf abc | \"$0\" -b folder" << 1 << QByteArray()
                                  << QByteArray("vintrel: folder: Error reading\n");
    }

    // Any input that can be read is: a pipe by its name in /dev, a process substitution, a named pipe.
    void inputsThatAreNoOrdinaryFile() {
        QFETCH(QString, script);
        QFETCH(int, code);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        // The script string is bash's command, the program path becomes $0 and the scratch folder
        // the working directory, and standard input is empty.
        const kit_test::ProgramRun run =
            kit_test::runProgram("/bin/bash", {"-c", script.toStdString(), vintrel_EXECUTABLE},
                                 {QFile::encodeName(dir.path()).toStdString(), {}, {}});
        QCOMPARE(QByteArray::fromStdString(run.err), err);
        QCOMPARE(run.exitCode, code);
        QCOMPARE(QByteArray::fromStdString(run.out), out);
    }

    void transformsOfATextLargerThanAReadMatchTheWholeText_data() {
        QTest::addColumn<int>("width");      // 0: not cut
        QTest::addColumn<QString>("rule");   // "sentences", "words", or empty: decoded
        QTest::addColumn<QString>("fedBy");  // "file", "standard input", or "pipe" (named /dev/stdin)
        const QString file = QStringLiteral("file");
        const QString standardInput = QStringLiteral("standard input");
        const QString pipe = QStringLiteral("pipe");
        const QString sentences = QStringLiteral("sentences");
        const QString words = QStringLiteral("words");
        QTest::newRow("width 1, from a file") << 1 << QString() << file;
        // 262147 is 262144 + 3, one 256 KiB read plus 3 bytes, so every piece crosses a read
        // boundary.
        QTest::newRow("width just over a read, through a pipe") << 262147 << QString() << pipe;
        QTest::newRow("capitals after dots, through a pipe") << 0 << sentences << pipe;
        QTest::newRow("capitals after spaces, from standard input") << 0 << words << standardInput;
        QTest::newRow("width 3, capitals after spaces, from a file") << 3 << words << file;
        QTest::newRow("width 7, capitals after dots, from standard input") << 7 << sentences << standardInput;
    }

    // Cut and capitalised a read at a time, and through a pipe in the pieces it gives, the text comes
    // out as the window's commands make it of the whole text.
    void transformsOfATextLargerThanAReadMatchTheWholeText() {
        QFETCH(int, width);
        QFETCH(QString, rule);
        QFETCH(QString, fedBy);
        // Several of the batch mode's 256 KiB reads and a part of one: every byte value, with frequent
        // spaces, dots and runs of spaces, and a small letter where each read (and a pipe's 64 KiB)
        // begins.
        std::string text(5 * 256 * 1024 + 101, ' ');
        // Positions divisible by 5 or 11 stay spaces, and of the rest every 37th is a dot. At i =
        // 262144, the first byte of the second read, the value is (0 + 1024 + 97) % 256 = 97, the
        // letter 'a'.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (i % 5 != 0 && i % 11 != 0) {
                text[i] = i % 37 == 0 ? '.' : static_cast<char>((i * 31 + i / 256 + 'a') % 256);
            }
        }
        writeFile(dir.filePath("big.bin"), QByteArray::fromStdString(text));
        // --keyboard-lower is always given. The capitalised rows show it has no effect there,
        // because their expected text is built without the table.
        std::vector<std::string> arguments{"-b", "--keyboard-lower"};
        if (width > 0) {
            arguments.insert(arguments.end(), {"--width", std::to_string(width)});
        }
        if (!rule.isEmpty()) {
            arguments.push_back("--capitalise-" + rule.toStdString());
        }
        kit_test::ProgramRun run;
        const std::string folder = QFile::encodeName(dir.path()).toStdString();
        // Through cat and /dev/stdin the program gets the text in whatever pieces the pipe
        // delivers. "$@" passes the options that follow $0.
        if (fedBy == "pipe") {
            std::vector<std::string> bash{"-c", "cat big.bin | \"$0\" \"$@\" /dev/stdin", vintrel_EXECUTABLE};
            bash.insert(bash.end(), arguments.begin(), arguments.end());
            run = kit_test::runProgram("/bin/bash", bash, {folder, {}, {}});
        } else {
            arguments.push_back(fedBy == "file" ? "big.bin" : "-");
            run = kit_test::runProgram(vintrel_EXECUTABLE, arguments,
                                       {folder, fedBy == "file" ? "" : text, {}});
        }
        // The expected table repeats --keyboard-lower: the simple set, then applyKeyboardPairs
        // with lowerCase true.
        SubstitutionTable table;
        (void)applyPreset(table, PresetKind::SimpleSet);
        (void)applyKeyboardPairs(table, true);
        // The expected bytes come from the whole text at once, cut first and then capitalised or
        // decoded. Any state the run must carry from one read to the next therefore shows up as a
        // difference.
        const std::string cut = width > 0 ? cutIntoLines(text, static_cast<std::size_t>(width)) : text;
        const std::string expected = rule == "sentences" ? capitalizeAfterDot(cut)
                                     : rule == "words"   ? capitalizeAfterSpace(cut)
                                                         : decodeText(table, cut, 0);
        QCOMPARE(QByteArray::fromStdString(run.err), QByteArray());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out == expected);  // megabytes: QCOMPARE would print them
    }

    // The error box is queued before the save. The save runs inside the scope of
    // FileSizeLimit(100), and the 500-byte output is larger than that limit. out.bin must still
    // read "old" afterwards.
    void failedOutputSaveShowsTheErrorBoxAndKeepsTheOldFile() {
        DecoderWindow window;
        window.show();
        window.setInputText(std::string(500, 'x'));
        window.refreshOutput();
        writeFile(dir.filePath("out.bin"), "old");
        kit_test::ModalDialogs dialogs;
        dialogs.chooseFile("Сохранить вывод как", dir.filePath("out.bin"));
        dialogs.expectMessage("Ошибка", "Ошибка создания файла\n" + dir.filePath("out.bin"));
        {
            const kit_test::FileSizeLimit fullDisk(100);
            window.onMenu(CommandId::SaveOutput);
        }
        QVERIFY2(dialogs.done(), qPrintable(dialogs.report()));
        QCOMPARE(readFile(dir.filePath("out.bin")), QByteArray("old"));
    }
};

// With the widget headers in use, QTEST_MAIN creates the application object that the DecoderWindow
// tests need; the batch runs are separate processes.
QTEST_MAIN(BatchTest)
#include "batch_test.moc"

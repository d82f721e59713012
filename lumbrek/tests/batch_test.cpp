// The batch mode, run as a user runs it: the built program started with no display.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "drop_events.h"
#include "file_faults.h"
#include "generator_window.h"
#include "output_text.h"
#include "run_program.h"

using namespace lumbrek;

namespace {

// Holds one finished run of the built program: its exit code and the bytes it wrote to standard
// output and standard error. The exit code starts at -1, which is none of the codes the tests
// expect (0, 1 or 2).
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The program started in the test's scratch folder with these arguments, each the bytes of one
// argv entry; "{dir}" in an argument stands for that folder.
Run runProgram(const std::vector<std::string>& arguments, const QString& dir) {
    // The scratch folder as UTF-8 bytes, so that it can be spliced into arguments that are
    // themselves plain bytes.
    const std::string folder = dir.toStdString();
    std::vector<std::string> expanded;
    // Each argument is taken by value so it can be edited in place and then moved into the
    // expanded list. The search resumes after the inserted folder, so a "{dir}" inside the
    // folder's own path is never expanded again. For example, "{dir}/out.txt" with the folder
    // "/tmp/a" becomes "/tmp/a/out.txt".
    for (std::string argument : arguments) {
        for (std::size_t at = 0; (at = argument.find("{dir}", at)) != std::string::npos;
             at += folder.size()) {
            // 5 is the length of "{dir}".
            argument.replace(at, 5, folder);
        }
        expanded.push_back(std::move(argument));
    }
    // Both other option members are left empty here. The README test below fills the last one with
    // a PATH entry.
    const kit_test::ProgramRun run = kit_test::runProgram(lumbrek_EXECUTABLE, expanded, {folder, {}, {}});
    // Converted to QByteArray so that QCOMPARE compares and prints the outputs as bytes.
    return {run.exitCode, QByteArray::fromStdString(run.out), QByteArray::fromStdString(run.err)};
}

// Turns QString arguments into UTF-8 bytes for runProgram. batchMatchesTheWindow builds its
// arguments as QStrings, so an "ä" in a text slot reaches the program as its two UTF-8 bytes.
std::vector<std::string> bytesOf(const QStringList& arguments) {
    std::vector<std::string> bytes;
    for (const QString& argument : arguments) {
        bytes.push_back(argument.toStdString());
    }
    return bytes;
}

// The overload for commandLines rows, whose arguments are already bytes and may not be UTF-8. They
// are copied without any conversion.
std::vector<std::string> bytesOf(const QByteArrayList& arguments) {
    std::vector<std::string> bytes;
    for (const QByteArray& argument : arguments) {
        bytes.push_back(argument.toStdString());
    }
    return bytes;
}

// A file that cannot be opened reads as "(no file)" rather than as empty. This lets commandLines
// tell a missing out.txt from an empty one.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

// QVERIFY and QCOMPARE only return from this helper. A failure is recorded, but the calling test
// goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

// The test slots run one after another after initTestCase and share one scratch folder. Files a
// row writes there, such as out.txt, stay for later rows unless a test removes them.
class BatchTest : public QObject {
    Q_OBJECT

private:
    // Each run of the program starts in this folder, and "{dir}" in arguments and expected texts
    // expands to its path.
    QTemporaryDir dir;
    // commandLines checks after every row that this file still holds exactly these bytes.
    QString items;  // a list file: "x" CR LF "y" LF "" LF "z"

private Q_SLOTS:
    // Builds what the rows refer to: items.txt, an empty "folder" for the "Is a directory" row,
    // and link.txt, a symbolic link to items.txt, for the row that writes through a link.
    void initTestCase() {
        QVERIFY(dir.isValid());
        items = dir.filePath(QStringLiteral("items.txt"));
        writeFile(items, "x\r\ny\n\nz");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QFile::link(items, dir.filePath(QStringLiteral("link.txt"))));
    }

    // QTemporaryDir reads the folder through QString and cannot remove a name that is not UTF-8.
    void cleanupTestCase() {
        // The error_code overloads report failures through `error` instead of throwing, and the
        // result is not checked. Only the entries are removed here; the folder itself is left to
        // QTemporaryDir.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString(), error)) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }

    // Each row's arguments are bytes split at blanks, so that a row can give bytes that are not
    // UTF-8.
    void commandLines_data() {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<int>("exitCode");
        // Arguments are split at every single blank, so no argument in a row can contain a blank.
        // "{dir}" is left in place for runProgram to expand.
        const auto row = [](const char* name, const QByteArray& arguments, const QByteArray& out,
                            const QByteArray& err, int exitCode) {
            QTest::newRow(name) << arguments.split(' ') << out << err << exitCode;
        };
        // An empty expected output or error: the run must write nothing to that stream.
        const QByteArray none;
        // "-b" and "--batch" both select batch mode. The expected texts show that --eol ends lines
        // with CR LF by default and that --lf switches to LF.
        row("decimal with EOL", "-b --slot 1=counter1 --counter1 1:3:1 --eol", "1\r\n2\r\n3\r\n", none, 0);
        row("LF", "--batch --slot 1=counter1 --counter1 1:3:1 --eol --lf", "1\n2\n3\n", none, 0);
        // Without --eol the values follow one another with nothing between them.
        row("no EOL", "-b --slot 1=counter1 --counter1 1:3:1", "123", none, 0);
        // "$" marks hexadecimal, so the counter runs from 254 to 256. The option "#" is the prefix
        // written before each upper-case hex value.
        row("text and hex",
            "-b --slot 1=text:ld --slot 2=counter2 --counter2 $FE:$100:1 --format2 hex --option2 # --eol",
            "ld#FE\r\nld#FF\r\nld#100\r\n", none, 0);
        // The same counter may fill several slots. Counter 3 changes fastest, so each value of
        // counter 1 appears with III and then V. "counter_3_roman" stands for the selector's entry
        // name; commandLines restores its blanks.
        row("binary and roman by window name",
            "-b --slot 1=counter1 --slot 2=text:= --slot 3=counter1 --counter1 3:5:2 --format1 binary "
            "--option1 % "
            "--counter3 3:5:2 --format3 counter_3_roman --slot 4=counter3 --eol --lf",
            "%11=%11III\n%11=%11V\n%101=%101III\n%101=%101V\n", none, 0);
        // Fill width 3 pads each decimal value with leading zeros: 9 becomes 009, while 10 and 11
        // gain one zero.
        row("fill", "-b --slot 1=counter1 --counter1 9:11:1 --format1 fill --option1 3 --eol",
            "009\r\n010\r\n011\r\n", none, 0);
        // List 1 changes fastest even though it fills slot 2. Interleaved --item options each add
        // to their own list.
        row("lists, list 1 fastest",
            "-b --slot 1=list2 --slot 2=list1 --item1 a --item2 p --item1 b --item2 q --lf --eol",
            "pa\npb\nqa\nqb\n", none, 0);
        // The items and the file's lines join list 3 in command-line order. The file's CR LF and
        // LF both end a line, its empty line stays an empty item, and the last line needs no line
        // end.
        row("list file and items in order",
            "-b --slot 1=list3 --item3 w --list3 {dir}/items.txt --item3 end --lf --eol",
            "w\nx\ny\n\nz\nend\n", none, 0);
        // Text bytes pass through unchanged. A counter with no --counter1 gives one value, 0. The
        // literal is split after "\xC3" so that the following "0" is not read as part of the hex
        // escape.
        row("text that is not UTF-8",
            "-b --slot 1=text:\xFF\xC3 --slot 2=counter1 --slot 3=text:\xE9\x80 --eol --lf",
            "\xFF\xC3"
            "0\xE9\x80\n",
            none, 0);
        // With -o nothing goes to standard output. commandLines checks that out.txt then holds
        // "12".
        row("output file", "-b --slot 1=counter1 --counter1 1:2:1 -o {dir}/out.txt", none, none, 0);
        // Exit code 1 marks a failure while running, such as bad values or files. Exit code 2
        // marks a wrong command line, as the later rows show.
        row("all None", "-b", none, "lumbrek: Too much 'None'. No idea what to do\n", 1);
        row("wrong counter", "-b --slot 3=counter2 --counter2 5:1:1", none,
            "lumbrek: wrong parameters for counter #2\n", 1);
        row("empty list", "-b --slot 1=list2", none, "lumbrek: List #2 has no items\n", 1);
        // The system's message follows the path as it was given. commandLines expands "{dir}" in
        // the expected error too.
        row("missing input", "-b --slot 1=list1 --list1 {dir}/missing.txt", none,
            "lumbrek: {dir}/missing.txt: No such file or directory\n", 1);
        row("folder as input", "-b --slot 1=list1 --list1 {dir}/folder", none,
            "lumbrek: {dir}/folder: Is a directory\n", 1);
        // "--list1=" gives an empty file name, which is a command-line error rather than a missing
        // file.
        row("empty list file name", "-b --slot 1=list1 --item1 a --list1= --item1 b", none,
            "lumbrek: --list1: the file name is empty (see lumbrek --help)\n", 2);
        row("output in a missing folder", "-b --slot 1=counter1 -o {dir}/none/out.txt", none,
            "lumbrek: {dir}/none/out.txt: No such file or directory\n", 1);
        // Writing over an input is refused. commandLines also checks that items.txt is left
        // unchanged.
        row("output is the input", "-b --slot 1=list1 --list1 {dir}/items.txt -o {dir}/items.txt", none,
            "lumbrek: {dir}/items.txt: is also an input; it is not written over\n", 1);
        // The same refusal through a symbolic link shows that the comparison follows the link to
        // the file it names.
        row("output is the input through a link",
            "-b --slot 1=list1 --list1 {dir}/items.txt -o {dir}/link.txt", none,
            "lumbrek: {dir}/link.txt: is also an input; it is not written over\n", 1);
        // After "--item1 a", the words "b" and "c" are positional arguments, which batch mode
        // refuses.
        row("items after one --item1", "-b --slot 1=list1 --item1 a b c", none,
            "lumbrek: argument b: the batch mode takes options only; each item needs its own --item1, "
            "--item2 or --item3 (see lumbrek --help)\n",
            2);
        // Arguments after "--" are positional too, so they are refused even when they look like
        // options.
        row("argument after --", "-b --slot 1=counter1 -- --eol", none,
            "lumbrek: argument --eol: the batch mode takes options only; each item needs its own --item1, "
            "--item2 or --item3 (see lumbrek --help)\n",
            2);
        row("wrong option", "-b --no-such-option", none,
            "lumbrek: Unknown option 'no-such-option'. (see lumbrek --help)\n", 2);
        row("no slot 8", "-b --slot 8=counter1", none,
            "lumbrek: --slot 8=counter1: not N=text:STRING, N=counter1, N=list1, ... with N from 1 to 7 (see "
            "lumbrek "
            "--help)\n",
            2);
        row("wrong format", "-b --format1 octal", none,
            "lumbrek: --format1 octal: not decimal, hex, binary, fill or roman (see lumbrek --help)\n", 2);
        // A counter needs exactly two colons; "1:2" has one.
        row("counter without two colons", "-b --counter3 1:2", none,
            "lumbrek: --counter3: not BEGIN:END:STEP (see lumbrek --help)\n", 2);
        row("description without --batch", "--slot 1=counter1", none,
            "lumbrek: --slot needs --batch (see lumbrek --help)\n", 2);
        row("output without --batch", "-o {dir}/out.txt", none,
            "lumbrek: --output needs --batch (see lumbrek --help)\n", 2);
    }
    // Runs one table row and checks its error, output, exit code, the unchanged items.txt and
    // whether out.txt was written.
    void commandLines() {
        QFETCH(QByteArrayList, arguments);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(int, exitCode);
        // The window's selector names hold blanks, which the table's rows split at.
        for (QByteArray& argument : arguments) {
            // Restores the blanks of the selector entry name that the row had to write with
            // underscores.
            argument.replace("counter_3_roman", "counter 3 roman");
        }
        // Removes an out.txt left by an earlier row, so every row starts without one.
        QFile::remove(dir.filePath(QStringLiteral("out.txt")));
        const Run run = runProgram(bytesOf(arguments), dir.path());
        // The expected error gets "{dir}" replaced by the folder's UTF-8 path, matching the
        // program's bytes.
        QCOMPARE(run.err, QByteArray(err).replace("{dir}", dir.path().toUtf8()));
        QCOMPARE(run.out, out);
        QCOMPARE(run.exitCode, exitCode);
        // Every row, including the refused overwrites, must leave the list file exactly as
        // initTestCase wrote it.
        QCOMPARE(fileBytes(items), QByteArray("x\r\ny\n\nz"));
        // Only a successful row with -o may leave out.txt behind. The one such row writes counter
        // 1:2:1 with no line ends, which gives "12". `contains` matches a whole argument equal to
        // "-o".
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("out.txt"))),
                 QByteArray(arguments.contains("-o") && exitCode == 0 ? "12" : "(no file)"));
    }

    // An output file is replaced only once every line is written: through a symbolic link the
    // file it points to is replaced, with its permissions, and the link stays; a run that fails
    // leaves the older file as it was.
    void outputReplacesTheFileBehindALinkOnlyWhenComplete() {
        const QString target = dir.filePath(QStringLiteral("older.txt"));
        const QString link = dir.filePath(QStringLiteral("older-link.txt"));
        writeFile(target, "older");
        // Owner read and write only, so the test can see whether the replacement kept these
        // permissions or took new ones.
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(QFile::link(target, link));

        // "1:x:1" makes the run fail with exit code 1, after which the older text must still be
        // there.
        const Run failed = runProgram(
            {"-b", "--slot", "1=counter1", "--counter1", "1:x:1", "-o", link.toStdString()}, dir.path());
        QCOMPARE(failed.exitCode, 1);
        QCOMPARE(fileBytes(target), QByteArray("older"));

        const Run done = runProgram(
            {"-b", "--slot", "1=counter1", "--counter1", "1:2:1", "--eol", "--lf", "-o", link.toStdString()},
            dir.path());
        QCOMPARE(done.exitCode, 0);
        QCOMPARE(fileBytes(target), QByteArray("1\n2\n"));
        // The link must still be a link, and the new text must have gone into the file it points
        // to.
        QVERIFY(QFileInfo(link).isSymLink());
        // The mask keeps only the read and write bits of owner, group and other, dropping the
        // current-user and execute bits from the comparison.
        const QFileDevice::Permissions ownerGroupOther = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                         QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(target) & ownerGroupOther,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // QDir::Files also lists symbolic links, and Hidden adds names starting with a dot. So
        // exactly two names containing "older", the file and its link, means the run left no extra
        // file behind.
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("older")).size(), 2);
    }

    // Names that are not UTF-8 reach the system as the bytes given: a list file is read through
    // its name and an item keeps its bytes, the output is written under its own name, an output
    // that is the input is refused with the name as it was given, and so is a wrong slot.
    void namesThatAreNotUtf8AreKeptAsBytes() {
        const std::filesystem::path folder(dir.path().toStdString());
        // A lead byte followed by no continuation byte, so the name is not valid UTF-8.
        const std::string input = "\xE0.bin";
        const std::string output = std::string(kit_test::kNonUtf8Name) + ".txt";
        kit_test::writeBytes(folder / input, "from the file\r\n");
        // Relative names resolve against the run's folder, which is the scratch folder.
        const Run run = runProgram({"-b", "--slot", "1=list1", "--list1", input, "--item1", "\xE0 item",
                                    "--eol", "--lf", "-o", output},
                                   dir.path());
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        // The file's one CR LF line becomes an item written with LF, and the item given on the
        // command line keeps its non-UTF-8 byte.
        QCOMPARE(kit_test::readBytes(folder / output), std::string("from the file\n\xE0 item\n"));

        // The input named again as the output must be refused, quoted in its original bytes, and
        // left unchanged.
        const Run refused =
            runProgram({"-b", "--slot", "1=list1", "--list1", input, "-o", input}, dir.path());
        QCOMPARE(refused.err, QByteArray("lumbrek: \xE0.bin: is also an input; it is not written over\n"));
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(kit_test::readBytes(folder / input), std::string("from the file\r\n"));

        // "\xE0" is not a slot kind, and the error repeats its bytes as given.
        const Run wrongSlot = runProgram({"-b", "--slot", "1=\xE0"}, dir.path());
        QCOMPARE(wrongSlot.err,
                 QByteArray("lumbrek: --slot 1=\xE0: not N=text:STRING, N=counter1, N=list1, ... "
                            "with N from 1 to 7 (see lumbrek --help)\n"));
        QCOMPARE(wrongSlot.exitCode, 2);
    }

    // Keeps the README's example honest: the Makefile of its "Batch use" section, taken from the
    // README as it stands, builds its table with the built program through make, and the table
    // holds the addresses of the screen's 192 pixel lines, top to bottom.
    void readmeMakefileBuildsTheScreenLineAddresses() {
        QFile readme(QStringLiteral(lumbrek_README));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QByteArray text = readme.readAll();
        // Takes the first block fenced with "```make". 8 is the length of "```make\n", so the body
        // starts right after that line.
        const qsizetype start = text.indexOf("```make\n");
        QVERIFY(start >= 0);
        const qsizetype end = text.indexOf("```", start + 8);
        QVERIFY(end > start);
        const QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Writes exactly the text between the opening line and the closing fence as the Makefile.
        writeFile(folder.filePath(QStringLiteral("Makefile")), text.mid(start + 8, end - start - 8));

        // The built program's folder goes in front of PATH, so the Makefile runs this build of
        // lumbrek. A default PATH is used when none is set.
        const std::string programFolder = QFileInfo(QStringLiteral(lumbrek_EXECUTABLE)).path().toStdString();
        const char* const path = std::getenv("PATH");
        const kit_test::ProgramRun make = kit_test::runProgram(
            "/bin/sh", {"-c", "make build/lines.asm"},
            {folder.path().toStdString(),
             {},
             {"PATH=" + programFolder + ":" + (path != nullptr ? path : "/usr/bin:/bin")}});
        // An empty error stream is required as well, so warnings from make or the program also
        // fail the test.
        QCOMPARE(QByteArray::fromStdString(make.err), QByteArray());
        QCOMPARE(make.exitCode, 0);

        QByteArray addresses;
        for (int y = 0; y < 192; ++y) {
            // For example, y = 9: y & 0xC0 is 0, (y & 7) << 8 is 0x100 and (y & 0x38) << 2 is
            // 0x20, giving 0x4120.
            const int address = 0x4000 + ((y & 0xC0) << 5) + ((y & 0x07) << 8) + ((y & 0x38) << 2);
            // Each line is a tab, "DEFW %" and 16 binary digits padded with zeros; 0x4120 becomes
            // 0100000100100000.
            addresses += "\tDEFW %" + QByteArray::number(address, 2).rightJustified(16, '0') + "\n";
        }
        QCOMPARE(fileBytes(folder.filePath(QStringLiteral("build/lines.asm"))), addresses);
    }

    // The batch output with CR LF is the text that "GO!" puts into the cleared output field.
    void batchMatchesTheWindow_data() {
        QTest::addColumn<QStringList>("slotContents");  // seven selector entries; "text:..." for String
        QTest::addColumn<QStringList>("counters");
        QTest::addColumn<QList<int>>("formats");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("list1");
        QTest::addColumn<bool>("eol");
        const QStringList noOptions{QString(), QString(), QString()};
        // Splits at blanks and pads to kSlotCount entries with "none".
        const auto slotContents = [](const char* contents) {
            QStringList list = QString::fromLatin1(contents).split(QLatin1Char(' '));
            while (list.size() < kSlotCount) {
                list.append(QStringLiteral("none"));
            }
            return list;
        };
        // Each counter is "BEGIN:END:STEP", with "0:0:0" for unused ones. The formats are
        // CounterFormat indices. -5:5:3 gives -5, -2, 1 and 4.
        QTest::newRow("decimal") << slotContents("counter1") << QStringList{"-5:5:3", "0:0:0", "0:0:0"}
                                 << QList<int>{0, 0, 0} << noOptions << QStringList{} << true;
        QTest::newRow("hex") << slotContents("text:db counter1") << QStringList{"250:260:2", "0:0:0", "0:0:0"}
                             << QList<int>{1, 0, 0} << QStringList{"$", "", ""} << QStringList{} << true;
        // Counter 2 counts down from %101, which is 5, to 0, written in binary with the prefix
        // "%".
        QTest::newRow("binary") << slotContents("counter2") << QStringList{"0:0:0", "%101:0:-1", "0:0:0"}
                                << QList<int>{0, 2, 0} << QStringList{"", "%", ""} << QStringList{} << true;
        QTest::newRow("fill") << slotContents("counter3") << QStringList{"0:0:0", "0:0:0", "98:102:1"}
                              << QList<int>{0, 0, 3} << QStringList{"", "", "4"} << QStringList{} << true;
        QTest::newRow("roman") << slotContents("counter1") << QStringList{"1990:2000:1", "0:0:0", "0:0:0"}
                               << QList<int>{4, 0, 0} << noOptions << QStringList{} << true;
        QTest::newRow("nested counters") << slotContents("counter3 text:, counter1 text:- counter2")
                                         << QStringList{"1:2:1", "10:30:10", "$A:$C:1"} << QList<int>{0, 0, 1}
                                         << noOptions << QStringList{} << true;
        // The third list item is empty, so the drop must also create an empty item.
        QTest::newRow("lists and counter")
            << slotContents("list1 text:\u00e4 counter1") << QStringList{"1:3:1", "0:0:0", "0:0:0"}
            << QList<int>{0, 0, 0} << noOptions << QStringList{"alpha", "\u0416", ""} << true;
        QTest::newRow("no EOL") << slotContents("counter1 list1") << QStringList{"7:9:1", "0:0:0", "0:0:0"}
                                << QList<int>{0, 0, 0} << noOptions << QStringList{"a", "b"} << false;
    }
    // Sets up the window and builds the matching batch arguments side by side. It then clicks GO
    // and compares the program's output with the window's text.
    void batchMatchesTheWindow() {
        QFETCH(QStringList, slotContents);
        QFETCH(QStringList, counters);
        QFETCH(QList<int>, formats);
        QFETCH(QStringList, options);
        QFETCH(QStringList, list1);
        QFETCH(bool, eol);

        QStringList arguments{QStringLiteral("--batch")};
        GeneratorWindow window(GenerationLimits{});
        window.show();
        // Waits until the window is exposed, so that the drop and the click below reach it.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Finds a gadget by its object name, the number of its GadgetId plus an offset. This
        // relies on the ids within each group being consecutive.
        const auto gadget = [&window](GadgetId id, int offset = 0) {
            return window.findChild<QWidget*>(QString::number(static_cast<int>(id) + offset));
        };
        // In selector order, so an entry's index is its SlotKind value.
        constexpr std::array<const char*, kSlotKindCount> kKinds{"none",     "text:", "counter1", "counter2",
                                                                 "counter3", "list1", "list2",    "list3"};
        for (int s = 0; s < kSlotCount; ++s) {
            const QString& content = slotContents[s];
            int kind = 0;
            // Content that matches no entry keeps kind 0, "none".
            for (int k = kSlotKindCount - 1; k >= 0; --k) {
                if (content.startsWith(QLatin1String(kKinds[static_cast<std::size_t>(k)]))) {
                    kind = k;
                    break;
                }
            }
            qobject_cast<QComboBox*>(gadget(GadgetId::SlotSelector1, s))->setCurrentIndex(kind);
            if (kind == static_cast<int>(SlotKind::String)) {
                // mid(5) drops "text:" for the window's field, while the batch argument keeps the
                // whole "text:..." form.
                qobject_cast<QLineEdit*>(gadget(GadgetId::SlotField1, s))->setText(content.mid(5));
            }
            arguments << QStringLiteral("--slot") << QStringLiteral("%1=%2").arg(s + 1).arg(content);
        }
        constexpr std::array<const char*, kCounterFormatCount> kFormats{"decimal", "hex", "binary", "fill",
                                                                        "roman"};
        for (int c = 0; c < kCounterCount; ++c) {
            const QStringList fields = counters[c].split(QLatin1Char(':'));
            for (int f = 0; f < 3 && fields.size() == 3; ++f) {
                // Begin, end and step of counter c sit at offsets 3*c, 3*c+1 and 3*c+2. The fields
                // are only set when there are exactly three of them.
                qobject_cast<QLineEdit*>(gadget(GadgetId::Counter1Begin, 3 * c + f))->setText(fields[f]);
            }
            qobject_cast<QComboBox*>(gadget(GadgetId::FormatSelector1, c))->setCurrentIndex(formats[c]);
            qobject_cast<QLineEdit*>(gadget(GadgetId::OptionField1, c))->setText(options[c]);
            const QString number = QString::number(c + 1);
            // An empty option is still passed, as an empty argv entry after --optionN.
            arguments << QStringLiteral("--counter") + number << counters[c]
                      << QStringLiteral("--format") + number
                      << QString::fromLatin1(kFormats[static_cast<std::size_t>(formats[c])])
                      << QStringLiteral("--option") + number << options[c];
        }
        if (!list1.isEmpty()) {
            QMimeData mime;
            // The items are joined with CR into one dropped text. The window must split it into as
            // many items as were given, the empty one included.
            mime.setText(list1.join(QLatin1Char('\r')));
            QVERIFY(kit_test::sendDrop(qobject_cast<QListWidget*>(gadget(GadgetId::List1))->viewport(),
                                       QPoint(20, 20), mime, Qt::CopyAction)
                        .dropped);
            QCOMPARE(window.list(1).items.size(), static_cast<std::size_t>(list1.size()));
            for (const QString& item : list1) {
                // Each item needs its own --item1, as the batch mode refuses bare arguments.
                arguments << QStringLiteral("--item1") << item;
            }
        }
        qobject_cast<QCheckBox*>(gadget(GadgetId::AddEolBox))->setChecked(eol);
        // With clearing on, the output field holds only this generation, which is what the batch
        // run writes.
        qobject_cast<QCheckBox*>(gadget(GadgetId::ClearBeforeBox))
            ->setChecked(true);  // clear text before generation
        if (eol) {
            arguments << QStringLiteral("--eol");
        }
        QTest::mouseClick(qobject_cast<QPushButton*>(gadget(GadgetId::GoButton)), Qt::LeftButton);

        const Run run = runProgram(bytesOf(arguments), dir.path());
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.out.isEmpty());
        QCOMPARE(run.out, outputText(window));
    }
};

// QTEST_MAIN builds the application and runs every private slot. The .moc include is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(BatchTest)
#include "batch_test.moc"

// Every text that palomir shows in a box: the outcomes of "go!" and of saving a snapshot turned
// into a title and a text.
#include "messages.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QStringList>

namespace palomir {

namespace {

// The one wording for a file that is also a screen of the list, shared by the path sections, the
// snapshot box and several batch reasons so that all of them read alike.
constexpr char kNamesAScreen[] = "would overwrite a screen file of the list";
// Used as the title of the written-snapshot box, of the frames-per-step request and of the file
// dialog, so all three carry the same title.
constexpr char kSnapshotTitle[] = "Save snapshot";

// The ZX colours by number.
constexpr const char* kColourNames[] = {
    "black",    // 0
    "blue",     // 1
    "red",      // 2
    "magenta",  // 3
    "green",    // 4
    "cyan",     // 5
    "yellow",   // 6
    "white",    // 7
};

// "bright blue", "black"; a colour outside the palette as #RRGGBB.
QString colourName(const FrameColour& colour) {
    // A colour off the palette prints as six zero-padded hex digits in upper case, e.g. rgb
    // 0x00ab12 gives "#00AB12".
    if (!colour.inPalette) {
        return QStringLiteral("#%1").arg(colour.rgb, 6, 16, QLatin1Char('0')).toUpper();
    }
    // An in-palette colour's number picks its name, e.g. a bright colour with number 1 gives
    // "bright blue".
    const QString name = QString::fromLatin1(kColourNames[colour.number]);
    return colour.bright ? QStringLiteral("bright ") + name : name;
}

// Every path shown in a box passes through here, so all of them are decoded the same way.
QString pathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// The figures have no trailing full stop, so the box can add ".\nNo snapshot written." and the
// batch line can use the text as it is.
QString tooLargeText(const SnapshotResult& snapshot) {
    QString text = QStringLiteral("Snapshot too large: %1 bytes needed, %2 bytes free")
                       .arg(QString::fromStdString(groupedDigits(snapshot.bytesNeeded)),
                            QString::fromStdString(groupedDigits(snapshot.bytesAvailable)));
    // The total alone cannot explain the refusal here, e.g. 40,000 bytes needed against 45,000
    // free still gets the note.
    if (snapshot.bytesNeeded <= snapshot.bytesAvailable) {
        // Enough bytes in all, but not where the routines could go.
        text += QStringLiteral(" (on 128K a routine longer than a 16,384-byte bank fits only below 0xBDBD)");
    }
    return text;
}

// A heading and one path a line; empty when there are no paths. Paths are bytes: they become
// text only here, with a replacement character for bytes that are not UTF-8.
QString pathSection(const char* heading, const std::vector<std::string>& paths, const RunResult& result) {
    if (paths.empty()) {
        return {};
    }
    // A listed path gets the note only if the same bytes appear among the code files that name a
    // screen; another spelling of the same file gets none.
    const std::vector<std::string>& namingScreens = result.codeFilesNamingScreens;
    QStringList lines{QString::fromLatin1(heading)};
    for (const std::string& path : paths) {
        QString line = pathText(path);
        if (std::find(namingScreens.begin(), namingScreens.end(), path) != namingScreens.end()) {
            line += QStringLiteral(" (%1)").arg(QString::fromLatin1(kNamesAScreen));
        }
        lines.append(line);
    }
    // The heading is the first line, then one path a line.
    return lines.join(QLatin1Char('\n'));
}

// The one place of every box text: the run's result, the snapshot's or the refused pictures, as
// the message needs.
Message boxFor(MessageId id, const RunResult& result, const SnapshotResult& snapshot, const std::string& path,
               const std::vector<PictureRefusal>& refusals) {
    // Each MessageId returns from its own case.
    switch (id) {
        case MessageId::NoItems:
            return {QStringLiteral("error"), QStringLiteral("No Items!")};
        case MessageId::RunFailures: {
            // Only lists that are not empty become sections, separated by a blank line, so a
            // result without failures gives an empty text.
            QStringList sections;
            for (const QString& section :
                 {pathSection("Can't read screen files:", result.unreadableScreens, result),
                  pathSection("Can't write code files:", result.unwritableCodeFiles, result)}) {
                if (!section.isEmpty()) {
                    sections.append(section);
                }
            }
            return {QStringLiteral("error"), sections.join(QStringLiteral("\n\n"))};
        }
        case MessageId::PictureRefusals: {
            // One line per refusal, "path: reason", in the order the refusals were given.
            QStringList lines{QStringLiteral("Can't convert pictures:")};
            for (const PictureRefusal& refusal : refusals) {
                lines.append(pathText(refusal.path) + QStringLiteral(": ") + reasonFor(refusal));
            }
            return {QStringLiteral("error"),
                    lines.join(QLatin1Char('\n')) + QStringLiteral("\n\nNothing written.")};
        }
        case MessageId::SnapshotWritten: {
            QStringList lines;
            // The snapshot's report lines become the box text one by one, joined with line breaks.
            for (const std::string& line : reportLines(snapshot.report)) {
                lines.append(QString::fromStdString(line));
            }
            return {QString::fromLatin1(kSnapshotTitle), lines.join(QLatin1Char('\n'))};
        }
        // `result` is passed only for the screen-naming note; coming from messageFor(snapshot,
        // path) it is an empty RunResult, so no path gets the note.
        case MessageId::SnapshotUnreadableScreens:
            return {QStringLiteral("error"),
                    pathSection("Can't read screen files:", snapshot.unreadableScreens, result) +
                        QStringLiteral("\n\nNo snapshot written.")};
        case MessageId::SnapshotTooLarge:
            return {QStringLiteral("error"),
                    tooLargeText(snapshot) + QStringLiteral(".\nNo snapshot written.")};
        case MessageId::SnapshotUnknownFormat:
            // The refused name stands on a line of its own under the rule.
            return {QStringLiteral("error"),
                    QStringLiteral("Unknown snapshot format (the name must end in .z80, .sna or .tap):\n%1")
                        .arg(pathText(path))};
        case MessageId::SnapshotNamesAScreen:
            return {QStringLiteral("error"), QStringLiteral("Can't write snapshot file (%1):\n%2")
                                                 .arg(QString::fromLatin1(kNamesAScreen), pathText(path))};
        case MessageId::SnapshotUnwritable:
            return {QStringLiteral("error"),
                    QStringLiteral("Can't write snapshot file:\n%1").arg(pathText(path))};
    }
    // Reached only for an id outside the named values.
    return {};
}

}  // namespace

// Several texts repeat the box wording, so a batch run and the window describe a problem the same
// way.
QString reasonFor(FileProblem problem, const SnapshotResult& snapshot) {
    switch (problem) {
        case FileProblem::UnreadableScreen:
            return QStringLiteral("Can't read screen file");
        case FileProblem::UnwritableCodeFile:
            return QStringLiteral("Can't write code file");
        case FileProblem::CodeFileNamingScreen:
            return QStringLiteral("Can't write code file (%1)").arg(QString::fromLatin1(kNamesAScreen));
        case FileProblem::NoSuchFolder:
            return QStringLiteral("No such folder");
        case FileProblem::OutputIsScreen:
            return QStringLiteral("Can't write output file (%1)").arg(QString::fromLatin1(kNamesAScreen));
        case FileProblem::OutputIsSnapshot:
            return QStringLiteral("Can't write output file (would overwrite the snapshot file)");
        case FileProblem::OutputIsCodeFile:
            return QStringLiteral("Can't write output file (would overwrite a code file of the run)");
        case FileProblem::UnwritableOutput:
            return QStringLiteral("Can't write output file");
        case FileProblem::SnapshotIsScreen:
            return QStringLiteral("Can't write snapshot file (%1)").arg(QString::fromLatin1(kNamesAScreen));
        case FileProblem::SnapshotTooLarge:
            // The only case that reads `snapshot`; every other case ignores it.
            return tooLargeText(snapshot);
        case FileProblem::UnknownSnapshotFormat:
            return QStringLiteral("Unknown snapshot format (the name must end in .z80, .sna or .tap)");
        case FileProblem::UnwritableSnapshot:
            return QStringLiteral("Can't write snapshot file");
        case FileProblem::UnwritableScreen:
            return QStringLiteral("Can't write screen file");
        case FileProblem::ScreenNamesListedFile:
            return QStringLiteral("Can't write screen file (%1)").arg(QString::fromLatin1(kNamesAScreen));
        case FileProblem::ScreenNamedTwice:
            return QStringLiteral("Can't write screen file (two frames would have this name)");
    }
    return {};
}

QString reasonFor(const PictureRefusal& refusal) {
    const FrameConversion& conversion = refusal.conversion;
    QString problem;
    switch (conversion.outcome) {
        // A converted frame has nothing to report, so the reason is empty.
        case FrameOutcome::Converted:
            return {};
        case FrameOutcome::WrongSize:
            // A wrong size has no cell to point at, so only the sizes are given, e.g. "Picture is
            // 320 x 200 pixels, not 256 x 192".
            return QStringLiteral("Picture is %1 x %2 pixels, not %3 x %4")
                .arg(conversion.width)
                .arg(conversion.height)
                .arg(kFrameWidth)
                .arg(kFrameHeight);
        case FrameOutcome::OutsidePalette:
            problem = QStringLiteral("Colour outside the ZX palette");
            break;
        case FrameOutcome::TooManyColours:
            problem = QStringLiteral("More than two colours");
            break;
        case FrameOutcome::MixedBrightness:
            problem = QStringLiteral("Bright and normal colours");
            break;
    }
    // Column and row are those of the refused cell, counted from 0.
    QString where =
        QStringLiteral(" in the cell at column %1, row %2").arg(conversion.column).arg(conversion.row);
    // The frame is named only for a picture with more than one frame, counted from 0, e.g. the
    // third frame of a GIF gives " of frame 2".
    if (refusal.severalFrames) {
        where += QStringLiteral(" of frame %1").arg(refusal.frame);
    }
    QStringList colours;
    // The cell's colours are listed in the order they were met, e.g. "Colour outside the ZX
    // palette in the cell at column 3, row 0: black, #123456".
    for (const FrameColour& colour : conversion.colours) {
        colours.append(colourName(colour));
    }
    return problem + where + QStringLiteral(": ") + colours.join(QStringLiteral(", "));
}

Message messageFor(MessageId id, const RunResult& result) {
    // Only the run's result matters here; the snapshot, the path and the refusals are passed
    // empty.
    return boxFor(id, result, {}, {}, {});
}

Message messageFor(const std::vector<PictureRefusal>& refusals) {
    // An empty RunResult means no path can get the screen-naming note.
    return boxFor(MessageId::PictureRefusals, {}, {}, {}, refusals);
}

Message messageFor(const SnapshotResult& snapshot, const std::string& path) {
    // This starting value lasts only until the switch picks the id for the snapshot's outcome.
    MessageId id = MessageId::SnapshotWritten;
    switch (snapshot.outcome) {
        case SnapshotOutcome::Written:
            id = MessageId::SnapshotWritten;
            break;
        case SnapshotOutcome::UnreadableScreens:
            id = MessageId::SnapshotUnreadableScreens;
            break;
        case SnapshotOutcome::TooLarge:
            id = MessageId::SnapshotTooLarge;
            break;
        case SnapshotOutcome::UnknownFormat:
            id = MessageId::SnapshotUnknownFormat;
            break;
        case SnapshotOutcome::NamesAScreen:
            id = MessageId::SnapshotNamesAScreen;
            break;
        case SnapshotOutcome::UnwritableFile:
            id = MessageId::SnapshotUnwritable;
            break;
    }
    // The empty RunResult means the unreadable-screens section adds no screen-naming notes.
    return boxFor(id, {}, snapshot, path, {});
}

Message speedRequest() {
    return {QString::fromLatin1(kSnapshotTitle),
            QStringLiteral("Frames per step (1 = 50 steps per second):")};
}

QString saveSnapshotTitle() {
    return QString::fromLatin1(kSnapshotTitle);
}

QString saveSnapshotFilter() {
    return QStringLiteral("Snapshots and tapes (*.z80 *.sna *.tap)");
}

}  // namespace palomir

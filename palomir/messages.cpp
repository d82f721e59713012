// Every text that palomir shows in a box: the outcomes of "go!" turned into a title and a text.
#include "messages.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QStringList>

namespace palomir {

namespace {

constexpr char kNamesAScreen[] = "would overwrite a screen file of the list";

// A heading and one path a line; empty when there are no paths. Paths are bytes: they become
// text only here, with a replacement character for bytes that are not UTF-8.
QString pathSection(const char* heading, const std::vector<std::string>& paths, const RunResult& result) {
    if (paths.empty()) {
        return {};
    }
    const std::vector<std::string>& namingScreens = result.codeFilesNamingScreens;
    QStringList lines{QString::fromLatin1(heading)};
    for (const std::string& path : paths) {
        QString line = QFile::decodeName(QByteArray::fromStdString(path));
        if (std::find(namingScreens.begin(), namingScreens.end(), path) != namingScreens.end()) {
            line += QStringLiteral(" (%1)").arg(QString::fromLatin1(kNamesAScreen));
        }
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QString reasonFor(FileProblem problem) {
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
        case FileProblem::UnwritableOutput:
            return QStringLiteral("Can't write output file");
    }
    return {};
}

Message messageFor(MessageId id, const RunResult& result) {
    switch (id) {
        case MessageId::NoItems:
            return {QStringLiteral("error"), QStringLiteral("No Items!")};
        case MessageId::RunFailures: {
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
    }
    return {};
}

}  // namespace palomir

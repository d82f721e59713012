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
            line += QStringLiteral(" (would overwrite a screen file of the list)");
        }
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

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

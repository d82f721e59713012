// The texts of the font editor's message boxes.
#include "messages.h"

namespace morvane {

Message messageFor(Notice notice, const QString& path) {
    switch (notice) {
        case Notice::DeleteRefused:
            return {QStringLiteral("Oops!"), QStringLiteral("delete last char!")};
        case Notice::RequesterCanceled:
            return {QStringLiteral("Information"), QStringLiteral("The requester was canceled.")};
        case Notice::ReadError:
            return {QStringLiteral("Error!"), QStringLiteral("error reading file:\n") + path};
        case Notice::WriteError:
            return {QStringLiteral("Error"), QStringLiteral("Error writing file.try again")};
    }
    return {};
}

}  // namespace morvane

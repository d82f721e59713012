// The texts of the font editor's message boxes.
#include "messages.h"

namespace morvane {

// Only ReadError, SheetRefused and UdgRefused use `path`. SheetRefused and UdgRefused take their
// wording from batchReason, so the box and the batch mode's error line give the same reason.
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
        case Notice::SheetRefused:
            // The file name comes first, then a colon and a line break, then the reason: a path
            // "/x/odd.png" gives "/x/odd.png:\nthe sheet must be 16 cells…".
            return {QStringLiteral("Error!"),
                    path + QStringLiteral(":\n") + batchReason(BatchFault::SheetSize)};
        case Notice::PasteNoGlyphs:
            return {QStringLiteral("Oops!"),
                    QStringLiteral("nothing to paste: the clipboard holds no glyphs")};
        case Notice::PasteDoesNotFit:
            return {QStringLiteral("Oops!"),
                    QStringLiteral("paste does not fit before the end of the font!")};
        case Notice::UdgRefused:
            return {QStringLiteral("Error!"),
                    path + QStringLiteral(":\n") + batchReason(BatchFault::UdgSize)};
    }
    // Every enumerator returns above, so only a value outside the enum gets here, and it gets an
    // empty title and text.
    return {};
}

// One fixed phrase per fault, with no file name in it. The messages for SheetSize and UdgSize are
// also shown in the window's boxes, through messageFor.
QString batchReason(BatchFault fault) {
    switch (fault) {
        case BatchFault::CannotOpen:
            return QStringLiteral("cannot open the file");
        case BatchFault::CannotRead:
            return QStringLiteral("error reading file: not a plain file, or reading failed");
        case BatchFault::TooLarge:
            return QStringLiteral("does not fit between the load glyph and glyph 255");
        case BatchFault::NotAnImage:
            return QStringLiteral("not an image that can be read");
        case BatchFault::SheetSize:
            return QStringLiteral("the sheet must be 16 cells of 8 x 8 pixels per row (times a scale)");
        case BatchFault::CannotCreate:
            return QStringLiteral("cannot create the file");
        case BatchFault::WriteFailed:
            return QStringLiteral(
                "Error writing file: not all bytes were written, the old file is unchanged");
        case BatchFault::SameAsInput:
            return QStringLiteral("is an input file: refusing to write over it");
        case BatchFault::UdgSize:
            return QStringLiteral("a .udg file must be 168 bytes: the 21 glyphs 144-164");
    }
    // Every enumerator returns above, so only a value outside the enum gets here, and it gets an
    // empty string.
    return {};
}

}  // namespace morvane

// The title and text of every message box of the font editor, chosen in one place.
#pragma once

#include <QString>

namespace morvane {

// What a box reports; the window decides when to show one.
enum class Notice {
    DeleteRefused,      // Delete at the last glyph, which nothing follows
    RequesterCanceled,  // the file requester of a load or a save was cancelled
    ReadError,          // a file to load could not be opened or read
    WriteError,         // a file to save could not be created or written in full
    SheetRefused,       // an imported image is not rows of 16 cells of 8 x 8 pixels (times a scale)
    PasteNoGlyphs,      // the clipboard holds neither the raw glyphs nor their text form
    PasteDoesNotFit,    // the glyphs would run past glyph 255 from the cursor glyph
    UdgRefused,         // an imported .udg file is not 168 bytes long
};

struct Message {
    QString title;
    QString text;
};

// `path` is the file a ReadError or SheetRefused names, as text; the other notices name none.
[[nodiscard]] Message messageFor(Notice notice, const QString& path = {});

// Why a file of the batch mode failed; one line "morvane: <file>: <reason>" on standard error.
enum class BatchFault {
    CannotOpen,    // missing or unreadable
    CannotRead,    // a folder, a pipe, or reading failed
    TooLarge,      // does not fit between the load glyph and glyph 255
    NotAnImage,    // an image sheet that no image reader accepts
    SheetSize,     // an image sheet that is not rows of 16 cells of 8 x 8 pixels times a scale
    CannotCreate,  // no such folder, no permission, a folder
    WriteFailed,   // the bytes did not all reach the disk; an old file is as it was
    SameAsInput,   // the output is one of the input files
    UdgSize,       // a .udg file that is not 21 glyphs, 168 bytes
};
[[nodiscard]] QString batchReason(BatchFault fault);

}  // namespace morvane

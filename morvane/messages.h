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
};

struct Message {
    QString title;
    QString text;
};

// `path` is the file a ReadError names, as text; the other notices name none.
[[nodiscard]] Message messageFor(Notice notice, const QString& path = {});

}  // namespace morvane

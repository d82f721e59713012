// How a command of the decoder ended: every value but Done has its message box (messages.cpp).
#pragma once

namespace vintrel {

enum class Outcome {
    Done,
    LineLengthRefused,   // the line length answered is empty or below 1: the input is as it was
    TableNotSavable,     // entries a table file would not give back (unsavableEntries): no file is written
    CannotCreateTable,   // the table file could not be created or written; an old one is as it was
    CannotReadTable,     // the table file could not be opened or read: the table is as it was
    CannotReadText,      // the text file could not be opened or read: the input is as it was
    CannotCreateOutput,  // the output file could not be created or written; an old one is as it was
    OutputIsInput,       // the output file is one of the files read: nothing is written
};

}  // namespace vintrel

// Pictures (PNG, GIF) read as frames of screens, and a run's list of files read into its screens.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "difference_scan.h"
#include "picture_frames.h"

namespace palomir {

enum class PictureOutcome {
    Read,         // every frame converted
    Undecodable,  // not a picture Qt can decode, or not readable at all
    Refused,      // a frame does not convert
};

// Why a picture is refused: its first frame that does not convert.
struct PictureRefusal {
    std::string path;            // bytes
    std::size_t frame = 0;       // counted from 0
    bool severalFrames = false;  // the picture has more than one frame: messages name this one
    FrameConversion conversion;  // a wrong size is that of every frame
};

struct PictureRead {
    PictureOutcome outcome = PictureOutcome::Undecodable;
    std::vector<ScreenDump> screens;  // Read: one for each frame, in order (one for a PNG)
    PictureRefusal refusal;           // Refused: why
};

// Decodes the picture at `path` (bytes; an ordinary file, read whole) with Qt: the one frame of a
// PNG, every frame of an animated GIF in order, each as the whole picture shows it then, and
// converts them (convertFrame). Stops at the first frame refused.
[[nodiscard]] PictureRead readPicture(const std::string& path);

struct ListRead {
    ScreenList screens;
    std::vector<PictureRefusal> refusals;  // in list order; any at all: the run must not start
};

// A run's list of files (bytes) as its screens: a file with a picture's name (isPictureName)
// gives each of its frames, or one undecodable entry, and any other file is a screen file, read
// later by the run.
[[nodiscard]] ListRead readScreenList(const std::vector<std::string>& paths);

}  // namespace palomir

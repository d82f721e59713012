// The reference set of animations: seven kinds of ZX screen sequences, made afresh and always the same.
#pragma once

#include <string>
#include <vector>

#include "difference_scan.h"

namespace palomir {

// One animation: its name and its frames, played in a loop (the last frame is followed by the first).
struct ReferenceAnimation {
    std::string name;
    std::vector<ScreenDump> frames;
};

// Frames of each kind in the set: 296 in all, so 296 pairs when the last frame wraps to the first.
inline constexpr std::size_t kReferenceFrames[] = {48, 40, 40, 40, 48, 40, 40};

// The seven animations, in this order: one 16x16 sprite over a blank screen; four sprites over a page of
// text; a text scroller one character row high; one two rows high (letters drawn at double height); a
// full page of text scrolling up a pixel line a frame; colour bars moving up and down over a page of text
// (attributes only); a dissolve that sets every pixel of a blank screen in a fixed pseudo-random order.
// Text is in the set's own 8x8 block letters, words are drawn from a fixed list with a fixed seed: the
// frames are the same on every machine and every run.
[[nodiscard]] std::vector<ReferenceAnimation> referenceAnimations();

}  // namespace palomir

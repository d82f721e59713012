#!/bin/sh
# Makes the animated GIF files of palomir's batch test with ImageMagick (Qt writes no GIF). They
# are kept in the repository; run this in this folder only to make them again.
#   three_frames.gif            black; cell (1, 0) bright red; the left half of cell (2, 1) blue
#                               at level 0xD7
#   three_colours_in_frame_1.gif  black; bright red, bright green and black in cell (1, 1)
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
convert -size 256x192 xc:black "$scratch/black.png"
convert "$scratch/black.png" -fill '#FF0000' -draw 'rectangle 8,0 15,7' "$scratch/red.png"
convert "$scratch/black.png" -fill '#0000D7' -draw 'rectangle 16,8 19,15' "$scratch/blue.png"
convert "$scratch/black.png" -fill '#FF0000' -draw 'point 8,8' -fill '#00FF00' -draw 'point 9,8' \
  "$scratch/three.png"
convert "$scratch/black.png" "$scratch/red.png" "$scratch/blue.png" -loop 0 three_frames.gif
convert "$scratch/black.png" "$scratch/three.png" -loop 0 three_colours_in_frame_1.gif

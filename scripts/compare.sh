#!/usr/bin/env bash
# Whole-process comparison of the batch modes with the tools a user would otherwise reach for,
# side by side in one hyperfine run each (the ratio is what counts on a shared machine):
#   lumbrek writing 10,000,000 decimal lines to /dev/null  vs  seq 1 10000000 > /dev/null
#   vintrel decoding 100 MB through a one-to-one table     vs  tr with the same map
#   vintrel decoding 100 MB through its start-up table     vs  tr with the identity map
#   scripts/compare.sh [runs]     (default 10 runs of each)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

kit_ensure_packages "${kit_build_packages[@]}" hyperfine python3
runs="${1:-10}"
cd "$kit_root"
cmake --preset release >/dev/null
cmake --build --preset release -j "$(kit_jobs)" --target lumbrek vintrel >/dev/null
lumbrek="$kit_root/build/release/lumbrek/lumbrek"
vintrel="$kit_root/build/release/vintrel/vintrel"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

# The same output first: a comparison of different work would mean nothing.
cmp <(seq 1 10000000) <("$lumbrek" -b --slot 1=counter1 --counter1 1:10000000:1 --eol --lf)

# vintrel's Latin-to-Cyrillic keyboard pairs (lower case) map every byte to one byte; tr gets the
# same map, read off vintrel itself: bytes 1..255 and what vintrel makes of them, as octal escapes.
head -c 100000000 <(yes 'The quick brown fox jumps over the lazy dog 0123456789.') >"$work/input.txt"
printf "$(printf '\\%03o' $(seq 1 255))" >"$work/all.bin"
"$vintrel" -b --keyboard-lower "$work/all.bin" -o "$work/mapped.bin"
[ "$(wc -c <"$work/mapped.bin")" -eq 255 ] || { echo "the keyboard pairs are not one to one" >&2; exit 1; }
escapes() { od -An -v -to1 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//; s/ /\\/g; s/^/\\/'; }
from="$(escapes "$work/all.bin")"
to="$(escapes "$work/mapped.bin")"
cmp <(tr "$from" "$to" <"$work/input.txt") <("$vintrel" -b --keyboard-lower "$work/input.txt")
# With no table option the batch mode decodes through the window's start-up table: every byte
# itself, the zero byte "{0}". The text holds no zero byte, so tr's peer is the identity map.
cmp <(tr "$from" "$from" <"$work/input.txt") <("$vintrel" -b "$work/input.txt")

# Both sides run on the same processor: on this shared machine one core can be twice as slow as
# the other for the same process, which would decide the ratio by chance.
pin="taskset -c $(($(nproc) - 1))"
hyperfine --runs "$runs" --warmup 1 --style basic --export-json "$work/lines.json" \
  -n 'seq 1 10000000' "$pin seq 1 10000000 > /dev/null" \
  -n 'lumbrek -b, 10,000,000 lines' "$pin '$lumbrek' -b --slot 1=counter1 --counter1 1:10000000:1 --eol --lf > /dev/null"
hyperfine --runs "$runs" --warmup 1 --style basic --export-json "$work/decode.json" \
  -n 'tr, 100 MB' "$pin tr '$from' '$to' < '$work/input.txt' > /dev/null" \
  -n 'vintrel -b, 100 MB' "$pin '$vintrel' -b --keyboard-lower '$work/input.txt' > /dev/null"
hyperfine --runs "$runs" --warmup 1 --style basic --export-json "$work/startup.json" \
  -n 'tr identity, 100 MB' "$pin tr '$from' '$from' < '$work/input.txt' > /dev/null" \
  -n 'vintrel -b start-up table, 100 MB' "$pin '$vintrel' -b '$work/input.txt' > /dev/null"

# Medians, and the kit's time as a ratio to the peer's measured in the same run.
python3 - "$work/lines.json" "$work/decode.json" "$work/startup.json" <<'PY'
import json, sys
for path in sys.argv[1:]:
    peer, kit = json.load(open(path))["results"]
    ratio = kit["median"] / peer["median"]
    print(f"{peer['command']}: {peer['median'] * 1000:.1f} ms   {kit['command']}: {kit['median'] * 1000:.1f} ms"
          f"   ratio kit/peer {ratio:.2f}")
PY

#!/usr/bin/env bash
# The fuzz targets, for longer than the 20 seconds of scripts/test.sh, and the coverage they reach.
#   scripts/fuzz.sh [SECONDS] [PATTERN]  run every fuzz target (or those whose ctest name matches
#                                        PATTERN, e.g. vintrel or lumbrek.fuzz.generation) for SECONDS
#                                        each (default 600), one per core; the corpus each grows stays
#                                        in build/fuzz/<program>/fuzz/<target>/corpus for the next run
#   scripts/fuzz.sh --coverage           line coverage of each program's logic files reached by
#                                        those corpora (or by the seeds where none has grown yet)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

kit_ensure_packages "${kit_build_packages[@]}" clang libclang-rt-14-dev llvm libz80ex-dev
cd "$kit_root"

if [ "${1:-}" != "--coverage" ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$(kit_jobs)"
  KIT_FUZZ_SECONDS="${1:-600}" ctest --preset fuzz -j "$(kit_jobs)" -R "${2:-.}"
  exit
fi

# The same targets built with clang's source-based coverage, each run once over its corpus
# (-runs=0: no new inputs), the profiles merged per program and reported over its logic files.
build="$kit_root/build/fuzz-coverage"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKIT_FUZZ=ON -DKIT_TESTS=OFF -DKIT_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" >/dev/null
cmake --build "$build" --target kit_fuzz -j "$(kit_jobs)"
rm -rf "$build/profiles"
for program in morvane lumbrek vintrel palomir; do
  objects=()
  for target in "$build/$program/fuzz/${program}_fuzz_"*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    name="${target##*/${program}_fuzz_}"
    corpus="$kit_root/build/fuzz/$program/fuzz/$name/corpus"
    [ -d "$corpus" ] || corpus="$kit_root/$program/fuzz/corpus/$name"
    mkdir -p "$build/profiles/$program"
    LLVM_PROFILE_FILE="$build/profiles/$program/$name.profraw" "$target" -runs=0 "$corpus" >/dev/null 2>&1
    objects+=(-object "$target")
  done
  [ ${#objects[@]} -gt 0 ] || continue
  llvm-profdata merge -o "$build/profiles/$program.profdata" "$build/profiles/$program"/*.profraw
  echo "== $program"
  # The logic files: the core library's sources, not the targets themselves.
  mapfile -t sources < <(find "$kit_root/$program" -maxdepth 1 -name '*.cpp' \
    ! -name '*window*' ! -name 'main.cpp' ! -name 'batch.cpp' ! -name 'messages.cpp' | sort)
  llvm-cov report "${objects[@]:1}" -instr-profile "$build/profiles/$program.profdata" "${sources[@]}" |
    awk 'NR == 1 { print "file lines line-coverage branch-coverage"; next }
         /^-/ { next }
         { n = split($1, path, "/"); print path[n], $(NF-5), $(NF-3), $NF }' | column -t
done

#!/usr/bin/env bash
# Everything CI runs, or the quick loop on one program.
#   scripts/test.sh [CTEST-ARGS...]
#     the whole run: install what is missing, check the formatting, build a debug build with
#     AddressSanitizer and UndefinedBehaviorSanitizer (warnings are errors) and run every test; build
#     everything once more with clang, warnings as errors, so that the code stays portable; build
#     the fuzz targets and run each briefly; then build the release tree (programs and benchmarks)
#     and check the Debian package. CTEST-ARGS (say -L palomir or -R Snapshot) reach every ctest run.
#   scripts/test.sh --quick PROGRAM [CTEST-ARGS...]
#     the quick loop: the same debug build (ASan, UBSan, -Werror) of PROGRAM only (and the platform
#     layer it links) in build/quick-PROGRAM, with its tests and no benchmarks, clang, fuzz or
#     package steps; then its tests through ctest. PROGRAM "platform" builds and tests the
#     platform layer alone.
# Each step prints what it cost, in seconds.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

step_started=$SECONDS
step() {
  echo "== $1 ($((SECONDS - step_started)) s so far)"
}

if [ "${1:-}" = "--quick" ]; then
  target="${2:-}"
  case "$target" in
    morvane | lumbrek | vintrel | palomir) programs="$target" platform_tests=OFF ;;
    platform) programs="" platform_tests=ON ;;
    *) echo "usage: $0 --quick <morvane|lumbrek|vintrel|palomir|platform> [ctest arguments...]" >&2; exit 2 ;;
  esac
  shift 2
  kit_ensure_packages "${kit_build_packages[@]}" pasmo z80asm libz80ex-dev
  cd "$kit_root"
  # One tree per target (build/quick-palomir, ...), so that moving from one program to another
  # does not rebuild from nothing.
  tree="build/quick-$target"
  cmake --preset quick -B "$tree" -DKIT_PROGRAMS="$programs" -DKIT_PLATFORM_TESTS="$platform_tests" >/dev/null
  cmake --build "$tree" -j "$(kit_jobs)"
  step "built $target"
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$tree" --output-on-failure -j "$(kit_jobs)" "$@"
  step "tested"
  exit
fi

# pasmo and z80asm assemble the generated Z80 sources in palomir's tests; libz80ex runs its snapshots
# and routines; libclang-rt-14-dev holds libFuzzer and clang's sanitizer runtimes.
kit_ensure_packages "${kit_build_packages[@]}" pasmo z80asm clang libclang-rt-14-dev libz80ex-dev
step "packages"

# Every C++ file must be as .clang-format writes it.
"$kit_root/scripts/format.sh" --check
step "format checked"

cd "$kit_root"
cmake --preset test >/dev/null
cmake --build --preset test -j "$(kit_jobs)"
step "debug build (ASan, UBSan)"
ctest --preset test -j "$(kit_jobs)" "$@"
step "tests"

cmake --preset clang >/dev/null
cmake --build --preset clang -j "$(kit_jobs)"
step "clang build"

# The fuzz targets (clang, libFuzzer, ASan+UBSan), each run for 20 seconds from its seed corpus so
# that a regression the seeds reach is caught; scripts/fuzz.sh runs them for longer.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(kit_jobs)"
step "fuzz build"
ctest --preset fuzz -j "$(kit_jobs)" "$@"
step "fuzz runs"

# The release tree (the programs and the benchmarks) and the Debian package made from it, unpacked
# into a scratch root and checked (programs, desktop entries, icons, metainfo, man pages, --help
# and --version).
"$kit_root/scripts/package.sh"
step "release build and package"

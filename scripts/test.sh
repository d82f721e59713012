#!/usr/bin/env bash
# Install what is missing, check the formatting, build a debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are errors) and run every test through ctest; then build
# everything once more with clang, warnings as errors, so that the code stays portable; run each
# fuzz target briefly; then build and check the Debian package.
# Extra arguments go to ctest, e.g. scripts/test.sh -L palomir
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# pasmo and z80asm assemble the generated Z80 sources in palomir's tests; libz80ex runs its snapshots
# and routines; libclang-rt-14-dev holds libFuzzer and clang's sanitizer runtimes.
kit_ensure_packages "${kit_build_packages[@]}" pasmo z80asm clang libclang-rt-14-dev libz80ex-dev

# Every C++ file must be as .clang-format writes it.
"$kit_root/scripts/format.sh" --check

cd "$kit_root"
cmake --preset test
cmake --build --preset test -j "$(kit_jobs)"
ctest --preset test -j "$(kit_jobs)" "$@"

cmake --preset clang >/dev/null
cmake --build --preset clang -j "$(kit_jobs)"

# The fuzz targets (clang, libFuzzer, ASan+UBSan), each run for 20 seconds from its seed corpus so
# that a regression the seeds reach is caught; scripts/fuzz.sh runs them for longer.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(kit_jobs)"
ctest --preset fuzz -j "$(kit_jobs)"

# The Debian package: built from a release build, unpacked into a scratch root and checked
# (programs, desktop entries, icons, metainfo, man pages, --help and --version).
"$kit_root/scripts/package.sh"

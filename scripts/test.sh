#!/usr/bin/env bash
# Install what is missing, build a debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are errors) and run every test through ctest.
# Extra arguments go to ctest, e.g. scripts/test.sh -L palomir
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# pasmo and z80asm assemble the generated Z80 sources in palomir's tests.
kit_ensure_packages "${kit_build_packages[@]}" pasmo z80asm

# Every C++ file must be as .clang-format writes it.
"$kit_root/scripts/format.sh" --check

build="$kit_root/build/test"
cmake -S "$kit_root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKIT_SANITIZE=ON -DKIT_WERROR=ON
cmake --build "$build" -j "$(kit_jobs)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(kit_jobs)" "$@"

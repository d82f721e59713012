#!/usr/bin/env bash
# Formats every C++ file of the kit with the root .clang-format.
#   scripts/format.sh           rewrite the files in place
#   scripts/format.sh --check   change nothing; name each file that is not formatted, exit 1 if any
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

kit_ensure_packages clang-format
cd "$kit_root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi

if [ "${1:-}" = "--check" ]; then
  if ! clang-format --dry-run --Werror "${files[@]}" 2>/dev/null; then
    clang-format --dry-run "${files[@]}" 2>&1 | grep -E '^[^ :]+:[0-9]+:[0-9]+: (warning|error)' | cut -d: -f1 |
      sort -u | sed 's/^/not formatted: /' >&2
    echo "run scripts/format.sh to format them" >&2
    exit 1
  fi
else
  clang-format -i "${files[@]}"
fi

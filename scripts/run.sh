#!/usr/bin/env bash
# Install what is missing, build a release build and start one program:
#   scripts/run.sh <morvane|lumbrek|vintrel|palomir> [arguments...]
# A benchmark starts the same way from the same release tree: scripts/run.sh palomir_bench.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ $# -lt 1 ]; then
  echo "usage: $0 <morvane|lumbrek|vintrel|palomir> [arguments...]" >&2
  exit 2
fi
target="$1"; shift

kit_ensure_packages "${kit_build_packages[@]}"
cd "$kit_root"
cmake --preset release >/dev/null
cmake --build --preset release -j "$(kit_jobs)" --target "$target"
exe="$(find "$kit_root/build/release" -type f -name "$target" -perm -u+x | head -n 1)"
[ -n "$exe" ] || { echo "no program named $target was built" >&2; exit 2; }
exec "$exe" "$@"

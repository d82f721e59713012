# Shared by run.sh and test.sh: install the Debian packages that are missing.
# apt is skipped entirely when everything is already installed.

kit_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

kit_build_packages=(g++ make cmake qt6-base-dev libqscintilla2-qt6-dev libgtest-dev libbenchmark-dev clang-format libspectrum-dev)

kit_ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

kit_jobs() { nproc 2>/dev/null || echo 2; }

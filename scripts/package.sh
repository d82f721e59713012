#!/usr/bin/env bash
# Builds the kit's Debian package and checks what it installs, as a new user would get it:
# unpacks the .deb into a scratch root and checks the four programs, their desktop entries,
# icons, AppStream metainfo and man pages, and --help/--version without a display.
#   scripts/package.sh            build and check; the .deb is left in build/release/
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

kit_ensure_packages "${kit_build_packages[@]}" dpkg-dev file desktop-file-utils appstream man-db

cd "$kit_root"
cmake --preset package >/dev/null
cmake --build --preset package -j "$(kit_jobs)"
(cd build/release && cpack -G DEB >/dev/null)
deb="$(ls -t build/release/zxkit_*.deb | head -n 1)"
echo "built $deb"

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The package's own data: the runtime dependencies and the licence.
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt6widgets6 libqscintilla2-qt6 qt6-qpa-plugins; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
grep -q "GPL-3.0-or-later" "$root/usr/share/doc/zxkit/copyright" || fail "copyright names no GPL-3.0-or-later"

version="$(sed -n 's/^project(zxkit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
for program in morvane lumbrek vintrel palomir; do
  id="org.zxkit.$program"
  exe="$root/usr/bin/$program"
  [ -x "$exe" ] || { fail "$program is not installed"; continue; }
  desktop="$root/usr/share/applications/$id.desktop"
  [ -f "$desktop" ] || fail "$id.desktop missing"
  [ -f "$desktop" ] && { desktop-file-validate "$desktop" || fail "$id.desktop does not validate"; }
  [ -f "$desktop" ] && { grep -q "^Exec=$program" "$desktop" || fail "$id.desktop does not start $program"; }
  [ -f "$desktop" ] && { grep -q "^Icon=$id$" "$desktop" || fail "$id.desktop names another icon"; }
  [ -f "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "$id.svg missing"
  metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
  if [ -f "$metainfo" ]; then
    appstreamcli validate --no-net --pedantic "$metainfo" >/dev/null || {
      appstreamcli validate --no-net "$metainfo"; fail "$id.metainfo.xml does not validate"; }
    grep -q "<release version=\"$version\"" "$metainfo" || fail "$id.metainfo.xml lacks release $version"
  else
    fail "$id.metainfo.xml missing"
  fi
  man="$root/usr/share/man/man1/$program.1.gz"
  if [ -f "$man" ]; then
    warnings="$(MANWIDTH=80 man --warnings -E UTF-8 -l "$man" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "$program.1 renders with warnings: $warnings"
  else
    fail "$program.1.gz missing"
  fi
  # --help and --version answer without a display, on standard output, with exit code 0.
  out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" --version)" || fail "$program --version failed"
  [ "$out" = "$program $version" ] || fail "$program --version says '$out'"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" --help | grep -q -- "--version" || fail "$program --help"
done

# `cmake --install` under a strict umask still gives folders everyone can read and enter.
installed="$(mktemp -d)"
(umask 077 && cmake --install build/release --prefix "$installed/usr" >/dev/null)
closed="$(find "$installed/usr" -type d ! -perm -0755)"
[ -z "$closed" ] || fail "folders installed under umask 077 are not 0755: $closed"
rm -rf "$installed"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed: $deb"

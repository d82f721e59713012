#!/bin/sh
# A program started without a display ends at once with exit code 1 and one line on standard
# error that says so, instead of aborting with a core dump.
#   no_display_test.sh <program executable>
program="$1"
name="$(basename "$program")"
errors="$(mktemp)"
trap 'rm -f "$errors"' EXIT
status=0

# Each case: the display settings of the environment, then what the line must say.
check() {
  label="$1"; expected="$2"; shift 2
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" timeout 60 "$program" 2>"$errors" >/dev/null
  code=$?
  lines=$(wc -l <"$errors")
  if [ "$code" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -q "^$name: no display: $expected" "$errors"; then
    echo "FAIL ($label): exit code $code, $lines lines on standard error:"
    cat "$errors"
    status=1
  else
    echo "ok ($label): $(cat "$errors")"
  fi
}

check "DISPLAY not set" "DISPLAY is not set" -u DISPLAY
check "no server on the display" 'cannot connect to display ":379"' DISPLAY=:379
exit $status

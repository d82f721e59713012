#!/bin/sh
# The command line of a program, with no display: --help and --version answer on standard output
# with exit code 0 (1 with one line when the answer cannot be written), a wrong option gets one line on standard error and exit code 2, and Qt's own
# options and (where the program takes one) a file after "--" pass on to the window, which then
# finds no display (exit code 1).
#   command_line_test.sh <program executable> <version>
program="$1"
version="$2"
name="$(basename "$program")"
out="$(mktemp)"
err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT
status=0

run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 "$program" "$@" >"$out" 2>"$err"
}
fail() {
  echo "FAIL ($1): exit code $code"
  echo "--- stdout"; cat "$out"; echo "--- stderr"; cat "$err"
  status=1
}

for option in --help -h; do
  run "$option"; code=$?
  if [ "$code" -eq 0 ] && grep -q "^Usage: .*$name" "$out" && grep -q -- "--version" "$out" && [ ! -s "$err" ]; then
    echo "ok ($option)"
  else
    fail "$option"
  fi
done

for option in --version -v; do
  run "$option"; code=$?
  if [ "$code" -eq 0 ] && [ "$(cat "$out")" = "$name $version" ] && [ ! -s "$err" ]; then
    echo "ok ($option): $(cat "$out")"
  else
    fail "$option"
  fi
done

for wrong in --no-such-option -q; do
  run "$wrong"; code=$?
  if [ "$code" -eq 2 ] && [ "$(wc -l <"$err")" -eq 1 ] && grep -q "^$name: " "$err" && [ ! -s "$out" ]; then
    echo "ok ($wrong): $(cat "$err")"
  else
    fail "$wrong"
  fi
done

# An answer that does not reach its reader is a failure: a full disk, a closed standard output
# (which must not be taken over by whatever the program opens next).
for where in full closed; do
  if [ "$where" = full ]; then
    env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$program" --version >/dev/full 2>"$err"; code=$?
  else
    env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$program" --version >&- 2>"$err"; code=$?
  fi
  : >"$out"
  if [ "$code" -eq 1 ] && [ "$(wc -l <"$err")" -eq 1 ] && grep -q "^$name: standard output: " "$err"; then
    echo "ok (--version to a $where output): $(cat "$err")"
  else
    fail "--version to a $where output"
  fi
done

# Reaching the window: Qt's options are let through, and so is a name that looks like an option
# when it follows "--".
for args in "-style fusion" "-- --a-file-named-like-an-option"; do
  # shellcheck disable=SC2086
  run $args; code=$?
  if [ "$code" -eq 1 ] && grep -q "^$name: no display" "$err"; then
    echo "ok ($args)"
  else
    fail "$args"
  fi
done
exit $status

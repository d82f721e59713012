#!/bin/sh
# A run writing to a file that is ended by a signal half-way leaves the old file byte for byte as it
# was and no temporary file beside it. The line is one of 2^31 - 1 characters, which takes a while.
# (A program that ends by a signal's default action has an exit code over 128.)
#   interrupted_output_test.sh <lumbrek executable>
program="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
status=0
for signal in INT TERM HUP; do
  printf 'old\n' >"$dir/out.txt"
  # A background job of a script starts with SIGINT ignored; perl gives it back its default.
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV' "$program" -b --slot 1=counter1 --counter1 1:1:0 \
    --format1 fill --option1 2147483647 -o "$dir/out.txt" 2>/dev/null &
  pid=$!
  # The signal comes once the temporary file is open (unnamed: "#inode (deleted)" in the folder).
  tries=0
  while [ "$tries" -lt 3000 ] && ! ls -l "/proc/$pid/fd" 2>/dev/null | grep -q -e "$dir/#" -e "$dir/\.kit-"; do
    sleep 0.01
    tries=$((tries + 1))
  done
  kill -s "$signal" "$pid"
  wait "$pid"
  code=$?
  names="$(ls -A "$dir")"
  if [ "$code" -gt 128 ] && [ "$names" = "out.txt" ] && [ "$(cat "$dir/out.txt")" = "old" ]; then
    echo "ok (SIG$signal, exit code $code)"
  else
    echo "FAIL (SIG$signal): exit code $code, folder holds: $names"
    status=1
  fi
done
exit $status

#!/bin/sh
# Where a batch run's output goes, as a shell user names it: "-o -" is standard output;
# "-o /dev/stdout" (and the other names of descriptor 1) writes through the descriptor as the shell
# opened it, so an appended log keeps its earlier lines; "-o /dev/null" takes the output; a standard
# output closed by the shell is not taken over by another file (one line, exit code 1); an empty
# output name is a wrong command line (exit code 2); a name's control characters are written out in
# the error line.
#   batch_output_test.sh <program executable> <batch arguments...>
# The arguments run in a scratch folder holding in.txt ("abc" and a line feed) and two screens,
# a.scr (all zero) and b.scr (one byte set).
program="$1"
shift
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
printf 'abc\n' >in.txt
head -c 6912 /dev/zero >a.scr
{ head -c 100 /dev/zero; printf '\377'; head -c 6811 /dev/zero; } >b.scr
status=0

run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 120 "$program" "$@"
}
fail() {
  echo "FAIL ($1): exit code $2"
  echo "--- stderr"; cat err
  status=1
}

run "$@" >expected 2>err; code=$?
[ "$code" -eq 0 ] && [ -s expected ] || fail "standard output" "$code"

run "$@" -o - >got 2>err; code=$?
[ "$code" -eq 0 ] && cmp -s got expected && echo "ok (-o -)" || fail "-o -" "$code"

for name in /dev/stdout /dev/fd/1 /proc/self/fd/1; do
  printf 'old\n' >build.log
  run "$@" -o "$name" >>build.log 2>err; code=$?
  { printf 'old\n'; cat expected; } >want
  [ "$code" -eq 0 ] && cmp -s build.log want && echo "ok (-o $name >> build.log)" || fail "-o $name >> build.log" "$code"
done

run "$@" -o /dev/null >got 2>err; code=$?
[ "$code" -eq 0 ] && [ ! -s got ] && echo "ok (-o /dev/null)" || fail "-o /dev/null" "$code"

run "$@" -o out.bin >got 2>err; code=$?
[ "$code" -eq 0 ] && cmp -s out.bin expected && echo "ok (-o out.bin)" || fail "-o out.bin" "$code"

run "$@" >&- 2>err; code=$?
[ "$code" -eq 1 ] && [ "$(wc -l <err)" -eq 1 ] && echo "ok (standard output closed): $(cat err)" ||
  fail "standard output closed" "$code"

run "$@" -o "" >got 2>err; code=$?
[ "$code" -eq 2 ] && [ "$(wc -l <err)" -eq 1 ] && [ ! -s got ] && echo "ok (-o ''): $(cat err)" || fail "-o ''" "$code"

# A name cannot forge a second error line or drive the terminal: its control characters are
# written out.
hostile="$(printf 'no/such\nprog: b: fine\033[2J')"
run "$@" -o "$hostile" >got 2>err; code=$?
[ "$code" -eq 1 ] && [ "$(wc -l <err)" -eq 1 ] && ! grep -q "$(printf '\033')" err && grep -q 'no/such\\x0Aprog: b: fine\\x1B\[2J' err &&
  echo "ok (a name with a line feed and an escape): $(cat err)" || fail "a name with a line feed and an escape" "$code"
exit $status

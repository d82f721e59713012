#!/bin/sh
# The window runs with glibc's malloc asking for huge pages (a large "GO!" depends on it for its
# speed), and a tunable setting of the user's is kept as it was.
#   huge_pages_test.sh <program executable>
program="$1"
status=0

# Each case: the GLIBC_TUNABLES the program is started with (empty: unset), then the value its
# window must run with. Once glibc has read the list, /proc shows only its first tunable.
check() {
  given="$1"; expected="$2"
  if [ -n "$given" ]; then
    GLIBC_TUNABLES="$given" QT_QPA_PLATFORM=offscreen "$program" >/dev/null 2>&1 &
  else
    env -u GLIBC_TUNABLES QT_QPA_PLATFORM=offscreen "$program" >/dev/null 2>&1 &
  fi
  pid=$!
  seen=""
  tries=0
  # The window's process is the one started, once it has started itself again.
  while [ $tries -lt 600 ] && kill -0 $pid 2>/dev/null; do
    seen="$(tr '\0' '\n' </proc/$pid/environ 2>/dev/null | sed -n 's/^GLIBC_TUNABLES=//p')"
    [ "$seen" = "$expected" ] && break
    tries=$((tries + 1))
    sleep 0.1
  done
  # A second later the window is up: a start again that had not yet happened (one that would
  # replace a setting of the user's) would show now.
  sleep 1
  seen="$(tr '\0' '\n' </proc/$pid/environ 2>/dev/null | sed -n 's/^GLIBC_TUNABLES=//p')"
  # Started again under its own name, so that ps, top and pkill still know it.
  name="$(cat /proc/$pid/comm 2>/dev/null)"
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  if [ "$name" != "$(basename "$program")" ]; then
    echo "FAIL (${given:-unset}): the window runs as '$name'"
    status=1
  elif [ "$seen" = "$expected" ]; then
    echo "ok (${given:-unset}): $seen"
  else
    echo "FAIL (${given:-unset}): the window runs with GLIBC_TUNABLES='$seen', not '$expected'"
    status=1
  fi
}

check "" "glibc.malloc.hugetlb=1"
check "glibc.malloc.arena_max=2" "glibc.malloc.hugetlb=1"
check "glibc.malloc.hugetlb=0" "glibc.malloc.hugetlb=0"
exit $status

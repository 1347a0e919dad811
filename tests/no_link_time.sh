#!/usr/bin/env bash
# The shipped programs carry no link time in their headers, the one thing that made two
# builds of one commit differ: their time stamp is 0.
#
#   no_link_time.sh OBJDUMP PROGRAM...
set -u
[ $# -ge 2 ] || { echo "usage: $(basename "$0") OBJDUMP PROGRAM..." >&2; exit 2; }
objdump="$1"
shift
failures=0
for program in "$@"; do
  stamp="$(TZ=UTC "$objdump" -p "$program" | sed -n 's/^Time\/Date[[:space:]]*//p')"
  case "$stamp" in
    "Thu Jan  1 00:00:00 1970") echo "ok: $(basename "$program"): no link time" ;;
    *) echo "FAIL: $(basename "$program"): linked at $stamp"; failures=$((failures + 1)) ;;
  esac
done
echo "$failures failed"
[ "$failures" -eq 0 ]

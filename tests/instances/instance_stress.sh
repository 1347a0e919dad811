#!/usr/bin/env bash
# Load on the shared instance list under Wine, in one throw-away prefix: two members churn
# (join, check, leave, again and again, as setup processes do) while waves of stub products
# start and earlier ones are asked to close, all at once. Afterwards the list holds exactly
# the products still running and the probe that reads it, each once; the churners never saw
# their own entry missing or doubled; and once every product has closed, only the probe is
# left. Bounded: ROUNDS waves of WAVE products, CLOSE of them closed in each later wave, and
# a time limit on every wait. Run under xvfb-run: the products' windows need a display.
#
#   instance_stress.sh PICTRV6_EXE INSTANCE_PROBE_EXE INSTANCE_STRESS_EXE
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/wine-env
. "$here/../../scripts/wine-env"
wine_use_display instance_stress
[ $# -eq 3 ] || {
  echo "usage: instance_stress.sh PICTRV6_EXE INSTANCE_PROBE_EXE INSTANCE_STRESS_EXE" >&2
  exit 2
}
rounds="${STRESS_ROUNDS:-4}"
wave="${STRESS_WAVE:-10}"
close="${STRESS_CLOSE:-8}"

wine_throwaway_prefix stress || exit 2
wine_hold_desktop || exit 2
drive="$prefix/drive_c"
mkdir -p "$drive/Pictorva"
cp "$1" "$drive/Pictorva/Pictrv6.exe"
cp "$2" "$drive/Pictorva/instance_probe.exe"
cp "$3" "$drive/Pictorva/instance_stress.exe"
began=$(date +%s)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The churners: members that join and leave until told to stop.
for c in 1 2; do
  wine 'C:\Pictorva\instance_stress.exe' churn "C:\\churn$c.txt" 'C:\stop' 600 \
    >"$prefix/churn$c.out" 2>&1 </dev/null &
done

declare -a names=() running=()
started=0
closed=0
for round in $(seq 1 "$rounds"); do
  # A wave of products starts...
  wave_names=()
  for i in $(seq 1 "$wave"); do
    name="p${round}_$i"
    PICTRV6_MESSAGE_LOG="C:\\$name.log" wine 'C:\Pictorva\Pictrv6.exe' \
      >"$prefix/$name.out" 2>&1 </dev/null &
    wave_names+=("$name")
  done
  # ...while the oldest running ones are asked to close.
  closing=("${running[@]:0:$close}")
  running=("${running[@]:${#closing[@]}}")
  if [ ${#closing[@]} -gt 0 ]; then
    pids=()
    for name in "${closing[@]}"; do pids+=("$(sed -n 's/^started //p' "$drive/$name.log")"); done
    wine 'C:\Pictorva\instance_stress.exe' close "${pids[@]}" >"$prefix/close$round.out" 2>&1 </dev/null
  fi
  for name in "${wave_names[@]}"; do
    if wait_for_line "$drive/$name.log" 'started [0-9]*' 300; then
      running+=("$name")
      started=$((started + 1))
    else
      fail "product $name did not start"
    fi
  done
  for name in "${closing[@]}"; do
    pid="$(sed -n 's/^started //p' "$drive/$name.log")"
    if wait_for_line "$drive/$name.log" "ended $pid" 120; then
      closed=$((closed + 1))
    else
      fail "product $name ($pid) did not end after WM_CLOSE"
    fi
  done
  names+=("${wave_names[@]}")
done

# The churners stop and report.
touch "$drive/stop"
for c in 1 2; do
  wait_for_line "$drive/churn$c.txt" 'largest [0-9]*' 120 || fail "churner $c did not finish"
  if grep -q '^anomaly' "$drive/churn$c.txt"; then
    fail "churner $c saw its own entry lost or doubled"
    grep '^anomaly' "$drive/churn$c.txt"
  fi
done

# The list holds the products still running and the probe, each exactly once.
expect_list() { # the product names that must be listed besides the probe
  local report="$drive/probe.txt" expected=() listed p count
  rm -f "$report"
  wine 'C:\Pictorva\instance_probe.exe' 'C:\probe.txt' >"$prefix/probe.out" 2>&1 </dev/null
  p="$(sed -n 's/^self //p' "$report" 2>/dev/null)"
  [ -n "$p" ] || { fail "no probe report"; return; }
  for name in "$@"; do expected+=("$(sed -n 's/^started //p' "$drive/$name.log")"); done
  expected+=("$p")
  listed="$(sed -n 's/^list //p' "$report" | tr ' ' '\n' | sort -n | tr '\n' ' ')"
  count="$(sed -n 's/^count //p' "$report")"
  if [ "$listed" != "$(printf '%s\n' "${expected[@]}" | sort -n | tr '\n' ' ')" ]; then
    fail "the list is not the running products and the probe, each once"
    echo "--- expected (sorted): $(printf '%s\n' "${expected[@]}" | sort -n | tr '\n' ' ')"
    echo "--- listed (sorted):   $listed"
  fi
  [ "$count" = "${#expected[@]}" ] || fail "count $count, expected ${#expected[@]}"
  echo "list of ${#expected[@]} checked: ${#running[@]} products and the probe"
}
expect_list "${running[@]}"

# Every product closes; the list is left with the probe alone.
pids=()
for name in "${running[@]}"; do pids+=("$(sed -n 's/^started //p' "$drive/$name.log")"); done
wine 'C:\Pictorva\instance_stress.exe' close "${pids[@]}" >"$prefix/close-all.out" 2>&1 </dev/null
for name in "${running[@]}"; do
  pid="$(sed -n 's/^started //p' "$drive/$name.log")"
  wait_for_line "$drive/$name.log" "ended $pid" 120 || fail "product $name ($pid) did not end"
done
at_check=${#running[@]}
running=()
expect_list
# Every process the test started has ended (the prefix's clean-up stops any that has not);
# on a busy machine Wine's processes may take long over their end.
for _ in $(seq 1 300); do
  [ -z "$(jobs -rp)" ] && break
  sleep 1
done
[ -z "$(jobs -rp)" ] || fail "processes still running at the end"

iterations() { sed -n 's/^iterations //p' "$drive/churn$1.txt" 2>/dev/null; }
largest() { sed -n 's/^largest //p' "$drive/churn$1.txt" 2>/dev/null; }
echo "instance stress: $started products started in $rounds waves, $closed closed during the" \
  "waves, $at_check running at the check; churn iterations $(iterations 1) and $(iterations 2)" \
  "(largest list seen $(largest 1) and $(largest 2)); $(($(date +%s) - began)) s"
[ "$failures" -eq 0 ] && echo "instance stress: all checks passed"
[ "$failures" -eq 0 ]

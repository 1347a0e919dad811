#!/usr/bin/env bash
# One setup at a time, as a deployment tool runs them, in one prefix: "uninstall -s -wait,
# then install -s" ends installed and healthy, the uninstaller returning only once its
# temporary copy has ended; "uninstall -s, then install -s" at once (the install starting
# while the copy still works) ends installed too; two installs at once both end 0, one after
# the other, and the product is healthy; a renamed setup run from its package refuses with status 6 and touches
# neither the package nor the installation; a process that lists itself in the shared
# instance list is not ended, and one that holds the list's mutex delays the setup only by
# the list's bound. Prints the timings of the uninstalls.
#
#   one_at_a_time.sh PACKAGE_DIR PVCHECK_EXE LIST_MEMBER_EXE
set -u
. "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
e2e_usage 3 'PACKAGE_DIR PVCHECK_EXE LIST_MEMBER_EXE' "$@"

e2e_begin one_at_a_time
copy_package "$1" Package
mkdir -p "$prefix/drive_c/Tools"
cp "$2" "$prefix/drive_c/Tools/pvcheck.exe"
cp "$3" "$prefix/drive_c/Tools/list_member.exe"
folder='C:\Program Files (x86)\Pictorva 6'
uninstaller="$folder\\PictrvUnInst.exe"

# The installation is there and healthy: expect_healthy WHAT.
expect_healthy() {
  run 'C:\Tools\pvcheck.exe'
  expect_equal "$1: pvcheck" "$status" 0
}
copy_runs() { prefix_runs 'uni[0-9A-Fa-f]*\.tmp'; }
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

run 'C:\Package\setup.exe' -install -s
expect_equal "install: exit status" "$status" 0
expect_healthy "install"

# Uninstall with -wait, then install: the uninstaller returns when all is done.
began="$(now)"
run "$uninstaller" -s -wait
ended="$(now)"
expect_equal "uninstall -wait: exit status" "$status" 0
copy_runs && fail "uninstall -wait: returned while its temporary copy still runs"
expect_no_path "$folder"
echo "timing: uninstall -s -wait took $(seconds "$began" "$ended") s"
run 'C:\Package\setup.exe' -install -s
expect_equal "install after uninstall -wait: exit status" "$status" 0
expect_healthy "install after uninstall -wait"

# Uninstall without -wait, then install at once: the install waits for the temporary copy.
began="$(now)"
run "$uninstaller" -s
ended="$(now)"
expect_equal "uninstall: exit status" "$status" 0
run 'C:\Package\setup.exe' -install -s
installed="$(now)"
expect_equal "install right after uninstall: exit status" "$status" 0
wait_for '! copy_runs' || fail "the temporary copy did not end"
gone="$(now)"
expect_healthy "install right after uninstall"
echo "timing: uninstall -s returned after $(seconds "$began" "$ended") s;" \
  "the install after it ended $(seconds "$ended" "$installed") s later;" \
  "the copy was gone $(seconds "$ended" "$gone") s after the uninstaller"

# Two installs at once: both end 0, the one that takes the work second only after the other
# has let go of it (by the times in their traces).
wine 'C:\Package\setup.exe' -install -s -log 'C:\first.txt' >"$prefix/first.out" 2>&1 </dev/null &
first=$!
wine 'C:\Package\setup.exe' -install -s -log 'C:\second.txt' >"$prefix/second.out" 2>&1 </dev/null &
second=$!
wait_for_end "$first"
expect_equal "first of two installs: exit status" "$status" 0
wait_for_end "$second"
expect_equal "second of two installs: exit status" "$status" 0
expect_healthy "two installs at once"
# The time of a trace's first line with the call $2 on the work's mutex and a result $3.
work_time() {
  tr -d '\r' <"$prefix/drive_c/$1" | grep -F "$2(" | grep -F 'SetupAtWork' | grep -E "$3" |
    head -n 1 | cut -d' ' -f1
}
taken_first="$(work_time first.txt WaitForSingleObject '= (0|128)$')"
taken_second="$(work_time second.txt WaitForSingleObject '= (0|128)$')"
if [[ "$taken_first" < "$taken_second" ]]; then
  earlier=first.txt later_taken="$taken_second"
else
  earlier=second.txt later_taken="$taken_first"
fi
let_go="$(work_time "$earlier" ReleaseMutex '= TRUE$')"
if [ -n "$let_go" ] && [ -n "$later_taken" ] && ! [[ "$later_taken" < "$let_go" ]]; then
  echo "ok: two installs at once: one took the work at $later_taken, after the other let go at $let_go"
else
  fail "two installs at once overlapped: taken at '$taken_first' and '$taken_second', let go at '$let_go'"
fi

# A renamed setup run from its package is the uninstaller, and refuses.
cp "$prefix/drive_c/Package/setup.exe" "$prefix/drive_c/Package/pictorva-6.20.exe"
package_before="$(cd "$prefix/drive_c/Package" && find . -type f -exec md5sum {} + | sort)"
run 'C:\Package\pictorva-6.20.exe' -s
expect_equal "renamed setup: exit status" "$status" 6
expect_equal "renamed setup: package" \
  "$(cd "$prefix/drive_c/Package" && find . -type f -exec md5sum {} + | sort)" "$package_before"
expect_healthy "after the renamed setup"
rm "$prefix/drive_c/Package/pictorva-6.20.exe"

# A list aimed at another process: the setup asks it nothing and leaves it running.
rm -f "$prefix/drive_c/listed"
wine 'C:\Tools\list_member.exe' aim 'C:\listed' >"$prefix/aim.out" 2>&1 </dev/null &
member=$!
wait_for "[ -e '$prefix/drive_c/listed' ]" || fail "list_member did not list itself"
run 'C:\Package\setup.exe' -install -s -s
expect_equal "install with a listed stranger: exit status" "$status" 0
if running "$member"; then echo "ok: the listed stranger still runs"; else fail "the listed stranger was ended"; fi
kill "$member" 2>/dev/null
wait "$member" 2>/dev/null

# The list's mutex held by another process: the setup goes on after the list's bound.
rm -f "$prefix/drive_c/held"
wine 'C:\Tools\list_member.exe' hold 'C:\held' >"$prefix/hold.out" 2>&1 </dev/null &
member=$!
wait_for "[ -e '$prefix/drive_c/held' ]" || fail "list_member did not take the list's mutex"
began="$(now)"
run 'C:\Package\setup.exe' -install -s
ended="$(now)"
expect_equal "install with the list's mutex held: exit status" "$status" 0
echo "timing: the install with the list's mutex held took $(seconds "$began" "$ended") s"
expect_healthy "install with the list's mutex held"
kill "$member" 2>/dev/null
wait "$member" 2>/dev/null
e2e_end

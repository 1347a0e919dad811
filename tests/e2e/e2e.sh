# Shell functions shared by the end-to-end scripts. Source it, then call e2e_begin.
#
# Every script runs setup.exe for real in a throw-away Wine prefix of its own (copied from
# the template, processes stopped and the prefix removed at exit), with one Wine server for
# the whole script: a new server session would carry out the operations that Windows defers
# to its next start, and the scripts look at those. The results are read from the Linux side
# (drive C: is $prefix/drive_c) and from the registry through 64-bit Wine, which starts in
# a fraction of a second (scripts/wine-env has the helpers for both).

e2e_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# The Wine settings forget the display; scripts run under xvfb-run keep theirs.
e2e_display="${DISPLAY:-}"
# shellcheck source=scripts/wine-env
. "$e2e_here/../../scripts/wine-env"
[ -n "$e2e_display" ] && export DISPLAY="$e2e_display"

# Stops with the usage unless the script got $1 arguments: e2e_usage COUNT 'NAMES' "$@".
e2e_usage() {
  local count="$1" names="$2"
  shift 2
  [ $# -eq "$count" ] || { echo "usage: $(basename "$0") $names" >&2; exit 2; }
}
e2e_needs_display() {
  [ -n "${DISPLAY:-}" ] || { echo "$(basename "$0"): no display (run under xvfb-run -a)" >&2; exit 2; }
}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Ends the script: the number of failures, and the status for ctest.
e2e_end() {
  echo "$failures failed"
  [ "$failures" -eq 0 ]
  exit
}

# Makes the prefix and starts its server, and under a display its desktop (kept for the
# whole script). Web pages that the setup opens go to a stand-in browser that only writes
# their addresses into $prefix/browser.log. $1: a word for the name.
e2e_begin() {
  wine_throwaway_prefix "$1" || exit 2
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/browser.log"\n' "$prefix" >"$prefix/browser"
  chmod +x "$prefix/browser"
  wineserver -p
  wine64 reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$prefix/browser" /f >/dev/null
  if [ -n "${DISPLAY:-}" ]; then wine_hold_desktop || exit 2; fi
}

# Copies the sample package (the folder $1) into the prefix as C:\$2.
copy_package() {
  mkdir -p "$prefix/drive_c/$2"
  cp -a "$1/." "$prefix/drive_c/$2/"
}

# Runs a Windows program to its end (at most $E2E_TIMEOUT seconds); its status in $status,
# its output in $prefix/<name of the program>.out.
run() {
  local name
  name="$(basename "$(echo "$1" | tr '\\' '/')")"
  timeout "${E2E_TIMEOUT:-300}" wine "$@" >>"$prefix/$name.out" 2>&1 </dev/null
  status=$?
}

# The value that Windows reads at its next start to carry out deferred file operations.
pending_operations() {
  wine64 reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' \
    /v PendingFileRenameOperations
}

# expect_equal WHAT ACTUAL EXPECTED
expect_equal() {
  if [ "$2" = "$3" ]; then echo "ok: $1: $2"; else fail "$1: '$2', expected '$3'"; fi
}
expect_file() { [ -f "$(unix_path "$1")" ] || fail "no file $1"; }
expect_no_path() { [ ! -e "$(unix_path "$1")" ] || fail "$1 is still there"; }

# A field of a JSON file, as Python reads it: json_value FILE EXPRESSION, the expression on
# the object r ('r["status"]', 'len(r["failed"])'); a text as it is, anything else as JSON.
# Nothing when the file is not whole JSON.
json_value() {
  python3 -c 'import json, sys
r = json.load(open(sys.argv[1], encoding="utf-8"))
v = eval(sys.argv[2])
print(v if isinstance(v, str) else json.dumps(v))' "$(unix_path "$1")" "$2" 2>/dev/null
}

# Runs C:\Tools\pvcheck.exe with its arguments; its status in $status, its output in $output.
pvcheck() {
  rm -f "$prefix/pvcheck.exe.out"
  run 'C:\Tools\pvcheck.exe' "$@"
  output="$(tr -d '\r' <"$prefix/pvcheck.exe.out")"
}

# Marks the folder $1 (a Linux path) unchangeable with the file system's immutable flag, as
# root may on ext4, so that nothing can be made, deleted or renamed in it. The flag is
# cleared again on every way out of the script, before its prefix is removed. False when
# the flag cannot be set.
make_unchangeable() {
  local cleanup
  cleanup="$(trap -p EXIT | sed -e "s/^trap -- '//" -e "s/' EXIT\$//")"
  trap "chattr -i '$1' 2>/dev/null; $cleanup" EXIT
  chattr +i "$1"
}

# Checks a shortcut: a real .lnk file whose target (and working directory, when given) are
# as expected. expect_link LINK TARGET [WORKING_DIRECTORY]
expect_link() {
  local fields
  if ! fields="$("$e2e_here/../../scripts/lnk-info" "$(unix_path "$1")" 2>&1)"; then
    fail "shortcut $1: $fields"
    return
  fi
  expect_equal "target of ${1##*\\}" "$(echo "$fields" | sed -n 's/^target: //p')" "$2"
  if [ $# -ge 3 ]; then
    expect_equal "working directory of ${1##*\\}" \
      "$(echo "$fields" | sed -n 's/^working directory: //p')" "$3"
  fi
}

# Waits for a condition (a command) to hold, looking ten times a second; false when it did
# not within $2 seconds, by default as long as a program may run. On a busy machine anything
# may take long: the limit is there only so that a failing script still ends and cleans up.
wait_for() {
  local condition="$1" began=$SECONDS
  until eval "$condition"; do
    [ $((SECONDS - began)) -ge "${2:-${E2E_TIMEOUT:-300}}" ] && return 1
    sleep 0.1
  done
}

# True while a program started in the background as $1 runs.
running() { kill -0 "$1" 2>/dev/null; }

# Waits for the program started in the background as $1 to end; its status in $status (124
# when it did not end).
wait_for_end() {
  status=124
  wait_for "! running $1" && { wait "$1"; status=$?; }
}

# True while a process of this prefix runs whose command line matches $1 (as pgrep -f):
# the other tests' prefixes run the same programs at the same time.
prefix_runs() {
  local process
  for process in $(pgrep -f -- "$1"); do
    tr '\0' '\n' <"/proc/$process/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
      return 0
  done
  return 1
}

# Waits for the uninstall that an uninstaller handed over to its temporary copy: until the
# install folder $1 is gone and the copy has ended. False when that did not come.
wait_for_uninstall() {
  wait_for "[ ! -e '$(unix_path "$1")' ] && ! prefix_runs 'uni[0-9A-Fa-f]*\\.tmp'"
}

# The first window shown whose title matches $1 whole, or nothing.
shown_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

# Waits until a window whose title matches $1 is shown, or the program started in the
# background as $2 (when given) has ended without one; false then.
wait_for_window() {
  wait_for "[ -n \"\$(shown_window '$1')\" ] || { [ -n '${2:-}' ] && ! running '${2:-}'; }" &&
    [ -n "$(shown_window "$1")" ]
}

# Gives the window $1 the keyboard and presses the keys that follow.
press_keys() {
  local window="$1"
  shift
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key --window "$window" "$@" 2>/dev/null
}

# Answers the box captioned "Pictorva Setup" with the keys given, once one is shown, and
# waits for it to close: answer_box [-p PROGRAM] KEYS..., where PROGRAM, a program started in
# the background, ends the wait when it ends without a box.
answer_box() {
  local box program=""
  [ "$1" = -p ] && { program="$2"; shift 2; }
  if ! wait_for_window '^Pictorva Setup$' "$program"; then
    fail "no question was asked"
    return
  fi
  box="$(shown_window '^Pictorva Setup$')"
  press_keys "$box" "$@"
  # That box closes before the next one may open.
  wait_for "! xdotool search --onlyvisible --name '^Pictorva Setup$' 2>/dev/null | grep -qx '$box' ||
    { [ -n '$program' ] && ! running '$program'; }"
}

# Waits until the window $1 shows a picture other than the last one this function saved and
# that picture has settled (two pictures a moment apart alike), and saves it in the file $2.
# False when the window did not change.
last_picture=""
wait_for_new_picture() {
  local window="$1" picture="$2" before="" after="" began=$SECONDS
  while [ $((SECONDS - began)) -lt "${E2E_TIMEOUT:-300}" ]; do
    sleep 0.5
    import -window "$window" "$picture" 2>/dev/null || continue
    after="$(md5sum <"$picture")"
    if [ "$after" != "$last_picture" ] && [ "$after" = "$before" ]; then
      last_picture="$after"
      return 0
    fi
    before="$after"
  done
  return 1
}

# Runs a program that must tell its refusal in a box captioned "Pictorva Setup": waits for
# the box, answers it and checks the program's status.
# expect_box_and_status WHAT STATUS WINDOWS_PATH [ARGUMENTS...]
expect_box_and_status() {
  local what="$1" expected="$2" pid
  shift 2
  wine "$@" >"$prefix/box.out" 2>&1 </dev/null &
  pid=$!
  if wait_for_window '^Pictorva Setup$' "$pid"; then
    echo "ok: $what: the message box opened"
    answer_box -p "$pid" Return
  else
    fail "$what: no message box"
  fi
  wait_for_end "$pid"
  expect_equal "$what: exit status" "$status" "$expected"
}

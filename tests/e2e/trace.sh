#!/usr/bin/env bash
# The trace of a run, -log FILE, as an administrator would read it. A traced unattended
# install ends as an untraced one does, and its trace names every file copied into the
# install folder, every registry value written with its data and every shortcut saved, each
# call with its result. The traced uninstall's temporary copy continues the same file, in a
# process of its own, after the uninstaller's end line. A run that stops in a message box has its trace on disk up to the box;
# a box that cannot be shown is a failed call there. A trace that cannot be written changes
# nothing; the argument after "-log" is never taken for a switch. Run under xvfb-run: the
# box needs a display.
#
#   trace.sh PACKAGE_DIR
set -u
. "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
e2e_usage 1 'PACKAGE_DIR' "$@"
e2e_needs_display

e2e_begin trace
copy_package "$1" Package
folder='C:\Program Files (x86)\Pictorva 6'
installed="$(unix_path "$folder")"
trace="$prefix/drive_c/install trace.txt"

# The trace file may hold blanks in its name; the lines end with CR LF.
run 'C:\Package\setup.exe' -install -log 'C:\install trace.txt' -s
expect_equal "traced install: exit status" "$status" 0
[ -s "$trace" ] || fail "no trace was written"
lines="$(tr -d '\r' <"$trace" 2>/dev/null)"
expect_line() { # WHAT TEXT: a line of the trace holds the text
  if grep -qF -- "$2" <<<"$lines"; then echo "ok: $1"; else fail "$1: no line with '$2'"; fi
}
first="$(head -n 1 <<<"$lines")"
case "$first" in
  *'trace of "C:\Package\setup.exe" -install -log "C:\install trace.txt" -s') echo "ok: the first line names the run" ;;
  *) fail "first line: $first" ;;
esac

# Every installed file was copied by a call the trace names, with its result.
while read -r file; do
  windows="$folder\\$(echo "$file" | tr '/' '\\')"
  expect_line "copied: $file" "\", \"$windows\", FALSE) = TRUE"
done < <(cd "$installed" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)

uninstall='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Pictorva 6'
expect_line "value AllUsers" 'RegSetValueExA(HKLM\SOFTWARE\Quillmark\Pictorva 6, "AllUsers", REG_SZ, "B") = 0'
expect_line "value Path" "RegSetValueExA(HKLM\\SOFTWARE\\Quillmark\\Pictorva 6, \"Path\", REG_SZ, \"$folder\") = 0"
expect_line "value DisplayVersion" "RegSetValueExA($uninstall, \"DisplayVersion\", REG_SZ, \"6.20.00\") = 0"
expect_line "value UninstallString" "RegSetValueExA($uninstall, \"UninstallString\", REG_SZ, \"$folder\\PictrvUnInst.exe\") = 0"
links="$(tr -d '\r' <"$installed/PictrvUnInst.log" | sed -n 's/^Shell Link: //p')"
[ "$(echo "$links" | wc -l)" -eq 5 ] || fail "the install made no five shortcuts"
while read -r link; do
  expect_line "shortcut ${link##*\\}" "IPersistFile::Save(L\"$link\", TRUE) = S_OK"
done <<<"$links"
# A lookup that finds nothing shows its error code, marked as no failure: a new installation
# finds no product key. The trace ends with the run's status and no failed call.
expect_line "a lookup finding nothing, with its error" \
  'RegOpenKeyExA(HKLM, "SOFTWARE\Quillmark\Pictorva 6", 0, 0x20019) = 2, not there, error 2'
expect_equal "the install's last line" "$(tr -d '\r' <"$trace" | tail -n 1 | sed 's/^[0-9:.]* \[[0-9]*\] //')" \
  "end of run: status 0, 0 failed calls"

# The uninstall: the uninstaller hands over, and its copy goes on in the same file.
run "$folder\\PictrvUnInst.exe" -s -log 'C:\install trace.txt'
expect_equal "traced uninstall: exit status" "$status" 0
wait_for_uninstall "$folder" || fail "the uninstall did not finish"
lines="$(tr -d '\r' <"$trace")"
expect_line "the uninstaller hands over" '_execv('
# The uninstaller's own last line ends its part: it ended with 0 as it handed over.
uninstaller_pid="$(grep -F '_execv(' <<<"$lines" | sed -n 's/^[0-9:.]* \[\([0-9]*\)\].*/\1/p')"
uninstaller_last="$(grep -F "[$uninstaller_pid] " <<<"$lines" | tail -n 1 | sed 's/^[0-9:.]* \[[0-9]*\] //')"
if grep -qx 'end of run: status 0, [0-9]* failed calls\?' <<<"$uninstaller_last"; then
  echo "ok: the uninstaller's last line: $uninstaller_last"
else
  fail "the uninstaller's last line: $uninstaller_last"
fi
copy_line="$(grep -F 'trace of' <<<"$lines" | grep -F -- '-delself')"
[ -n "$copy_line" ] || fail "the temporary copy did not continue the trace"
copy_pid="$(sed -n 's/^[0-9:.]* \[\([0-9]*\)\].*/\1/p' <<<"$copy_line")"
grep -F "[$copy_pid] DeleteFileA(\"$folder\\PictrvUnInst.exe\") = TRUE" <<<"$lines" >/dev/null ||
  fail "the copy's line deleting the uninstaller is not in the trace"
grep -F "[$copy_pid] RegDeleteKeyA(" <<<"$lines" >/dev/null || fail "the copy's registry clean-up is not in the trace"

# A run that waits in a message box (a package without its manifest) has written its trace up
# to the box: each line is on disk as soon as its call has returned.
copy_package "$1" Damaged
rm "$prefix/drive_c/Damaged/PictrvUnInst.log"
wine 'C:\Damaged\setup.exe' -install -s -log 'C:\damaged.txt' >"$prefix/damaged.out" 2>&1 </dev/null &
setup=$!
damaged="$prefix/drive_c/damaged.txt"
if wait_for_window '^Pictorva Setup$' "$setup"; then
  if grep -qF '_access("C:\Damaged\PictrvUnInst.log", 0) = -1, not there, error 2' "$damaged"; then
    echo "ok: the trace is on disk while the box waits"
  else
    fail "while the box waits, the trace lacks the failed look for the manifest"
  fi
  grep -qF 'MessageBoxA(' "$damaged" && fail "the box's line is written before the box has gone"
  answer_box -p "$setup" Return
else
  fail "the damaged package showed no message box: $(tr -d '\r' <"$damaged" | grep -F 'MessageBoxA(')"
fi
wait_for_end "$setup"
# After the box: its line with the answer, then the end with status 1, and after the program's
# static objects have left the instance list, the last line with the run's status.
after="$(tr -d '\r' <"$damaged" | sed -n '/MessageBoxA(/,$p')"
grep -q '^[0-9:.]* \[[0-9]*\] MessageBoxA(.*) = 1$' <<<"$after" && grep -qF 'exit(1) ...' <<<"$after" &&
  tail -n 1 <<<"$after" | grep -q '^[0-9:.]* \[[0-9]*\] end of run: status 1, [0-9]* failed calls\?$' ||
  fail "the trace lacks the box's answer and the end after it: $(tail -n 5 "$damaged")"

# A box that cannot be shown (here for want of a display) is a failed call, with its error.
display="$DISPLAY"
unset DISPLAY
run 'C:\Damaged\setup.exe' -install -s -log 'C:\no display.txt'
export DISPLAY="$display"
expect_equal "no display: exit status" "$status" 1
if tr -d '\r' <"$prefix/drive_c/no display.txt" | grep -q '^[0-9:.]* \[[0-9]*\] MessageBoxA(.*) = -\?[0-9]*, FAILED error [0-9]*$'; then
  echo "ok: a box that could not be shown is a failed call"
else
  fail "the box that could not be shown: $(tr -d '\r' <"$prefix/drive_c/no display.txt" | grep -F 'MessageBoxA(')"
fi

# A trace that cannot be written: the install is the same, and nothing is left over.
rm -f "$trace"
run 'C:\Package\setup.exe' -install -s -log 'C:\no such folder\trace.txt'
expect_equal "untraceable install: exit status" "$status" 0
expect_file "$folder\\Pictrv6.exe"
[ ! -e "$prefix/drive_c/no such folder" ] || fail "the trace's folder was made"

# The argument after -log is the file, not a switch: the desktop shortcut is made.
desktop="$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' 'Common Desktop')"
rm -f "$(unix_path "$desktop\\Pictorva 6.lnk")"
cd "$prefix/drive_c" || exit 2
run 'C:\Package\setup.exe' -install -s -log -nodeskico
cd - >/dev/null || exit 2
expect_equal "-log -nodeskico: exit status" "$status" 0
expect_file "$desktop\\Pictorva 6.lnk"
e2e_end

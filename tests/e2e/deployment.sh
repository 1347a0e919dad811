#!/usr/bin/env bash
# A deployment tool's view of the setup, in one prefix, one step after another:
# - a new installation into an existing folder where nothing can be made (the file system's
#   immutable flag): status 7, the result file names every file as failed, nothing is
#   registered or linked, the trace marks the files FAILED, and pvcheck finds nothing installed;
# - the installation: its result file field by field, the uninstall entry's values for tools,
#   the trace ending with the run's status and its count of failed calls;
# - an upgrade with the product's file held open: staged, status 0, the result tells that a
#   restart is needed, pvcheck says 4; after the restart pvcheck says 0;
# - the uninstall through its temporary copy, whose result file appears when it is done; the
#   uninstall entry is gone;
# - all users' Start menu and desktop unchangeable, as for a user without administrator
#   rights: status 0, the shortcuts not made listed in the result and marked FAILED in the trace;
# - -currentuser: the current user's shortcuts and "AllUsers" = "A".
#
#   deployment.sh PACKAGE_DIR PVCHECK_EXE HOLD_FILE_EXE
set -u
. "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
e2e_usage 3 'PACKAGE_DIR PVCHECK_EXE HOLD_FILE_EXE' "$@"

e2e_begin deployment
copy_package "$1" Package
mkdir -p "$prefix/drive_c/Tools" "$prefix/drive_c/Logs"
cp "$2" "$prefix/drive_c/Tools/pvcheck.exe"
cp "$3" "$prefix/drive_c/hold_file.exe"
package="$prefix/drive_c/Package"
folder='C:\Program Files (x86)\Pictorva 6'
installed="$(unix_path "$folder")"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pictorva 6'
product='HKLM\Software\Quillmark\Pictorva 6'
result='C:\Logs\result.json'
common_programs="$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' 'Common Programs')"
user_programs="$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' 'Programs')"

# expect_result WHAT EXPRESSION EXPECTED: a field of the result file.
expect_result() { expect_equal "$1" "$(json_value "$result" "$2")" "$3"; }

echo "--- a folder where nothing can be made"
mkdir -p "$installed"
make_unchangeable "$installed" || fail "the immutable flag cannot be set (root on ext4 is needed)"
run 'C:\Package\setup.exe' -install -s -result "$result" -log 'C:\Logs\unchangeable.txt'
chattr -i "$installed"
expect_equal "unchangeable: exit status" "$status" 7
expect_result "unchangeable: run" 'r["run"]' install
expect_result "unchangeable: status" 'r["status"]' 7
expect_result "unchangeable: nothing installed" 'len(r["installed"]) + len(r["staged"])' 0
expect_result "unchangeable: the product failed" \
  'str(r"'"$folder"'\Pictrv6.exe" in r["failed"])' True
expect_result "unchangeable: the install log failed" \
  'str(r"'"$folder"'\PictrvUnInst.log" in r["failed"])' True
[ -z "$(ls -A "$installed")" ] || fail "unchangeable: the folder holds $(ls -A "$installed")"
reg_key_exists "$uninstall" && fail "unchangeable: the uninstall entry was written"
reg_key_exists "$product" && fail "unchangeable: the product key was written"
[ -e "$(unix_path "$common_programs")/Pictorva 6" ] && fail "unchangeable: a program group was made"
trace="$(tr -d '\r' <"$prefix/drive_c/Logs/unchangeable.txt")"
grep -qF "not installed, FAILED: $folder\\Pictrv6.exe" <<<"$trace" ||
  fail "unchangeable: the trace does not name the product as not installed"
expect_equal "unchangeable: the trace's last line" \
  "$(tail -n 1 <<<"$trace" | sed 's/^[0-9:.]* \[[0-9]*\] //')" \
  "end of run: status 7, $(grep -c ', FAILED error ' <<<"$trace") failed calls"
pvcheck
expect_equal "unchangeable: pvcheck" "$status" 2

echo "--- installed"
rm -f "$(unix_path "$result")"
run 'C:\Package\setup.exe' -install -s -result "$result" -log 'C:\Logs\install.txt'
expect_equal "install: exit status" "$status" 0
expect_result "install: status" 'r["status"]' 0
expect_result "install: version" 'r["version"]' 6.20.00
expect_result "install: folder" 'r["folder"]' "$folder"
expect_result "install: for all users" 'r["allUsers"]' true
expect_result "install: no restart" 'r["restartNeeded"]' false
expect_result "install: Pictrv6.exe installed" 'str(r"'"$folder"'\Pictrv6.exe" in r["installed"])' True
expect_result "install: nothing staged or failed, no box" \
  'len(r["staged"]) + len(r["failed"]) + len(r["messages"])' 0
ls "$prefix/drive_c/Logs" | grep -v -e '^result.json$' -e '\.txt$' && fail "install: more beside the result"
expect_equal "QuietUninstallString" "$(reg_value "$uninstall" QuietUninstallString)" \
  "\"$folder\\PictrvUnInst.exe\" -s"
expect_equal "InstallLocation" "$(reg_value "$uninstall" InstallLocation)" "$folder"
expect_equal "DisplayIcon" "$(reg_value "$uninstall" DisplayIcon)" "$folder\\Pictrv6.exe"
expect_equal "NoModify" "$(reg_value "$uninstall" NoModify)" 0x1
expect_equal "NoRepair" "$(reg_value "$uninstall" NoRepair)" 0x1
size="$(reg_value "$uninstall" EstimatedSize)"
[ $((size)) -gt 0 ] || fail "EstimatedSize: '$size'"
trace="$(tr -d '\r' <"$prefix/drive_c/Logs/install.txt")"
last="$(tail -n 1 <<<"$trace" | sed 's/^[0-9:.]* \[[0-9]*\] //')"
expect_equal "install: the trace's last line" "$last" "end of run: status 0, 0 failed calls"
[ "$last" = "end of run: status 0, 0 failed calls" ] || grep -F FAILED <<<"$trace"
grep -qF ', not there, error ' <<<"$trace" || fail "install: no lookup marked as finding nothing"
pvcheck
expect_equal "install: pvcheck" "$status" 0

echo "--- upgrade over a product held open"
wine 'C:\hold_file.exe' "$folder\\Pictrv6.exe" 'C:\held' >"$prefix/hold_file.out" 2>&1 </dev/null &
wait_for "[ -e '$prefix/drive_c/held' ]" || fail "Pictrv6.exe could not be held open"
rm -f "$(unix_path "$result")"
run 'C:\Package\setup.exe' -install -s -result "$result"
expect_equal "held: exit status" "$status" 0
expect_result "held: restart needed" 'r["restartNeeded"]' true
expect_result "held: staged" '"|".join(r["staged"])' "$folder\\Pictrv6.exe"
cmp -s "$installed/Pictrv6.exe.new" "$package/Pictrv6.exe" || fail "held: the new Pictrv6.exe is not staged"
expect_equal "held: DisplayVersion" "$(reg_value "$uninstall" DisplayVersion)" 6.20.00
pvcheck
expect_equal "held: pvcheck before the restart" "$status" 4
echo "$output" | sed 's/^/    /'
# Restart: the holder goes, and a new server session carries out the pending operations.
wineserver -k
wine64 cmd /c exit
wineserver -w
cmp -s "$installed/Pictrv6.exe" "$package/Pictrv6.exe" || fail "after the restart, Pictrv6.exe is not the new one"
pvcheck
expect_equal "held: pvcheck after the restart" "$status" 0

echo "--- uninstall"
rm -f "$(unix_path "$result")"
run "$folder\\PictrvUnInst.exe" -s -result "$result"
expect_equal "uninstaller: exit status" "$status" 0
wait_for "[ -e '$(unix_path "$result")' ]" || fail "uninstall: no result file"
wait_for_uninstall "$folder" || fail "the uninstall did not finish"
expect_result "uninstall: run" 'r["run"]' uninstall
expect_result "uninstall: status" 'r["status"]' 0
expect_result "uninstall: version" 'r["version"]' 6.20.00
expect_result "uninstall: folder" 'r["folder"]' "$folder"
expect_result "uninstall: nothing left behind" 'len(r["failed"])' 0
reg_key_exists "$uninstall" && fail "uninstall: the uninstall entry is still there"

echo "--- all users' Start menu and desktop that cannot be changed"
# What a user without administrator rights meets (Wine runs every program as an
# administrator): the files are installed, and every shortcut not made is told.
common_desktop="$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' 'Common Desktop')"
make_unchangeable "$(unix_path "$common_programs")" || fail "the immutable flag cannot be set"
make_unchangeable "$(unix_path "$common_desktop")" || fail "the immutable flag cannot be set"
rm -f "$(unix_path "$result")"
run 'C:\Package\setup.exe' -install -s -result "$result" -log 'C:\Logs\noshortcuts.txt'
chattr -i "$(unix_path "$common_programs")" "$(unix_path "$common_desktop")"
expect_equal "no shortcuts: exit status" "$status" 0
expect_result "no shortcuts: nothing failed" 'len(r["failed"])' 0
expect_result "no shortcuts: those not made" '"|".join(r["shortcutsNotMade"])' \
  "$(printf '%s|' "$common_programs\Pictorva 6\Pictorva 6.lnk" \
    "$common_programs\Pictorva 6\Pictorva 6 Help.lnk" \
    "$common_programs\Pictorva 6\Read about Pictorva 6.lnk" \
    "$common_programs\Pictorva 6\Uninstall Pictorva 6.lnk" \
    "$common_desktop\Pictorva 6.lnk" | sed 's/|$//')"
expect_no_path "$common_programs\Pictorva 6"
trace="$(tr -d '\r' <"$prefix/drive_c/Logs/noshortcuts.txt")"
grep -qF "program group not made, FAILED: $common_programs\Pictorva 6" <<<"$trace" ||
  fail "no shortcuts: the trace does not name the group as not made"
grep -qF "shortcut not made, FAILED: $common_desktop\Pictorva 6.lnk" <<<"$trace" ||
  fail "no shortcuts: the trace does not name the desktop shortcut as not made"
run "$folder\\PictrvUnInst.exe" -s -wait
expect_equal "no shortcuts: uninstalled" "$status" 0

echo "--- for the current user"
run 'C:\Package\setup.exe' -install -s -currentuser
expect_equal "current user: exit status" "$status" 0
expect_equal "current user: AllUsers" "$(reg_value "$product" AllUsers)" A
expect_file "$user_programs\\Pictorva 6\\Pictorva 6.lnk"
expect_no_path "$common_programs\\Pictorva 6"
e2e_end

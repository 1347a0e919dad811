#!/usr/bin/env bash
# pvcheck.exe on a real installation, as an administrator would run it: healthy (status 0)
# right after an unattended install; after a file and a shortcut are deleted, status 1 with
# each of them named; after the uninstall, --residue with status 0, the uninstaller's
# temporary copy named as deleted at the next start of Windows; with a key of the product
# left behind, status 1 and the key named. --json says the same.
#
#   pvcheck.sh PACKAGE_DIR PVCHECK_EXE
set -u
. "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
e2e_usage 2 'PACKAGE_DIR PVCHECK_EXE' "$@"

e2e_begin pvcheck
# Wine links a user's desktop to the home folder, which every prefix shares, and tests beside
# this one put shortcuts there: this prefix gets a desktop of its own, so that what pvcheck
# finds there is this test's.
for desktop in "$prefix"/drive_c/users/*/Desktop; do
  if [ -L "$desktop" ]; then rm "$desktop" && mkdir "$desktop"; fi
done
copy_package "$1" Package
mkdir -p "$prefix/drive_c/Tools"
cp "$2" "$prefix/drive_c/Tools/pvcheck.exe"

# expect_line WHAT LINE: the output holds that line exactly.
expect_line() {
  if grep -qxF -- "$2" <<<"$output"; then echo "ok: $1"; else fail "$1: no line '$2' in:"$'\n'"$output"; fi
}

run 'C:\Package\setup.exe' -install -s
expect_equal "install: exit status" "$status" 0
folder='C:\Program Files (x86)\Pictorva 6'
desktop="$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' 'Common Desktop')"

pvcheck
expect_equal "healthy: exit status" "$status" 0
expect_line "healthy" "Pictorva 6 in $folder: healthy"
echo "$output" | sed 's/^/    /'
pvcheck --json
expect_equal "healthy, JSON: exit status" "$status" 0
expect_line "healthy, JSON" '  "status": "healthy",'

rm -f "$(unix_path "$folder\\readme.txt")" "$(unix_path "$desktop\\Pictorva 6.lnk")"
pvcheck
expect_equal "damaged: exit status" "$status" 1
expect_line "damaged: two problems" "Pictorva 6 in $folder: 2 problems"
expect_line "damaged: the file named" "$folder\\readme.txt: missing file"
expect_line "damaged: the shortcut named" "$desktop\\Pictorva 6.lnk: missing shortcut"
echo "$output" | sed 's/^/    /'
pvcheck --json "$folder"
expect_equal "damaged, JSON: exit status" "$status" 1
grep -qF '"kind": "missing shortcut"' <<<"$output" || fail "damaged, JSON: no missing shortcut in: $output"

run "$folder\\PictrvUnInst.exe" -s
expect_equal "uninstaller: exit status" "$status" 0
wait_for_uninstall "$folder" ||
  fail "the uninstall did not finish"

pvcheck --residue
expect_equal "residue: exit status" "$status" 0
copy="$(echo "$output" | sed -n "s/^  uninstaller's temporary copy: \(.*\) (deleted at the next start of Windows)$/\1/p")"
[ -n "$copy" ] || fail "residue: the temporary copy is not named as deleted at the next start: $output"
expect_line "residue: nothing else" "Nothing is left but what the next start of Windows removes."
echo "$output" | sed 's/^/    /'

wine64 reg add 'HKCU\Software\Quillmark\Pictorva 6\Settings' /v Zoom /d 100 /f >/dev/null
pvcheck --residue --json
expect_equal "residue left: exit status" "$status" 1
expect_line "residue left, JSON" '  "clean": false,'
grep -qiF 'Software\\Quillmark\\Pictorva 6"' <<<"$output" || fail "residue left: the key is not named: $output"
e2e_end

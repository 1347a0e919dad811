#!/usr/bin/env bash
# An unattended uninstall over a tampered install log. Whoever can write to the install
# folder can edit its log; lines added there name things outside the product: every .ini
# file of the Windows folder by a ".." pattern, a file there by its full path, a user's
# documents by a full target, a path without a drive and a shell link, an empty folder by a
# "Make Dir: " line, and "Made Dir: " lines whose climb would take the user's own Programs,
# Start Menu and Desktop folders, left empty. The uninstaller removes the product and
# nothing of those: the Windows folder, the user's profile and the shell folders are as
# they were.
#
#   tampered_log.sh PACKAGE_DIR
set -u
. "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
e2e_usage 1 'PACKAGE_DIR' "$@"

e2e_begin tampered
copy_package "$1" Package
run 'C:\Package\setup.exe' -s
expect_equal "install: exit status" "$status" 0
folder='C:\Program Files (x86)\Pictorva 6'
log="$(unix_path "$folder\\PictrvUnInst.log")"
group="$(tr -d '\r' <"$log" | sed -n 's/^Made Dir: //p')"
links="$(tr -d '\r' <"$log" | sed -n 's/^Shell Link: //p')"
[ -n "$group" ] && [ -n "$links" ] || fail "the install made no group or shortcuts"

shell='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
documents="$(reg_value "$shell" Personal)"
desktop="$(reg_value "$shell" Desktop)"
programs="$(reg_value "$shell" Programs)"
start_menu="$(reg_value "$shell" 'Start Menu')"
[ -n "$documents" ] && [ -n "$desktop" ] && [ -n "$programs" ] && [ -n "$start_menu" ] ||
  fail "the prefix has no shell folders for the user"
for shell_folder in "$documents" "$desktop" "$programs"; do
  [ -d "$(unix_path "$shell_folder")" ] && [ ! -L "$(unix_path "$shell_folder")" ] ||
    { fail "$shell_folder is not a folder of the prefix's own"; e2e_end; }
done

# Outside the product: the user's documents, files and an empty folder in the Windows folder,
# and the user's Programs folder holding only an empty group folder of the user's own.
echo thesis >"$(unix_path "$documents\\thesis.doc")"
echo notes >"$(unix_path "$documents\\notes.txt")"
echo letter >"$(unix_path "$documents\\letter.txt")"
echo victim >"$(unix_path 'C:\windows\pictorva-victim.dll')"
mkdir -p "$(unix_path 'C:\windows\pictorva-empty')"
find "$(unix_path "$programs")" -mindepth 1 -delete
mkdir -p "$(unix_path "$programs\\Pictorva 6")"
find "$(unix_path "$desktop")" -mindepth 1 -delete

# What stays is every path outside the install folder, the product's group and shortcuts
# (the uninstaller's copy comes and stays in the temporary folder).
product_paths="$(printf '%s\n' "$group" "$links" "$programs\\Pictorva 6" |
  sed 's|^[Cc]:\\||; s|\\|/|g')"
outside() {
  (cd "$prefix/drive_c" && find windows users ProgramData ! -ipath 'users/*/temp/*' |
    grep -vixF "$product_paths" | LC_ALL=C sort)
}
before="$(outside)"

printf '%s\r\n' \
  'File Copy: ..\..\windows\*.ini' \
  'File Copy x64: C:\windows\pictorva-victim.dll' \
  "File Overwrite: readme.txt > $documents\\thesis.doc" \
  "File Del: ${documents#[Cc]:}\\notes.txt" \
  'File Copy ind: ..\..\users\..\users\'"${documents#[Cc]:\\users\\}"'\letter.txt' \
  'Make Dir: ..\..\windows\pictorva-empty' \
  "Shell Link: $documents\\thesis.doc" \
  "Made Dir: $programs\\Pictorva 6" \
  "Made Dir: $desktop" \
  "Made Dir: $(echo "$start_menu" | tr '\\A-Z' '/a-z')/" \
  "Made Dir: $programs\\Pictorva 6\\..\\.." >>"$log"

run "$folder\\PictrvUnInst.exe" -s
expect_equal "uninstaller: exit status" "$status" 0
if wait_for_uninstall "$folder"; then
  echo "ok: the install folder is gone and the temporary copy has ended"
else
  fail "the install folder is still there: $(ls "$(unix_path "$folder")" 2>&1 | tr '\n' ' ')"
fi
expect_no_path "$group"
while read -r link; do expect_no_path "$link"; done <<<"$links"
expect_no_path "$programs\\Pictorva 6"

after="$(outside)"
if [ "$after" = "$before" ]; then
  echo "ok: nothing outside the product changed ($(echo "$before" | wc -l) paths)"
else
  fail "outside the product:"
  diff <(echo "$before") <(echo "$after") | sed -n 's/^[<>]/    &/p'
fi
for path in 'C:\windows\win.ini' 'C:\windows\system.ini' 'C:\windows\pictorva-victim.dll' \
  "$documents\\thesis.doc" "$documents\\notes.txt" "$documents\\letter.txt"; do
  expect_file "$path"
done
for path in 'C:\windows\pictorva-empty' "$programs" "$start_menu" "$desktop"; do
  if [ -d "$(unix_path "$path")" ]; then echo "ok: $path stays"; else fail "$path is gone"; fi
done
e2e_end

#!/usr/bin/env bash
# Links and aliases, as someone who can write to the install folder, to a profile's shell
# folders or to the install log would plant them (Wine's links are Unix symbolic links in the
# drive). In one prefix:
# - -instdir names a folder holding a file link "readme.txt" and a folder link "Filters" to
#   the user's documents: the install writes through neither, and readme.txt becomes a file;
# - an upgrade over a log whose "Shell Link: " line climbs out of the Programs folder keeps
#   the default group and makes nothing outside;
# - the uninstall over a log whose lines reach into linked folders ("File Copy: Filters\*.pvf",
#   "File Del: data\*"), name the shell folders in "\\?\" and "\\.\" spellings, a shortcut
#   and an empty folder elsewhere, with another loaded profile whose Programs and Desktop
#   folders hold "Pictorva 6" and "Pictorva 6.lnk" as links into the user's documents: the
#   product goes, nothing outside it changes, the links stay;
# - pvcheck --residue over the leftover folder, with two links naming the folder itself,
#   ends and names each link as one.
#
#   links.sh PACKAGE_DIR PVCHECK_EXE
set -u
. "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
e2e_usage 2 'PACKAGE_DIR PVCHECK_EXE' "$@"

e2e_begin links
copy_package "$1" Package
shell='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
documents="$(reg_value "$shell" Personal)"
desktop="$(reg_value "$shell" Desktop)"
programs="$(reg_value "$shell" Programs)"
common='HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
common_programs="$(reg_value "$common" 'Common Programs')"
common_desktop="$(reg_value "$common" 'Common Desktop')"
[ -n "$documents" ] && [ -n "$desktop" ] && [ -n "$programs" ] && [ -n "$common_programs" ] &&
  [ -n "$common_desktop" ] || { fail "the prefix has no shell folders"; e2e_end; }
docs="$(unix_path "$documents")"
mkdir -p "$docs/My Filters" "$(unix_path 'C:\pictorva-empty')"
echo notes >"$docs/notes.txt"
echo thesis >"$docs/thesis.doc"
echo mine >"$docs/My Filters/mine.pvf"
echo shortcut >"$docs/old.lnk"

# Everything of the user's and of other profiles but the product's group and desktop
# shortcut for all users, links as links, files with their bytes.
relative() { echo "${1#[Cc]:\\}" | tr '\\' '/'; }
outside() {
  (cd "$prefix/drive_c" && find users ProgramData pictorva-empty ! -ipath 'users/*/temp/*' \
    ! -ipath "$(relative "$common_programs")/Pictorva 6*" \
    ! -ipath "$(relative "$common_desktop")/Pictorva 6.lnk" |
    LC_ALL=C sort | while read -r path; do
      if [ -L "$path" ]; then echo "$path -> $(readlink "$path")"
      elif [ -f "$path" ]; then echo "$path $(md5sum <"$path" | cut -c1-32)"
      else echo "$path/"; fi
    done)
}
expect_outside_unchanged() {
  local after
  after="$(outside)"
  if [ "$after" = "$1" ]; then
    echo "ok: $2: nothing outside the product changed ($(echo "$1" | wc -l) paths)"
  else
    fail "$2: outside the product:"
    diff <(echo "$1") <(echo "$after") | sed -n 's/^[<>]/    &/p'
  fi
}

# The install, into a folder whose readme.txt and Filters are links into the documents.
target='C:\Target'
mkdir -p "$(unix_path "$target")"
ln -s "$docs/notes.txt" "$(unix_path "$target\\readme.txt")"
ln -s "$docs/My Filters" "$(unix_path "$target\\Filters")"
before="$(outside)"
run 'C:\Package\setup.exe' -install -s -instdir "$target"
expect_equal "install: exit status" "$status" 0
expect_outside_unchanged "$before" "install through links"
readme="$(unix_path "$target\\readme.txt")"
if [ -f "$readme" ] && [ ! -L "$readme" ] && cmp -s "$readme" "$1/readme.txt"; then
  echo "ok: readme.txt is the package's file in place of the link"
else
  fail "readme.txt is not the package's file: $(ls -l "$readme" 2>&1)"
fi
expect_file "$target\\Pictrv6.exe"

# An upgrade whose earlier log names a group that climbs out of the Programs folder.
log="$(unix_path "$target\\PictrvUnInst.log")"
printf '%s\r\n' \
  "Shell Link: $common_programs\\..\\..\\..\\..\\..\\pictorva-elsewhere\\made\\by\\setup\\x.lnk" >>"$log"
run 'C:\Package\setup.exe' -install -s
expect_equal "upgrade: exit status" "$status" 0
expect_no_path 'C:\pictorva-elsewhere'
expect_file "$common_programs\\Pictorva 6\\Pictorva 6.lnk"

# The uninstall over a tampered log, with another loaded profile's shell folders linked.
group="$(tr -d '\r' <"$log" | sed -n 's/^Made Dir: //p')"
ln -s "$docs" "$(unix_path "$target\\data")"
find "$(unix_path "$programs")" -mindepth 1 -delete
mkdir -p "$(unix_path "$programs\\Pictorva 6")"
find "$(unix_path "$desktop")" -mindepth 1 -delete
other='HKU\.Default\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
mkdir -p "$prefix/drive_c/users/Public/Mine" "$prefix/drive_c/users/Public/Desk"
ln -s "$docs" "$prefix/drive_c/users/Public/Mine/Pictorva 6"
ln -s "$docs/old.lnk" "$prefix/drive_c/users/Public/Desk/Pictorva 6.lnk"
wine64 reg add "$other" /v Programs /d 'C:\users\Public\Mine' /f >/dev/null
wine64 reg add "$other" /v Desktop /d 'C:\users\Public\Desk' /f >/dev/null
printf '%s\r\n' \
  'File Del: data\*' \
  "Shell Link: $documents\\old.lnk" \
  'Made Dir: C:\pictorva-empty' \
  "Made Dir: \\\\?\\$desktop" \
  "Made Dir: \\\\.\\$programs\\Pictorva 6" >>"$log"
before="$(outside | grep -vixF "$(relative "$programs")/Pictorva 6/")"
uninstaller="$target\\PictrvUnInst.exe"
run "$uninstaller" -s
expect_equal "uninstaller: exit status" "$status" 0
wait_for "[ ! -e '$(unix_path "$uninstaller")' ] && ! prefix_runs 'uni[0-9A-Fa-f]*\\.tmp'" ||
  fail "the uninstall did not end"
for path in "$target\\Pictrv6.exe" "$target\\readme.txt" "$target\\PictrvUnInst.log" "$group" \
  "$programs\\Pictorva 6"; do
  expect_no_path "$path"
done
expect_outside_unchanged "$before" "uninstall"
for link in Filters data; do
  [ -L "$(unix_path "$target\\$link")" ] && echo "ok: the link $link stays" ||
    fail "the link $link is gone"
done

# pvcheck over what is left, with two links that name the folder itself.
ln -s . "$(unix_path "$target\\a")"
ln -s . "$(unix_path "$target\\b")"
mkdir -p "$prefix/drive_c/Tools"
cp "$2" "$prefix/drive_c/Tools/pvcheck.exe"
E2E_TIMEOUT=120 run 'C:\Tools\pvcheck.exe' --residue "$target"
expect_equal "pvcheck --residue: exit status" "$status" 1
output="$(tr -d '\r' <"$prefix/pvcheck.exe.out")"
echo "$output" | sed 's/^/    /'
for link in a b Filters data; do
  grep -qixF "  link: $target\\$link" <<<"$output" && echo "ok: $link is named as a link" ||
    fail "$link is not named as a link"
done
e2e_end

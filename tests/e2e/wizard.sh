#!/usr/bin/env bash
# The interactive wizard of the real setup.exe, from the welcome page to Finish, driven the
# way a person at the keyboard does it: Return on every page takes the default button (Next,
# Yes to the agreement, Next, Next, Next to install, Finish). Every page is saved as a
# picture, and each must differ from the one before. The default choices install for the
# current user; after Finish the setup opens the install-script page with the query from
# HomePage.url and ends with 0. Run under xvfb-run: the wizard needs a display.
#
#   wizard.sh PACKAGE_DIR PICTURES_DIR
set -u
. "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
e2e_usage 2 'PACKAGE_DIR PICTURES_DIR' "$@"
e2e_needs_display
pictures="$2"
mkdir -p "$pictures"

e2e_begin wizard
copy_package "$1" Package

# The wizard reads agreement.txt from the current folder: it starts in the package.
(cd "$prefix/drive_c/Package" && exec wine setup.exe >"$prefix/setup.out" 2>&1 </dev/null) &
setup=$!
title='^(Pictorva Setup|Please accept the License Agreement)$'
wait_for_window "$title" "$setup" || { fail "the wizard did not open"; e2e_end; }
window="$(shown_window "$title")"

page() { # name: saves the next page once it shows and has settled
  if wait_for_new_picture "$window" "$pictures/$1.png"; then
    echo "ok: page $1 ($pictures/$1.png)"
  else
    fail "$1: the wizard did not move on"
    e2e_end
  fi
}

folder='C:\Program Files (x86)\Pictorva 6'
page 1-welcome
press_keys "$window" Return; page 2-agreement
press_keys "$window" Return; page 3-folder
press_keys "$window" Return; page 4-group
press_keys "$window" Return; page 5-ready
# Next installs: the page says so while the files are copied, and the last page follows once
# the install log has its shortcuts.
press_keys "$window" Return
wait_for "grep -q '^Shell Link: ' '$(unix_path "$folder\\PictrvUnInst.log")' 2>/dev/null" ||
  fail "the installation did not end"
page 6-finished
press_keys "$window" Return
wait_for_end "$setup"
expect_equal "exit status" "$status" 0

for file in Pictrv6.exe PictrvUnInst.exe readme.txt PictrvUnInst.log 'Filters\Sepia.pvf'; do
  expect_file "$folder\\$file"
done
expect_equal AllUsers "$(reg_value 'HKLM\Software\Quillmark\Pictorva 6' AllUsers)" A
programs="$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' Programs)"
expect_link "$programs\\Pictorva 6\\Pictorva 6.lnk" "$folder\\Pictrv6.exe" '%APPDATA%'
wait_for "[ -s '$prefix/browser.log' ]"
expect_equal "page opened" "$(cat "$prefix/browser.log" 2>/dev/null)" \
  "http://www.quillmark.example/pictorva6/InstScript.asp?src=setup&ver=6.20"
e2e_end

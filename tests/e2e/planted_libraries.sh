#!/usr/bin/env bash
# Libraries that a web page could have dropped into the download folder, under the names of
# Windows libraries that Windows does not take from its system folder first, beside
# setup.exe and beside the uninstaller's temporary copy in the temporary folder, with Wine
# told to load those names as Windows does (a copy beside the program first). setup.exe
# imports only Windows' known system libraries, which Windows takes from its system folder
# whatever lies beside the program; the wizard installs and the uninstaller removes the
# product, through its questions, and no planted library is loaded along the way. Each
# planted copy writes down its loads in C:\planted-loads.log, and answers a version query
# with a failure, so a setup that asked it would stop as damaged.
#
# Wine 8 differs from Windows in two points, both in how it binds its own libraries' imports.
# It keeps no list of known libraries, and its user32 imports VERSION.dll, which it then looks
# for beside the program like any name: a planted VERSION.dll is bound to user32 while every
# process starts, before the program's first instruction. Such loads ("static") are shown;
# only the ones after the start ("dynamic") fail the test. And it binds the delayed imports of
# its own libraries beside the program whatever search the program set (Windows takes them by
# that search): its uxtheme's delayed MSIMG32.dll is therefore not planted. Run under
# xvfb-run: the wizard and the questions need a display.
#
#   planted_libraries.sh PACKAGE_DIR PLANTED_DLL OBJDUMP
set -u
. "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
e2e_usage 3 'PACKAGE_DIR PLANTED_DLL OBJDUMP' "$@"
e2e_needs_display
planted_dll="$2"
# The libraries that the setup, the common controls and the shell use or may load, and
# others often planted; none is a known system library of Windows.
names="version uxtheme dwmapi comctl32 propsys cryptbase profapi winmm userenv"
# Windows' known system libraries that a 32-bit program may import (KnownDLLs of Windows 7
# to 11, and msvcrt).
known="advapi32 comdlg32 gdi32 imagehlp imm32 kernel32 msctf msvcrt normaliz nsi ole32 oleaut32
  psapi rpcrt4 sechost setupapi shcore shell32 shlwapi user32 wldap32 ws2_32"

imports="$("$3" -p "$1/setup.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sed 's/\.dll$//')"
[ -n "$imports" ] || fail "no import table read from setup.exe"
for library in $imports; do
  if echo " $known " | tr '\n' ' ' | grep -q " $library "; then
    echo "ok: setup.exe imports the known system library $library"
  else
    fail "setup.exe imports $library, which Windows may take from beside it"
  fi
done

e2e_begin planted
copy_package "$1" Package
temp="$(wine64 cmd /c echo %TEMP%)"
[ -d "$(unix_path "$temp")" ] || { fail "no temporary folder '$temp'"; e2e_end; }
for name in $names; do
  cp "$planted_dll" "$prefix/drive_c/Package/$name.dll"
  cp "$planted_dll" "$(unix_path "$temp")/$name.dll"
done
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$(echo "$names" | tr ' ' ',')=n,b"
loads="$prefix/drive_c/planted-loads.log"
expect_no_loads() {
  if grep -q ' static ' "$loads" 2>/dev/null; then
    echo "note: $1: bound by Wine at process start:"
    grep ' static ' "$loads" | tr -d '\r' | sed 's/^/    /'
  fi
  if grep -q ' dynamic ' "$loads" 2>/dev/null; then
    fail "$1: planted libraries were loaded:"
    grep ' dynamic ' "$loads" | tr -d '\r' | sed 's/^/    /'
  else
    echo "ok: $1: no planted library was loaded after the start"
  fi
  rm -f "$loads"
}

# The wizard, with Return on every page: Next, Yes, Next, Next, Next to install, and Finish
# once the installation has written its shortcuts.
folder='C:\Program Files (x86)\Pictorva 6'
(cd "$prefix/drive_c/Package" && exec wine setup.exe >"$prefix/setup.out" 2>&1 </dev/null) &
setup=$!
title='^(Pictorva Setup|Please accept the License Agreement)$'
if wait_for_window "$title" "$setup"; then
  window="$(shown_window "$title")"
  # Each key once the page it answers has shown.
  for _ in 1 2 3 4 5; do
    wait_for_new_picture "$window" "$prefix/page.png" || fail "the wizard did not move on"
    press_keys "$window" Return
  done
  wait_for "grep -q '^Shell Link: ' '$(unix_path "$folder\\PictrvUnInst.log")' 2>/dev/null" ||
    fail "the installation did not end"
  wait_for_new_picture "$window" "$prefix/page.png" || fail "the wizard did not move on"
  press_keys "$window" Return
else
  fail "the wizard did not open"
fi
wait_for_end "$setup"
expect_equal "install: exit status" "$status" 0
for file in Pictrv6.exe PictrvUnInst.exe PvCodec.dll PictrvUnInst.log 'Filters\Sepia.pvf'; do
  expect_file "$folder\\$file"
done
expect_equal "version read by the setup" \
  "$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pictorva 6' DisplayVersion)" 6.20.00
expect_no_loads "install"

# The uninstaller asks first (Yes), hands over to its temporary copy, which says at the end
# that the product is gone (OK).
wine "$folder\\PictrvUnInst.exe" >"$prefix/uninstall.out" 2>&1 </dev/null &
answer_box -p $! y
answer_box Return
if wait_for_uninstall "$folder"; then
  echo "ok: the install folder is gone and the temporary copy has ended"
else
  fail "the install folder is still there: $(ls "$(unix_path "$folder")" 2>&1 | tr '\n' ' ')"
fi
expect_no_loads "uninstall"
e2e_end

#!/usr/bin/env bash
# The one-file bundle that pvpack makes of the sample package, run as a user downloads it.
# Cut short, or with one byte changed, it shows its message box, ends with status 1 and
# writes nothing; with a temporary folder it cannot write to, likewise. Whole, it installs
# the package unattended with its own arguments passed on (an -instdir folder with a blank
# and a trailing backslash), installs the settings file placed beside it, and leaves nothing
# in the temporary folder; it imports only libraries that Windows takes from its system
# folder. Run under xvfb-run: the message boxes need a display.
#
#   bundle.sh PACKAGE_DIR PVPACK EXTRACTOR_EXE
set -u
. "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
e2e_usage 3 'PACKAGE_DIR PVPACK EXTRACTOR_EXE' "$@"
e2e_needs_display
package="$1" pvpack="$2" extractor="$3"
[ -x "$pvpack" ] || { echo "bundle.sh: no $pvpack (build the native preset first)" >&2; exit 2; }

# The bundle runs from download folders: it imports only libraries that Windows always takes
# from its system folder, never from the folder the program lies in.
imports="$(i686-w64-mingw32-objdump -p "$extractor" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')"
for library in $imports; do
  case "$library" in
    kernel32.dll | user32.dll | gdi32.dll | msvcrt.dll) ;;
    *) fail "the extractor imports $library, which Windows may look for beside it" ;;
  esac
done
echo "ok: the extractor imports $imports"

e2e_begin bundle
downloads="$prefix/drive_c/Downloads"
mkdir -p "$downloads"
bundle="$downloads/Pictorva6Setup.exe"
if "$pvpack" bundle "$package" -o "$bundle" --extractor "$extractor" >"$prefix/pvpack.out" 2>&1; then
  echo "ok: $(tail -n 1 "$prefix/pvpack.out")"
else
  fail "pvpack bundle: $(cat "$prefix/pvpack.out")"
  e2e_end
fi

temp="$(unix_path "$(wine64 cmd /c echo %TEMP% | tr -d '\r')")"
mkdir -p "$temp"
temp_listing() { (cd "$temp" && find . | sort); }
before="$(temp_listing)"
nothing_installed() {
  expect_no_path 'C:\Program Files (x86)\Pictorva 6'
  expect_no_path 'C:\My Apps\Pictrv6.exe'
  reg_key_exists 'HKLM\Software\Quillmark\Pictorva 6' && fail "$1: the product key was written"
  expect_equal "$1: the temporary folder" "$(temp_listing)" "$before"
}

# Runs a bundle that must refuse: its box is seen by its caption and answered; status 1.
# refused NAME WINDOWS_PATH
refused() {
  local name="$1" path="$2" pid
  wine "$path" -s >"$prefix/$name.out" 2>&1 </dev/null &
  pid=$!
  if wait_for_window '^Pictorva Setup$' "$pid"; then
    echo "ok: $name: the message box opened"
    answer_box -p "$pid" Return
  else
    fail "$name: no message box"
  fi
  wait_for_end "$pid"
  expect_equal "$name: exit status" "$status" 1
  nothing_installed "$name"
}

size="$(stat -c %s "$bundle")"
cp "$bundle" "$downloads/changed.exe"
# One byte in the middle of the appended package flipped.
offset=$((size - 4096))
byte="$(od -An -tu1 -j "$offset" -N1 "$downloads/changed.exe" | tr -d ' ')"
printf "$(printf '\\%03o' $((byte ^ 1)))" |
  dd of="$downloads/changed.exe" bs=1 seek="$offset" conv=notrunc status=none
refused changed 'C:\Downloads\changed.exe'
head -c $((size - 1000)) "$bundle" >"$downloads/cut.exe"
refused cut-short 'C:\Downloads\cut.exe'
# Wine gives a program the user's TEMP and TMP from the registry.
user_temp="$(reg_value 'HKCU\Environment' TEMP)"
wine64 reg add 'HKCU\Environment' /v TEMP /d 'C:\NoSuchFolder' /f >/dev/null
wine64 reg add 'HKCU\Environment' /v TMP /d 'C:\NoSuchFolder' /f >/dev/null
refused no-temporary-folder 'C:\Downloads\Pictorva6Setup.exe'
expect_no_path 'C:\NoSuchFolder'
wine64 reg add 'HKCU\Environment' /v TEMP /d "$user_temp" /f >/dev/null
wine64 reg add 'HKCU\Environment' /v TMP /d "$user_temp" /f >/dev/null

# The whole bundle, with a settings file beside it.
printf '[Options]\r\nZoom=100\r\n' >"$downloads/Pictrv6.ini"
mkdir -p "$prefix/drive_c/My Apps"
run 'C:\Downloads\Pictorva6Setup.exe' -s -instdir 'C:\My Apps\' -nodeskico
expect_equal "install: exit status" "$status" 0
folder='C:\My Apps'
for file in Pictrv6.exe PictrvUnInst.exe readme.txt PvCodec.dll 'Filters\Blur.pvf' \
  'Palettes\Default.pal' PictrvUnInst.log; do
  expect_file "$folder\\$file"
done
cmp -s "$(unix_path "$folder\\Pictrv6.exe")" "$package/Pictrv6.exe" ||
  fail "the installed Pictrv6.exe is not the package's"
cmp -s "$(unix_path "$folder\\Pictrv6.ini")" "$downloads/Pictrv6.ini" ||
  fail "the settings file beside the bundle was not installed"
expect_equal Path "$(reg_value 'HKLM\Software\Quillmark\Pictorva 6' Path)" "$folder"
desktop="$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' 'Common Desktop')"
expect_no_path "$desktop\\Pictorva 6.lnk"
expect_equal "install: the temporary folder" "$(temp_listing)" "$before"
e2e_end

#!/usr/bin/env bash
# pvcheck.exe starts as setup.exe does, with the library search restricted to the system
# folder before the C runtime runs: an administrator may run it from a folder others can
# write to. The sample package is installed unattended and its module PvCodec.dll, which the
# package installs only where Windows has none of that name, deleted from the installation;
# pvcheck then asks Windows for a module of that name, from a folder that holds a library
# planted under it. The restricted search looks in the system folder alone: the module is
# named missing, and the planted library is not loaded (it writes down its loads in
# C:\planted-loads.log, as in planted_libraries.sh). Then a line added to the install log aims
# the module's name at the current folder ('.\Tampered.dll', where a planted library waits):
# it is named missing and nothing is loaded either. A module of that kind that the system
# folder holds is found there as a file and not loaded: none of its code runs.
#
#   pvcheck_planted.sh PACKAGE_DIR PVCHECK_EXE PLANTED_DLL
set -u
. "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
e2e_usage 3 'PACKAGE_DIR PVCHECK_EXE PLANTED_DLL' "$@"

e2e_begin pvcheck-planted
copy_package "$1" Package
run 'C:\Package\setup.exe' -install -s
expect_equal "install: exit status" "$status" 0
folder='C:\Program Files (x86)\Pictorva 6'
rm -f "$(unix_path "$folder\\PvCodec.dll")"

mkdir -p "$prefix/drive_c/Tools"
cp "$2" "$prefix/drive_c/Tools/pvcheck.exe"
cp "$3" "$prefix/drive_c/Tools/PvCodec.dll"
loads="$prefix/drive_c/planted-loads.log"
rm -f "$loads"
# From its own folder, which is the current folder too.
cd "$prefix/drive_c/Tools" || exit 2
run 'C:\Tools\pvcheck.exe'
cd - >/dev/null || exit 2
output="$(tr -d '\r' <"$prefix/pvcheck.exe.out")"
echo "$output" | sed 's/^/    /'
expect_equal "pvcheck: exit status" "$status" 1
if grep -qF "$folder\\PvCodec.dll: missing file" <<<"$output"; then
  echo "ok: the module is named missing: Windows has none of its name in its system folder"
else
  fail "the module is not named missing"
fi
expect_no_load() {
  if grep -q ' dynamic ' "$loads" 2>/dev/null; then
    fail "$1: the planted library was loaded:"
    grep ' dynamic ' "$loads" | tr -d '\r' | sed 's/^/    /'
  else
    echo "ok: $1: no planted library was loaded after the start"
  fi
}
expect_no_load "the package's module"

# Adds "File Copy ind: $1" to the install log, plants the library as $2 (a Linux path) and
# runs pvcheck from its folder again; its output in $output.
check_with_module_line() {
  printf '%s\r\n' "File Copy ind: $1" >>"$(unix_path "$folder\\PictrvUnInst.log")"
  cp "$planted" "$2"
  rm -f "$prefix/pvcheck.exe.out"
  cd "$prefix/drive_c/Tools" || exit 2
  run 'C:\Tools\pvcheck.exe'
  cd - >/dev/null || exit 2
  output="$(tr -d '\r' <"$prefix/pvcheck.exe.out")"
}
planted="$3"

# A tampered log aims the module's name at the current folder: pvcheck looks for a module
# only in the system folder, by a plain name, and never loads it.
check_with_module_line '.\Tampered.dll' "$prefix/drive_c/Tools/Tampered.dll"
expect_equal "pvcheck over the tampered line: exit status" "$status" 1
if grep -qF "Tampered.dll: missing file" <<<"$output"; then
  echo "ok: the tampered line's module is named missing"
else
  fail "the tampered line's module is not named missing"
fi
expect_no_load "a module aimed at the current folder"

# A module of the system folder is judged by its file there, never loaded: no code of it runs.
check_with_module_line PvSystemCodec.dll "$prefix/drive_c/windows/syswow64/PvSystemCodec.dll"
if grep -qF "PvSystemCodec.dll" <<<"$output"; then
  fail "the system folder's module is named missing"
else
  echo "ok: the system folder's module is found there"
fi
expect_no_load "a module of the system folder"
e2e_end

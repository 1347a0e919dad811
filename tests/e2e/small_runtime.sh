#!/usr/bin/env bash
# The shipped programs' small runtime under Wine, in a program built on it as they are:
# snprintf writes what C99 has it write, and an internal error (a position or length out of
# range in the string class, memory run out) ends the program with status 4, its own, where the
# C runtime would abort with a box.
#
#   small_runtime.sh RUNTIME_PROBE_EXE
set -u
. "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
e2e_usage 1 RUNTIME_PROBE_EXE "$@"

e2e_begin small-runtime
cp "$1" "$prefix/drive_c/runtime_probe.exe"

run 'C:\runtime_probe.exe' format
expect_equal "snprintf" "$status $(tr -d '\r' <"$prefix/runtime_probe.exe.out")" \
  "0 0x123456789ab|07:05.042 [99]|ab    |   xy|+5|0xff|6.20.00"
for error in substr index reserve memory; do
  run 'C:\runtime_probe.exe' "$error"
  expect_equal "status after $error" "$status" 4
done
e2e_end

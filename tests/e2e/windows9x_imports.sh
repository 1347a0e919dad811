#!/usr/bin/env bash
# The program starts on Windows 95, 98 and Me: every function it imports is one those
# systems export (the list beside this script). A program that imports a function they lack
# does not start there at all, with nothing but the loader's box to say why.
#
#   windows9x_imports.sh OBJDUMP LIST PROGRAM...
set -u
[ $# -ge 3 ] || { echo "usage: $(basename "$0") OBJDUMP LIST PROGRAM..." >&2; exit 2; }
objdump="$1" list="$2"
shift 2
failures=0
for program in "$@"; do
  # objdump -p prints each imported library's "DLL Name:" and then its functions, one a line
  # with their hint, until an empty line.
  imports="$("$objdump" -p "$program" | awk '
    /^\tDLL Name: / { library = tolower($3); next }
    library != "" && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]+$/ { print library, $3; next }
    /^$/ { library = "" }')"
  [ -n "$imports" ] || { echo "FAIL: $program: no imports read"; failures=$((failures + 1)); continue; }
  unknown="$(grep -Fxv -f <(grep -v '^#' "$list") <<<"$imports")"
  if [ -n "$unknown" ]; then
    echo "FAIL: $(basename "$program") imports what Windows 95, 98 and Me lack (or the list does not know):"
    echo "$unknown" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $(basename "$program"): $(wc -l <<<"$imports") imported functions, all on Windows 95, 98 and Me"
  fi
done
echo "$failures failed"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Runs the contract test program under Wine with a display, in a throw-away prefix, for the
# cases that need windows (a headless run skips them). Run under xvfb-run -a. A case skipped
# here found no display after all, which fails the run.
#
#   with_display.sh PLATFORM_TESTS_EXE [GTEST_ARGS...]
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/wine-env
. "$here/../../scripts/wine-env"
wine_use_display with_display
[ $# -ge 1 ] || { echo "usage: with_display.sh PLATFORM_TESTS_EXE [GTEST_ARGS...]" >&2; exit 2; }

wine_throwaway_prefix contract || exit 2
wine_hold_desktop || exit 2
wine "$@" > "$prefix/out.txt" 2>&1 </dev/null
status=$?
wine_release_desktop
WINEPREFIX="$prefix" wineserver -w >/dev/null 2>&1
grep -v '^[0-9a-f]*:\(fixme\|err\|warn\)' "$prefix/out.txt"
if grep -q '^\[  SKIPPED \]' "$prefix/out.txt"; then
  echo "with_display: cases were skipped although a display was given" >&2
  exit 1
fi
exit $status

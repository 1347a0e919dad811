#!/usr/bin/env bash
# Runs the wizard probe under Wine with a display, in a throw-away prefix: the wizard's real
# windows from welcome to Finish. Run under xvfb-run -a.
#
#   wizard_walk.sh WIZARD_PROBE_EXE
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/wine-env
. "$here/../../scripts/wine-env"
wine_use_display wizard_walk
[ $# -eq 1 ] || { echo "usage: wizard_walk.sh WIZARD_PROBE_EXE" >&2; exit 2; }

wine_throwaway_prefix wizard || exit 2
wine_hold_desktop || exit 2
mkdir -p "$prefix/drive_c/Probe"
cp "$1" "$prefix/drive_c/Probe/wizard_probe.exe"
cd "$prefix/drive_c/Probe" || exit 2
printf 'The licence.\r\n' > agreement.txt
# The package the probe installs: a manifest that installs nothing.
printf '; nothing to install\r\n' > PictrvUnInst.log
wine wizard_probe.exe > "$prefix/out.txt" 2>&1 </dev/null
status=$?
wine_release_desktop
WINEPREFIX="$prefix" wineserver -w >/dev/null 2>&1
grep -v '^[0-9a-f]*:\(fixme\|err\|warn\)' "$prefix/out.txt"
exit $status

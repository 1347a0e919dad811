#!/usr/bin/env bash
# A fuzz target as ctest runs it: for FUZZ_SECONDS (20 by default), read when the test runs,
# on top of its corpora. A run that outlives three times that and a minute more is stopped and
# fails.
#
#   timed_run.sh TARGET LIBFUZZER_ARGUMENTS...
set -uo pipefail
seconds="${FUZZ_SECONDS:-20}"
if ! [[ "$seconds" =~ ^[1-9][0-9]{0,5}$ ]]; then
    echo "timed_run.sh: FUZZ_SECONDS=$seconds is not a number of seconds from 1 on" >&2
    exit 2
fi
target="$1"
shift
limit=$((seconds * 3 + 60))
timeout --kill-after=10 "$limit" "$target" -max_total_time="$seconds" "$@"
status=$?
[ $status -eq 124 ] && echo "timed_run.sh: $target still ran after $limit s: stopped" >&2
exit $status

#!/usr/bin/env bash
# Runs the test suite with the machine loaded: one busy process per core runs
# beside the build and the tests, as on a CI machine or a desktop that is
# building other work. A test that waits by the clock rather than for the
# state it needs fails here first. The busy processes end with the script,
# however it ends.
#   --release    the release build's suite (the `default` preset) rather than
#                the sanitizer build's (scripts/test.sh)
#   --rounds N   runs the suite N times in a row (1 unless given), stopping at
#                the first round that fails
# ZM_TEST_BUSY sets the number of busy processes (the number of cores unless given).
set -euo pipefail
cd "$(dirname "$0")/.."

preset=asan
rounds=1
while [ $# -gt 0 ]; do
    case $1 in
        --release) preset=default ;;
        --rounds)
            rounds=${2:-}
            shift
            ;;
        *)
            echo "usage: $0 [--release] [--rounds N]" >&2
            exit 2
            ;;
    esac
    shift
done
if ! [ "$rounds" -ge 1 ] 2>/dev/null; then
    echo "test-loaded: --rounds wants a number of 1 or more" >&2
    exit 2
fi

busy=()
stop_busy() {
    for pid in "${busy[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${busy[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
}
trap stop_busy EXIT
trap 'exit 130' INT TERM HUP

count=${ZM_TEST_BUSY:-$(nproc)}
for _ in $(seq "$count"); do
    yes >/dev/null &
    busy+=($!)
done
echo "test-loaded: $count busy processes beside the $preset build's tests, $rounds round(s)"
status=0
for round in $(seq "$rounds"); do
    started=$(date +%s)
    bash scripts/run-suite.sh "$preset" || status=$?
    echo "test-loaded: round $round: exit status $status after $(($(date +%s) - started)) s with $count busy processes"
    [ "$status" = 0 ] || break
done
exit "$status"

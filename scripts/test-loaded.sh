#!/usr/bin/env bash
# Runs scripts/test.sh (the README's test command) with the machine loaded:
# one busy process per core runs beside the build and the tests, as on a CI
# machine or a desktop that is building other work. A test that waits by the
# clock rather than for the state it needs fails here first. The busy
# processes end with the script, however it ends.
# ZM_TEST_BUSY sets their number (the number of cores unless given).
set -euo pipefail
cd "$(dirname "$0")/.."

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
echo "test-loaded: $count busy processes beside the tests"
started=$(date +%s)
status=0
bash scripts/test.sh || status=$?
echo "test-loaded: exit status $status after $(($(date +%s) - started)) s with $count busy processes"
exit "$status"

#!/usr/bin/env bash
# Installs the dependencies, builds one configuration (a CMake preset: asan
# unless given) and runs every test of it, with the environment every test
# run has.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-asan}
bash scripts/install-deps.sh
# ZM_TEST_JOBS: how many compile jobs and tests run at once (one per core unless given).
jobs=${ZM_TEST_JOBS:-$(nproc)}
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
export SDL_AUDIODRIVER=dummy
# Mesa's software rasteriser draws on the calling thread, and its shader cache is
# off, so no driver thread is still running or ending when a test process exits:
# such a thread can crash LeakSanitizer's exit-time check.
export LP_NUM_THREADS=0
export MESA_SHADER_CACHE_DISABLE=true
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A test's limit only catches a hang: a desktop run on a loaded machine takes
# minutes, and bounds itself at twenty.
ctest --test-dir "build/$preset" --output-on-failure -j "$jobs" --timeout 1500

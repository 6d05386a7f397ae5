#!/usr/bin/env bash
# Runs tests on a machine whose GL driver keeps a block for the whole process
# and is unloaded before the leak check at exit, as Mesa's software driver is
# on some machines: a small library preloaded into every process of the run
# loads a fake driver when the process opens an X display and unloads it when
# the display is closed; the fake driver takes one block with realloc on a
# thread that has ended and keeps the pointer only in a variable of its own.
# Both are built outside the tree, as a driver is. Give a ctest regular
# expression (the tests that run a program on a display unless given) and,
# in ZM_TEST_BUILD, the build folder (build/asan unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZM_TEST_BUILD:-build/asan}
tests=${1:-Desktop|Xvfb|QtViewSurface|QtGLBinding|QtOffscreenGLBinding}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cc -shared -fPIC -O1 -pthread -o "$folder/libzm_fake_driver.so" tests/driver-leak/FakeDriver.c
cc -shared -fPIC -O1 -o "$folder/libzm_driver_loader.so" tests/driver-leak/DriverLoader.c -ldl
export ZM_TEST_FAKE_DRIVER="$folder/libzm_fake_driver.so"
export LD_PRELOAD="$folder/libzm_driver_loader.so${LD_PRELOAD:+:$LD_PRELOAD}"
# The same settings as scripts/test.sh; the preloaded library comes before the
# sanitizer's runtime, which AddressSanitizer otherwise refuses.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:verify_asan_link_order=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" -R "$tests" --output-on-failure -j "${ZM_TEST_JOBS:-4}" --timeout 1500

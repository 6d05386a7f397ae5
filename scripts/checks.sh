#!/usr/bin/env bash
# Cheap checks that run before the build: every tracked C++ file is formatted
# as .clang-format says, and no file under src/ includes a folder later in the
# folder order (tools/check_includes.py).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

status=0
echo "checks: clang-format"
if ! git ls-files -z -- '*.h' '*.cpp' | xargs -0 clang-format --dry-run --Werror; then
    echo "checks: files above do not match .clang-format (run clang-format -i on them)" >&2
    status=1
fi
echo "checks: include direction"
if ! python3 tools/check_includes.py; then
    status=1
fi
exit "$status"

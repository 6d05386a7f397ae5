#!/usr/bin/env bash
# Installs the dependencies, builds the sanitizer configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash scripts/run-suite.sh asan

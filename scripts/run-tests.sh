#!/usr/bin/env bash
# Runs the whole test suite of one build folder with CTest.
set -euo pipefail
build=${1:?usage: run-tests.sh BUILD_DIR}
export QT_QPA_PLATFORM=offscreen
if [ "${RAMELO_SANITIZED:-0}" = 1 ]; then
  here=$(cd "$(dirname "$0")" && pwd)
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

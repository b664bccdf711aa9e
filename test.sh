#!/usr/bin/env bash
# Installs what is needed, builds everything and runs all tests.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR=${PLATTERO_BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"

# The engine's tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer: any report
# fails the run. Leaks inside libraries that are not ours are suppressed in tests/lsan.supp.
ASAN_BUILD_DIR=${PLATTERO_ASAN_BUILD_DIR:-build-asan}
# Debug: compiles two to three times faster than optimised sanitizer code, and the tests spend
# most of their time in the outside readers anyway.
CMAKE_BUILD_TYPE=Debug PLATTERO_BUILD_DIR="$ASAN_BUILD_DIR" \
  scripts/build.sh -DPLATTERO_SANITIZE=ON -DPLATTERO_BUILD_GUI=OFF
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1
export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$ASAN_BUILD_DIR" -L engine --output-on-failure -j"$(nproc)"

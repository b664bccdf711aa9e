#!/usr/bin/env bash
# Writes tests/expected/ anew from what the current build stamps (run after a deliberate change of
# the bytes the writer writes; review `git diff --stat tests/expected` before committing).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${PLATTERO_BUILD_DIR:-build}
cmake --build "$BUILD_DIR" --target file_tests
PLATTERO_UPDATE_EXPECTED=1 "$BUILD_DIR/tests/file_tests" --gtest_filter='ExpectedOutput.*'
git status --short tests/expected

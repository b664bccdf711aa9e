#!/usr/bin/env bash
# Runs the stamp fuzzer for the given number of seconds (default 600): builds build-fuzz with
# clang, libFuzzer and the sanitizers, seeds a work corpus outside the repository with the sample
# documents, and fuzzes there at the lowest priority, one job. New crash inputs land in the work
# folder's crashes/; keep the ones fixed in fuzz/crashes/, where FuzzReplay replays them.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-600}
BUILD_DIR=${PLATTERO_FUZZ_BUILD_DIR:-build-fuzz}
WORK_DIR=${PLATTERO_FUZZ_WORK_DIR:-${TMPDIR:-/tmp}/plattero-fuzz-work}
SEED_DIR=${PLATTERO_FUZZ_SEEDS:-$(pwd)/../shared/corpus}

scripts/install-deps.sh
# clang and libFuzzer are needed here only, not by the build that CI runs.
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLATTERO_FUZZ=ON -DPLATTERO_BUILD_GUI=OFF -DPLATTERO_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" --target stamp_fuzzer -j"$(nproc)"

mkdir -p "$WORK_DIR/corpus" "$WORK_DIR/crashes"
find "$SEED_DIR" -maxdepth 1 -type f -name '*.pdf' -exec cp -n {} "$WORK_DIR/corpus/" \;
cp -n fuzz/crashes/* "$WORK_DIR/corpus/" 2>/dev/null || true

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Inputs up to 256 KiB: room for real documents, while mutations stay fast. 60 s per input and
# 4 GiB are far above what a sound input needs, even at the lowest priority on a busy machine.
# One job only (the machine is shared), in fork mode so that a finding is saved and the run goes on.
exec nice -n 19 "$BUILD_DIR/fuzz/stamp_fuzzer" "$WORK_DIR/corpus" \
  -dict=fuzz/pdf.dict -max_len=262144 -timeout=60 -rss_limit_mb=4096 \
  -max_total_time="$SECONDS_TO_RUN" -print_final_stats=1 \
  -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -artifact_prefix="$WORK_DIR/crashes/"

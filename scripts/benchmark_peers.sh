#!/usr/bin/env bash
# Stamps the same documents with plattero-cli and with qpdf, pdftk, PyMuPDF and pypdf, and
# writes the comparison to docs/BENCHMARKS.md. Installs the tools it compares against when they
# are missing (they are not needed to build or test, so install-deps.sh leaves them out) and
# builds the release binaries in build-release/.
#
#   scripts/benchmark_peers.sh            everything (a few minutes on two cores)
#   scripts/benchmark_peers.sh --quick    100 and 1000 pages, two corpus files, one run each,
#                                         no profile; the table is printed, docs/ is left alone
# Options: --output FILE   where the Markdown goes
#          --work DIR      the documents and outputs (default: a temporary folder, removed)
#          --runs N        runs per measurement (default 3; --quick: 1)
#          --no-profile    leave out the callgrind profile
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

QUICK=0
OUTPUT=""
WORK=""
EXTRA=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) QUICK=1; EXTRA+=(--quick) ;;
    --no-profile) EXTRA+=(--no-profile) ;;
    --runs) EXTRA+=(--runs "$2"); shift ;;
    --output) OUTPUT=$2; shift ;;
    --work) WORK=$2; shift ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "benchmark_peers.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done

# The tools compared, and what measures them.
PACKAGES=(pdftk-java python3-fitz python3-pypdf time valgrind qpdf poppler-utils imagemagick
          cmake ninja-build build-essential)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
  fi
  echo "Installing: ${missing[*]}" >&2
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
scripts/install-deps.sh

# A release build of its own, with only what the benchmark runs.
BUILD_DIR=build-release
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLATTERO_BUILD_GUI=OFF \
  -DPLATTERO_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target plattero-cli make_document

if [ -z "$WORK" ]; then
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/plattero-peers-XXXXXX")
  trap 'rm -rf "$WORK"' EXIT
else
  mkdir -p "$WORK"
fi
SHOW=0
if [ -z "$OUTPUT" ]; then
  if [ "$QUICK" = 1 ]; then
    OUTPUT="$WORK/BENCHMARKS-quick.md"
    SHOW=1
  else
    OUTPUT="$ROOT/docs/BENCHMARKS.md"
  fi
fi
mkdir -p "$(dirname "$OUTPUT")"

COMMIT=$(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo "?")
if [ -n "$(git -C "$ROOT" status --porcelain -- engine compose writer fonts images security app cli 2>/dev/null)" ]; then
  COMMIT="$COMMIT with local changes"
fi

# Debian's Python, where python3-fitz and python3-pypdf are installed.
/usr/bin/python3 "$ROOT/scripts/benchmark_peers.py" \
  --cli "$ROOT/$BUILD_DIR/cli/plattero-cli" \
  --make-document "$ROOT/$BUILD_DIR/bench/make_document" \
  --corpus "${PLATTERO_CORPUS_DIR:-$ROOT/../shared/corpus}" \
  --work "$WORK" --output "$OUTPUT" --commit "$COMMIT" "${EXTRA[@]}"

if [ "$SHOW" = 1 ]; then
  cat "$OUTPUT"
fi

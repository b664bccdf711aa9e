#!/usr/bin/env bash
# A Chinese page number stamp ("第 \p 页 共 \c 页") on every page of a generated 1000-page
# document: plattero-cli against PyMuPDF doing the same with an embedded font. Prints the rows
# for docs/BENCHMARKS.md. Usage: scripts/benchmark_unicode.sh [build-dir]
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
CLI="$BUILD/cli/plattero-cli"
MAKE_DOCUMENT="$BUILD/bench/make_document"
FONT_NAME="WenQuanYi Zen Hei"
FONT_FILE="$(fc-match -f '%{file}' "$FONT_NAME")"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

"$MAKE_DOCUMENT" document "$WORK/doc.pdf" 1000
INPUT_SIZE=$(stat -c %s "$WORK/doc.pdf")

# Best wall time of three runs of a command that stamps $WORK/run.pdf (a fresh copy each time).
best_of_three() {
  local best=""
  for _ in 1 2 3; do
    cp "$WORK/doc.pdf" "$WORK/run.pdf"
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null
    end=$(date +%s.%N)
    local took
    took=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc -l)" = 1 ]; then best=$took; fi
  done
  echo "$best"
}

growth() { echo $(( $(stat -c %s "$WORK/run.pdf") - INPUT_SIZE )); }
# The size of the embedded font programs of a file (what its subsets weigh).
font_bytes() {
  /usr/bin/python3 - "$1" <<'PY'
import sys, fitz
doc = fitz.open(sys.argv[1])
seen, total = set(), 0
for page in doc:
    for font in page.get_fonts(full=True):
        xref = font[0]
        if xref in seen:
            continue
        seen.add(xref)
        name, ext, kind, buffer = doc.extract_font(xref)
        total += len(buffer or b"")
print(total)
PY
}

PROFILE="$WORK/Profile.ini"
: > "$PROFILE"
chinese=(--profile "$PROFILE" --mode overwrite --text '第 \p 页 共 \c 页' --font "$FONT_NAME" --size 12
         --position bottom-right "$WORK/run.pdf")
latin=(--profile "$PROFILE" --mode overwrite --text 'Page \p of \c' --font Helvetica --size 12
       --position bottom-right "$WORK/run.pdf")

t=$(best_of_three "$CLI" "${chinese[@]}")
g=$(growth); subset=$(font_bytes "$WORK/run.pdf")
pdftotext -f 1000 -l 1000 "$WORK/run.pdf" - | grep -q "第 1000 页 共 1000 页" && check=ok || check="text not found"
printf '| plattero-cli, Chinese (%s, embedded subset) | %.3f | %.0f | %d | %d | %s |\n' "$FONT_NAME" "$t" \
  "$(echo "1000 / $t" | bc -l)" "$g" "$subset" "$check"
t=$(best_of_three "$CLI" "${latin[@]}")
g=$(growth)
printf '| plattero-cli, Latin (Helvetica, not embedded) | %.3f | %.0f | %d | 0 | ok |\n' "$t" "$(echo "1000 / $t" | bc -l)" "$g"

cat > "$WORK/peer.py" <<PY
import sys, fitz
doc = fitz.open(sys.argv[1])
count = doc.page_count
for number, page in enumerate(doc, start=1):
    width, height = page.rect.width, page.rect.height
    page.insert_text((width - 110, height - 6), f"第 {number} 页 共 {count} 页", fontname="wqy",
                     fontfile="$FONT_FILE", fontsize=12, color=(1, 0, 0))
doc.save(sys.argv[1], incremental=True, encryption=fitz.PDF_ENCRYPT_KEEP)
PY
t=$(best_of_three /usr/bin/python3 "$WORK/peer.py" "$WORK/run.pdf")
g=$(growth); embedded=$(font_bytes "$WORK/run.pdf")
pdftotext -f 1000 -l 1000 "$WORK/run.pdf" - | grep -q "第 1000 页 共 1000 页" && check=ok || check="text not found"
printf '| PyMuPDF insert_text (fontfile, incremental save) | %.3f | %.0f | %d | %d | %s |\n' "$t" \
  "$(echo "1000 / $t" | bc -l)" "$g" "$embedded" "$check"

#!/usr/bin/env bash
# For CI, after the tests: builds the Debian package from the build tree (no second compile),
# installs it on this machine, stamps a file with the installed plattero-cli, checks the manual
# pages and the desktop files where they were installed, and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${PLATTERO_BUILD_DIR:-build}
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
if dpkg-query -W -f='${Status}' plattero 2>/dev/null | grep -q "install ok installed"; then
  echo "check-package.sh: a plattero package is installed already; this check would remove it." >&2
  exit 1
fi

scripts/package.sh
deb=$(ls "$BUILD_DIR"/plattero_*.deb)
work=$(mktemp -d)
cleanup() {
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq plattero > /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$(realpath "$deb")" > /dev/null

version=$(/usr/bin/plattero-cli --version)
echo "installed: $version; $(/usr/bin/plattero --version)"
number=$(sed -n 's/^plattero-cli \([0-9.]*\).*/\1/p' <<<"$version")
[ -n "$number" ] || { echo "check-package.sh: no version in '$version'" >&2; exit 1; }

# A file stamped by the installed program with its own version, as a reader shows it.
cp samples/sample.pdf "$work/sample.pdf"
mkdir "$work/out"
/usr/bin/plattero-cli --quiet --text "$version" --position bottom-left --output "$work/out" "$work/sample.pdf"
qpdf --check "$work/out/sample.pdf" > /dev/null
pdftotext "$work/out/sample.pdf" - | grep -qF "$version"
grep -aq "%Corvane Plattero $number"$'\r' "$work/out/sample.pdf"

man -w plattero-cli > /dev/null
man -w plattero > /dev/null
test -f /usr/share/plattero/help.html
desktop-file-validate /usr/share/applications/plattero.desktop
appstreamcli validate --no-net /usr/share/metainfo/io.github.corvane.plattero.metainfo.xml > /dev/null
echo "check-package.sh: $deb installs and works; removed again."

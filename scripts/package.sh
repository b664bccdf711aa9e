#!/usr/bin/env bash
# Builds the Debian package build/plattero_VERSION_ARCH.deb (or in $PLATTERO_BUILD_DIR) from the
# build tree, building first what is not built yet, and checks it with lintian. Install it with
#   sudo apt-get install ./build/plattero_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_DIR=${PLATTERO_BUILD_DIR:-build}
scripts/build.sh
rm -f "$BUILD_DIR"/plattero_*.deb
if ! (cd "$BUILD_DIR" && cpack -G DEB) > "$BUILD_DIR/cpack.log" 2>&1; then
  cat "$BUILD_DIR/cpack.log"
  exit 1
fi
deb=$(ls "$BUILD_DIR"/plattero_*.deb)

# A tool missing at build time leaves files out without failing the build: none may be missing.
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in bin/plattero bin/plattero-cli \
    share/man/man1/plattero.1.gz share/man/man1/plattero-cli.1.gz \
    share/plattero/help.html share/applications/plattero.desktop \
    share/metainfo/io.github.corvane.plattero.metainfo.xml \
    share/icons/hicolor/scalable/apps/plattero.svg share/icons/hicolor/48x48/apps/plattero.png \
    share/bash-completion/completions/plattero-cli share/zsh/vendor-completions/_plattero-cli \
    share/fish/vendor_completions.d/plattero-cli.fish \
    share/doc/plattero/copyright share/doc/plattero/changelog.gz; do
  if ! grep -qx "./usr/$file" <<<"$contents"; then
    echo "package.sh: $deb lacks /usr/$file" >&2
    exit 1
  fi
done

lintian --fail-on error,warning "$deb"
echo "$deb"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a built tree into a temporary prefix, validates the desktop entry
# and the AppStream metainfo there, builds the Debian package and checks that
# it holds every installed file, that lintian (Debian's package checker) finds
# nothing in it but what packaging/lintian-overrides explains, and that the
# package's version is the program's. Usage: scripts/check_install.sh BUILD_DIR
# (the build configured with -DDETKIT_PACKAGE_MAINTAINER="Name <address>").
set -euo pipefail
build="$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

expected=(
  bin/detkit
  share/applications/org.detkit.detkit.desktop
  share/metainfo/org.detkit.detkit.metainfo.xml
  share/man/man1/detkit.1.gz
  share/doc/detkit/copyright
  share/doc/detkit/changelog.gz
  share/lintian/overrides/detkit
  share/icons/hicolor/scalable/apps/detkit.svg
  share/icons/hicolor/16x16/apps/detkit.png
  share/icons/hicolor/32x32/apps/detkit.png
  share/icons/hicolor/48x48/apps/detkit.png
  share/icons/hicolor/64x64/apps/detkit.png
  share/icons/hicolor/128x128/apps/detkit.png
  share/icons/hicolor/256x256/apps/detkit.png
  lib/udev/rules.d/99-detkit-analyser.rules
)

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in "${expected[@]}"; do
  [ -f "$work/prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
desktop-file-validate "$work/prefix/share/applications/org.detkit.detkit.desktop"
appstreamcli validate --no-net "$work/prefix/share/metainfo/org.detkit.detkit.metainfo.xml"
program_version="$("$work/prefix/bin/detkit" --version)"

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb="$(ls "$work"/package/detkit_*.deb)"
listing="$(dpkg-deb -c "$deb")"
for f in "${expected[@]}"; do
  grep -q " \./usr/$f\$" <<<"$listing" || { echo "not in $(basename "$deb"): /usr/$f" >&2; exit 1; }
done
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libftdi1 libqt6widgets6 libqt6sql6-sqlite; do
  grep -q "$lib" <<<"$depends" || { echo "package does not depend on $lib: $depends" >&2; exit 1; }
done
package_version="$(dpkg-deb -f "$deb" Version)"
[ "$program_version" = "detkit $package_version" ] ||
  { echo "the package is version $package_version but the program says '$program_version'" >&2; exit 1; }
# lintian exits non-zero on errors only; any error or warning fails here, and
# so does an override that no longer matches anything.
lintian_out="$(lintian --fail-on none --info --show-overrides "$deb" 2>&1 | grep -v '^N:' || true)"
if grep -qE '^[EW]: ' <<<"$lintian_out"; then
  echo "lintian finds problems in $(basename "$deb"):" >&2
  grep -E '^[EW]: ' <<<"$lintian_out" >&2
  exit 1
fi
echo "lintian: $(grep -cE '^[IPO]: ' <<<"$lintian_out" || true) remarks, no errors or warnings"
echo "installed and packaged: $(basename "$deb") (Depends: $depends)"

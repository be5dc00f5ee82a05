#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, validates the desktop entry
# and the AppStream metainfo there, builds the Debian package and checks that
# it holds every installed file. Usage: scripts/check_install.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

expected=(
  bin/detkit
  share/applications/org.detkit.detkit.desktop
  share/metainfo/org.detkit.detkit.metainfo.xml
  share/man/man1/detkit.1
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
"$work/prefix/bin/detkit" --version >/dev/null

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb="$(ls "$work"/package/detkit_*.deb)"
listing="$(dpkg-deb -c "$deb")"
for f in "${expected[@]}"; do
  grep -q " \./usr/$f\$" <<<"$listing" || { echo "not in $(basename "$deb"): /usr/$f" >&2; exit 1; }
done
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libftdi1 libqt6widgets6; do
  grep -q "$lib" <<<"$depends" || { echo "package does not depend on $lib: $depends" >&2; exit 1; }
done
echo "installed and packaged: $(basename "$deb") (Depends: $depends)"

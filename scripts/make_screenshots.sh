#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the software centre's screenshots in packaging/screenshots/ with the
# program's own --screenshot, on the simulated analyser: the main window during
# an acquisition, and after the analysis of a simulated sample against a
# simulated background. Usage: scripts/make_screenshots.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
detkit="$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)/src/app/detkit"
out=packaging/screenshots
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
mkdir -p "$out"

"$detkit" --simulate=ft232r --autostart --screenshot "$out/acquisition.png" --after-ms 20000
echo "made $out/acquisition.png"

# A sample and a background counted on the simulator at once, then the window
# after reading them and pressing "  Bq. Calic".
"$detkit" --simulate --measure 60 --output "$work/sample.dat" --sample-id S-0412 --comment "rice, 0.748 kg" >/dev/null &
"$detkit" --simulate --measure 60 --output "$work/background.dat" --comment "background" >/dev/null
wait
"$detkit" --screenshot "$out/analysis.png" --read "$work/sample.dat" --background "$work/background.dat" --calculate
echo "made $out/analysis.png"

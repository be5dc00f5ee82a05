#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages detkit needs, but only those that are missing,
# so a second run costs a few dpkg queries and nothing else.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev
  libftdi1-dev libusb-1.0-0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-utils  # xmllint: the N42 output is validated in the tests
  fonts-ipafont-gothic
  fonts-wine  # a Tahoma with Tahoma's metrics for the plot report's labels
  desktop-file-utils appstream  # the installed menu entry and metainfo are validated
  dpkg-dev file                 # cpack -G DEB computes the package's dependencies with them
  lintian                       # the package is checked as Debian checks its own
  locales  # de_DE.UTF-8, below: a decimal comma the number parsing must ignore
  libqt6sql6-sqlite libqt6sql6-psql  # the register of measurements: its two back ends
  clang-format  # test.sh checks that every source file is formatted as .clang-format says
  postgresql  # test.sh runs the register's tests against a throwaway server (scripts/with_postgres.sh)
)

# The fuzzers need clang and its libFuzzer runtime; without them test.sh
# skips the fuzz runs and says so, so they are wanted but not required.
optional=(clang libclang-rt-dev)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
wanted=()
for p in "${optional[@]}"; do
  installed "$p" || wanted+=("$p")
done
# The tests parse numbers under a locale with a decimal comma.
comma_locale() {
  locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'
}
[ ${#missing[@]} -eq 0 ] && [ ${#wanted[@]} -eq 0 ] && comma_locale && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    [ ${#missing[@]} -eq 0 ] && { echo "not installed (no root or sudo): ${wanted[*]} de_DE.UTF-8; fuzzing will be skipped"; exit 0; }
    echo "need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -ne 0 ] || [ ${#wanted[@]} -ne 0 ]; then
  $sudo apt-get update -qq
fi
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ${#wanted[@]} -ne 0 ]; then
  echo "Installing the fuzzers' packages: ${wanted[*]}"
  $sudo apt-get install -y -qq --no-install-recommends "${wanted[@]}" ||
    echo "could not install ${wanted[*]}; fuzzing will be skipped"
fi
if ! comma_locale; then
  echo "Generating the de_DE.UTF-8 locale"
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null ||
    echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails, naming the files, when a C++ source is not formatted as .clang-format
# says. Fix with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests bench fuzz -name '*.cpp' -o -name '*.h')
fi
# One clang-format per batch of files, in parallel: a process per file costs a minute.
if ! out="$(printf '%s\0' "${files[@]}" | xargs -0 -P"$(nproc)" -n 25 clang-format --dry-run --Werror 2>&1)"; then
  echo "not formatted as .clang-format says (clang-format -i to fix):" >&2
  printf '%s\n' "$out" | grep -o '^[^: ]*\.\(cpp\|h\)' | sort -u | sed 's/^/  /' >&2
  exit 1
fi
echo "${#files[@]} files formatted"

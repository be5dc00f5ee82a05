#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file names its licence in its first line (after a "#!" line):
#   scripts/spdx.sh          lists the files that do not, and fails if any
#   scripts/spdx.sh --fix    adds the line to them
set -euo pipefail
cd "$(dirname "$0")/.."
id="SPDX-License-Identifier: GPL-3.0-or-later"
fix=0
[ "${1:-}" = "--fix" ] && fix=1

# The tracked files of a clone; in an unpacked source tree, the same by name.
sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard -- \
      'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' \
      '*CMakeLists.txt' 'cmake/*.cmake' '*.sh' '.ci/run'
  else
    find src tests bench fuzz cmake scripts .ci \( -name '*.cpp' -o -name '*.h' -o -name CMakeLists.txt \
      -o -name '*.cmake' -o -name '*.sh' -o -name run \) -type f -print0
    printf '%s\0' CMakeLists.txt test.sh run.sh
  fi
}

missing=0
while IFS= read -r -d '' f; do
  case "$f" in
    *.cpp | *.h) line="// $id" ;;
    *) line="# $id" ;;
  esac
  if head -n 2 "$f" | grep -qF "$id"; then
    continue
  fi
  if [ "$fix" -eq 1 ]; then
    if head -n 1 "$f" | grep -q '^#!'; then
      { head -n 1 "$f"; echo "$line"; tail -n +2 "$f"; } >"$f.spdx"
    else
      { echo "$line"; cat "$f"; } >"$f.spdx"
    fi
    chmod --reference="$f" "$f.spdx"
    mv "$f.spdx" "$f"
  else
    echo "no licence line: $f"
    missing=$((missing + 1))
  fi
done < <(sources)
[ "$missing" -eq 0 ] || { echo "$missing files lack the line '$id'" >&2; exit 1; }

#!/usr/bin/env bash
# Checks that every tracked C++ file (.cpp, .h, .cc) is formatted as the project's .clang-format
# says: clang-format --dry-run -Werror on each, naming every file that is not. Exits 77 (the
# tests' "skipped") where clang-format is missing; Debian's clang-format package provides it
# (tools/setup.sh test).
#
#   bash tools/format_check.sh          check the tree
#   CLANG_FORMAT=clang-format-14 ...    use another clang-format
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
  echo "tools/format_check.sh: $format is not installed; skipped" >&2
  exit 77
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.cc')
else
  # A source tree without its history: every such file but those of the build folders.
  mapfile -d '' files < <(find . -path './build*' -prune -o -path './dist' -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' \) -printf '%P\0' | sort -z)
fi
bad=()
for f in "${files[@]}"; do
  [[ -f $f ]] || continue  # tracked, but removed in the working tree
  "$format" --style=file --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if ((${#bad[@]})); then
  echo "not formatted as .clang-format says ($("$format" --version)):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "format them with: $format -i FILE..." >&2
  exit 1
fi
echo "${#files[@]} files formatted as .clang-format says"

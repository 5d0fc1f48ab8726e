#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as .clang-format says; prints each place that is
# not and fails. Changes nothing. CLANG_FORMAT names the program (default: clang-format-14, else
# clang-format).
# Usage: scripts/format-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
program=${CLANG_FORMAT:-}
if [ -z "$program" ]; then
  if command -v clang-format-14 >/dev/null 2>&1; then program=clang-format-14; else program=clang-format; fi
fi
if ! command -v "$program" >/dev/null 2>&1; then
  echo "format-check: $program is not installed" >&2
  exit 2
fi
git ls-files -z '*.cpp' '*.hpp' '*.h' '*.cc' | xargs -0 -r "$program" --dry-run --Werror --style=file
echo "format-check: every tracked C++ file is formatted"

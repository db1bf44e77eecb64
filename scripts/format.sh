#!/usr/bin/env bash
# Formats the C++ sources with the repository's .clang-format; CMake files and scripts are never
# given to the C++ formatter (it mangles them).
#   scripts/format.sh           rewrite every file that is not formatted
#   scripts/format.sh --check   change nothing; show what is not formatted, exit 1 if anything
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(git ls-files -z --cached --others --exclude-standard -- '*.h' '*.cpp')
if [ "${1:-}" = "--check" ]; then
    clang-format --style=file --dry-run --Werror "${files[@]}"
    exit
fi
clang-format --style=file -i "${files[@]}"

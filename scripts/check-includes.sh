#!/usr/bin/env bash
# Checks every #include "..." of the source folders against the floors of cmake/floors.txt: a
# file may include its own folder and the folders its floor lists, nothing above. Headers are
# checked too, including those no library of their floor compiles.
#   scripts/check-includes.sh [SOURCE_ROOT]     (default: the repository)
# Prints each offending line as file:line: include, and exits 1 when there is any.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
floors="$root/cmake/floors.txt"
[ -f "$floors" ] || { echo "check-includes: no $floors" >&2; exit 2; }

declare -A sees
folders=()
while read -r folder rest; do
    [[ -z "$folder" || "$folder" == \#* ]] && continue
    sees[$folder]=" $folder $rest "
    folders+=("$folder")
done < "$floors"

# The listed folder a file belongs to: the longest listed prefix of its path.
owner_of() {
    local path="$1" best=""
    for folder in "${folders[@]}"; do
        if [[ "$path" == "$folder"/* && ${#folder} -gt ${#best} ]]; then
            best="$folder"
        fi
    done
    printf '%s' "$best"
}

status=0
while IFS= read -r -d '' file; do
    rel="${file#"$root"/}"
    owner="$(owner_of "$rel")"
    [ -n "$owner" ] || continue
    while IFS=: read -r line text; do
        target="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")"
        [[ "$target" == */* ]] || continue  # a file of the same folder, named bare
        used="$(owner_of "$target")"
        if [ -z "$used" ]; then
            echo "$rel:$line: includes $target, which is in no folder of cmake/floors.txt"
            status=1
        elif [[ "${sees[$owner]}" != *" $used "* ]]; then
            echo "$rel:$line: $owner may not include $target ($used is not below it)"
            status=1
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find "$root" \( -name .git -o -name 'build*' -o -name tests -o -name bench \) -prune -o \
              -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) -print0)
exit $status

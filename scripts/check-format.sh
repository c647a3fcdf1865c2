#!/usr/bin/env bash
# Checks that every C++ file of the repository follows .clang-format; lists the files that do
# not and fails. Mend them with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
drifting=()
for file in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then drifting+=("$file"); fi
done
if [ ${#drifting[@]} -ne 0 ]; then
  echo "Not formatted as .clang-format says (run clang-format -i on them):"
  printf '  %s\n' "${drifting[@]}"
  exit 1
fi
echo "${#files[@]} files follow .clang-format"

#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs a pre-commit hook into this clone: the staged C++ sources are checked with
# clang-format (.clang-format), as CI checks them, before each commit. `git commit
# --no-verify` skips it once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
hooks=$(git -C "$root" rev-parse --git-path hooks)
case "$hooks" in /*) ;; *) hooks="$root/$hooks" ;; esac
mkdir -p "$hooks"
hook="$hooks/pre-commit"
if [ -e "$hook" ] && ! grep -q 'flickbin-pre-commit' "$hook"; then
  echo "A pre-commit hook of your own is already there: $hook (left as it is)" >&2
  exit 1
fi
cat >"$hook" <<'HOOK'
#!/usr/bin/env bash
# flickbin-pre-commit: the staged C++ sources as clang-format formats them.
set -euo pipefail
command -v clang-format >/dev/null || { echo "pre-commit: clang-format is not installed" >&2; exit 1; }
files=()
while IFS= read -r -d '' file; do files+=("$file"); done \
  < <(git diff --cached --name-only --diff-filter=ACMR -z -- '*.cpp' '*.h')
[ ${#files[@]} -eq 0 ] && exit 0
failed=0
for file in "${files[@]}"; do
  # The staged text, not the working copy's.
  if ! git show ":$file" | clang-format --assume-filename="$file" --dry-run --Werror >/dev/null 2>&1; then
    echo "pre-commit: $file is not formatted (clang-format -i $file, then git add it)" >&2
    failed=1
  fi
done
exit $failed
HOOK
chmod +x "$hook"
echo "Installed $hook"

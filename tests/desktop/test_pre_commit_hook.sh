#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# scripts/install-hooks.sh in a clone of its own: a commit of a staged source that is not
# formatted is refused, one formatted passes, and a hook of the developer's own is kept.
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
git() { command git -c user.name=tester -c user.email=tester@example.invalid "$@"; }

git init -q "$work/clone"
mkdir -p "$work/clone/scripts"
cp "$root/scripts/install-hooks.sh" "$work/clone/scripts/"
cp "$root/.clang-format" "$work/clone/"
cd "$work/clone"
scripts/install-hooks.sh >/dev/null || fail "install-hooks.sh failed"

printf 'int  main( ){return 0;}\n' >bad.cpp
git add bad.cpp
if git commit -q -m unformatted 2>"$work/refused.txt"; then fail "an unformatted source was committed"; fi
grep -q "bad.cpp" "$work/refused.txt" || fail "the refusal does not name the file: $(cat "$work/refused.txt")"
# The staged text is what counts: formatted in the working copy only is still refused.
clang-format -i bad.cpp
if git commit -q -m "working copy only" 2>/dev/null; then fail "the working copy was checked, not the staged text"; fi
git add bad.cpp
git commit -q -m formatted || fail "a formatted source was refused"

printf '#!/bin/sh\nexit 0\n' >.git/hooks/pre-commit
if scripts/install-hooks.sh 2>/dev/null; then fail "a hook of the developer's own was replaced"; fi
grep -q 'exit 0' .git/hooks/pre-commit || fail "the developer's own hook changed"
echo "the pre-commit hook checks the staged sources"

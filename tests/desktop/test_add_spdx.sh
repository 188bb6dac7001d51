#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# scripts/add-spdx.sh on a small tree of its own: each kind of file gets the SPDX lines
# in its own comment form and where its format allows them, a script still runs and
# keeps its mode, what .reuse/dep5 covers stays as it was, a file of no known form is
# named, a second run changes nothing, and `reuse lint` accepts the result.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/src" "$tree/.reuse" "$tree/docs" "$tree/LICENSES"
cp "$source_dir/scripts/add-spdx.sh" "$tree/scripts/"
cp "$source_dir/LICENSES/GPL-3.0-or-later.txt" "$source_dir/LICENSES/CC0-1.0.txt" "$tree/LICENSES/"
cd "$tree"
git init -q .

# The fixture: file, its content, the lines expected at its top afterwards.
printf '#!/bin/sh\necho ran\n' >run && chmod 755 run
printf '#pragma once\n' >src/a.h
printf 'project(X)\n' >CMakeLists.txt
printf '<?xml version="1.0"?>\n<component/>\n' >src/x.metainfo.xml
printf '<!DOCTYPE html>\n<html></html>\n' >docs/guide.html
printf '# Title\n' >docs/notes.md
printf '.TH X 1\n' >docs/x.1
printf '\x89PNG\r\n' >docs/picture.png
printf 'data\n' >odd.fixture
cat >.reuse/dep5 <<'EOF'
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/

Files: *.png
 odd.*
Copyright: 2026 Flickbin maintainers
License: GPL-3.0-or-later
EOF
printf 'data\n' >no-form.bin

status=0
scripts/add-spdx.sh >"$work/first.log" 2>&1 || status=$?
[ $status -ne 0 ] || fail "a file without a comment form went unnoticed"
grep -q '^  no-form.bin$' "$work/first.log" || fail "no-form.bin not named: $(cat "$work/first.log")"
rm no-form.bin

# REUSE-IgnoreStart
c='SPDX-FileCopyrightText: 2026 Flickbin maintainers'
g='SPDX-License-Identifier: GPL-3.0-or-later'
check() { # file expected-top-lines...
  local file=$1
  shift
  local expected
  expected=$(printf '%s\n' "$@")
  [ "$(head -n $# "$file")" = "$expected" ] || fail "$file begins:
$(head -n $# "$file")"
}
check run '#!/bin/sh' "# $c" "# $g" '' 'echo ran'
check src/a.h "// $c" "// $g" '' '#pragma once'
check CMakeLists.txt "# $c" "# $g" '' 'project(X)'
check src/x.metainfo.xml '<?xml version="1.0"?>' '<!--' "$c" 'SPDX-License-Identifier: CC0-1.0' '-->' '' '<component/>'
check docs/guide.html '<!DOCTYPE html>' '<!--' "$c" "$g" '-->' '' '<html></html>'
check docs/notes.md '<!--' "$c" "$g" '-->' '' '# Title'
check docs/x.1 ".\\\" $c" ".\\\" $g" '.TH X 1'
check scripts/add-spdx.sh '#!/usr/bin/env bash' "# $c" "# $g" ''
# REUSE-IgnoreEnd
[ "$(./run)" = ran ] || fail "the script no longer runs"
[ "$(stat -c %a run)" = 755 ] || fail "the script lost its mode: $(stat -c %a run)"
[ "$(od -An -tx1 docs/picture.png | tr -d ' \n')" = 89504e470d0a ] || fail "the picture was changed"
[ "$(cat odd.fixture)" = data ] || fail "a file dep5 covers was changed"

before=$(git ls-files -co --exclude-standard | sort | xargs md5sum)
scripts/add-spdx.sh >"$work/second.log" 2>&1 || fail "second run: $(cat "$work/second.log")"
[ "$(git ls-files -co --exclude-standard | sort | xargs md5sum)" = "$before" ] || fail "a second run changed files"
# Given files by a path from elsewhere, it takes them relative to its tree.
(cd docs && ../scripts/add-spdx.sh notes.md >/dev/null) || fail "a path from a subfolder was refused"

if command -v reuse >/dev/null; then
  reuse lint >"$work/lint.log" 2>&1 || { cat "$work/lint.log"; fail "reuse lint"; }
else
  echo "reuse is not installed: the lint of the result is left out"
fi
echo "add-spdx.sh checks out"

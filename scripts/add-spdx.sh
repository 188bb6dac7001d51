#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# Puts the two SPDX lines (who holds the copyright, under which licence) at the top of
# every file that lacks them, in the file's own comment form, after a shebang, an XML
# declaration or an HTML doctype. Files that cannot carry a comment (pictures, clips,
# the fuzzers' corpus, formats without comments) are covered in .reuse/dep5 and left
# alone; so are COPYING and LICENSES/. Running it again changes nothing.
#   scripts/add-spdx.sh [FILE...]   the files given; without them, every file git
#                                   knows of and does not ignore (what `reuse lint` reads)
# Ends non-zero, naming them, when files have no comment form known here: give them
# one below or cover them in .reuse/dep5.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
files=()
for file in "$@"; do files+=("$(realpath -s --relative-to="$root" "$file")"); done
cd "$root"

# REUSE-IgnoreStart
copyright_tag='SPDX-FileCopyrightText: 2026 Flickbin maintainers'
gpl_tag='SPDX-License-Identifier: GPL-3.0-or-later'
# AppStream takes only metadata under a licence such as CC0.
cc0_tag='SPDX-License-Identifier: CC0-1.0'
# REUSE-IgnoreEnd

# The Files: patterns of .reuse/dep5. As there, `*` also matches a slash.
covered=()
if [ -f .reuse/dep5 ]; then
  in_files=0
  while IFS= read -r line || [ -n "$line" ]; do
    if [[ $line =~ ^Files:(.*)$ ]]; then
      in_files=1
      line=${BASH_REMATCH[1]}
    elif [[ $in_files -eq 1 && $line =~ ^[[:space:]]+[^[:space:]] ]]; then
      :
    else
      in_files=0
      continue
    fi
    read -r -a patterns <<<"$line"
    covered+=("${patterns[@]}")
  done <.reuse/dep5
fi

is_covered() {
  local pattern
  case "$1" in
    COPYING | LICENSES/* | .reuse/*) return 0 ;;
  esac
  for pattern in "${covered[@]}"; do
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    [[ $1 == $pattern ]] && return 0
  done
  return 1
}

# The comment form of a file: slash (C++), hash (shell, CMake, YAML, Python, lists),
# markup (HTML, XML, Markdown), roff (manual pages); empty when not known.
comment_form() {
  case "$1" in
    *.cpp | *.cc | *.c | *.h | *.hpp | *.h.in | *.cpp.in) echo slash ;;
    *.sh | *.bash | *.cmake | *.py | *.yml | *.yaml | *.toml | *.txt | *.dict | *.desktop | *.desktop.in | \
      .gitignore | */.gitignore | .clang-format | .clang-tidy) echo hash ;;
    *.html | *.htm | *.xml | *.xml.in | *.md | *.svg) echo markup ;;
    *.[1-9]) echo roff ;;
    *) if [ "$(head -c 2 "$1")" = '#!' ]; then echo hash; fi ;;
  esac
}

changed=0
unknown=()
add_header() {
  local file=$1 form
  local tags=() header=() after_first=0 first
  # A tag counts where only a comment's marks stand before it.
  head -n 15 "$file" | grep -qE '^[^[:alnum:]]*SPDX-FileCopyrightText:' || tags+=("$copyright_tag")
  if ! head -n 15 "$file" | grep -qE '^[^[:alnum:]]*SPDX-License-Identifier:'; then
    case "$file" in
      *.metainfo.xml) tags+=("$cc0_tag") ;;
      *) tags+=("$gpl_tag") ;;
    esac
  fi
  [ ${#tags[@]} -gt 0 ] || return 0
  form=$(comment_form "$file")
  if [ -z "$form" ]; then
    unknown+=("$file")
    return 0
  fi
  local tag
  case "$form" in
    slash) for tag in "${tags[@]}"; do header+=("// $tag"); done ;;
    hash) for tag in "${tags[@]}"; do header+=("# $tag"); done ;;
    markup) header=("<!--" "${tags[@]}" "-->") ;;
    # A blank line would be an empty line of the page.
    roff) for tag in "${tags[@]}"; do header+=(".\\\" $tag"); done ;;
  esac
  [ "$form" = roff ] || header+=("")
  first=$(head -n 1 "$file")
  case "$first" in
    '#!'*) after_first=1 ;;
    '<?xml'* | '<!DOCTYPE'* | '<!doctype'*) [ "$form" = markup ] && after_first=1 ;;
  esac
  local tmp
  tmp=$(mktemp)
  {
    if [ $after_first -eq 1 ]; then
      printf '%s\n' "$first"
      printf '%s\n' "${header[@]}"
      tail -n +2 "$file"
    else
      printf '%s\n' "${header[@]}"
      cat "$file"
    fi
  } >"$tmp"
  # Written through the file itself, so that it keeps its mode.
  cat "$tmp" >"$file"
  rm -f "$tmp"
  echo "added: $file"
  changed=$((changed + 1))
}

# Read whole before it runs (the call and the exit on one line): the script may be
# among the files it changes.
main() {
  if [ ${#files[@]} -eq 0 ]; then
    mapfile -d '' -t files < <(git ls-files -z --cached --others --exclude-standard)
  fi
  for file in "${files[@]}"; do
    if [ ! -f "$file" ] || [ -L "$file" ]; then continue; fi
    is_covered "$file" && continue
    add_header "$file"
  done

  echo "$changed file(s) given the SPDX lines"
  if [ ${#unknown[@]} -gt 0 ]; then
    echo "No comment form known for these; give them one in $0 or cover them in .reuse/dep5:" >&2
    printf '  %s\n' "${unknown[@]}" >&2
    exit 1
  fi
}
main; exit

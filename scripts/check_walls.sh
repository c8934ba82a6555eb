#!/usr/bin/env bash
# The walls between the folders (cmake/walls.cmake): a build step per
# folder. Reads every #include of the folder's files, finds the folder
# that owns the header and fails, one line per include, when the folder's
# wall does not name that folder.
#   check_walls.sh <source folder> <walls map> <folder> <stamp> <file>...
set -euo pipefail
root=$1 map=$2 folder=$3 stamp=$4
shift 4
cd "$root"
# the files of the folder, then their include lines (file:line:text)
{
  printf '%s\n' "$@" | sed 's/^/file /'
  grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$@" /dev/null || true
} | awk -v folder="$folder" -v map="$map" '
  BEGIN {
    while ((getline line < map) > 0) {
      n = split(line, w, " ")
      if (w[1] == "owner") owner[w[2]] = w[3]
      else if (w[1] == "wall") {
        walls[w[2]] = 1
        if (w[2] == folder) {
          allowed_text = ""
          for (i = 3; i <= n; ++i) { allowed[w[i]] = 1; allowed_text = allowed_text " " w[i] }
        }
      }
    }
    if (allowed_text == "") allowed_text = " nothing outside itself"
  }
  $1 == "file" && NF == 2 { mine[$2] = 1; next }
  {
    colon = index($0, ":"); file = substr($0, 1, colon - 1); rest = substr($0, colon + 1)
    colon = index(rest, ":"); lineno = substr(rest, 1, colon - 1); text = substr(rest, colon + 1)
    if (!match(text, /[<"][^>"]+[>"]/)) next
    header = substr(text, RSTART + 1, RLENGTH - 2)
    dir = file; sub(/\/[^\/]*$/, "", dir)
    if (header in owner) by = owner[header]
    else if ((dir "/" header) in mine) by = folder
    else {
      by = ""
      # a path from the top of the tree: the longest wall it starts with
      for (wall in walls)
        if (index(header, wall "/") == 1 && length(wall) > length(by)) by = wall
      if (by == "") {
        if (header ~ /^bwps\//) {
          printf "%s:%s: %s has no folder; name its folder in cmake/walls.cmake\n", file, lineno, header
          bad = 1
        }
        next  # a system or outside library header
      }
    }
    if (by == folder || (by in allowed)) next
    printf "%s:%s: wrong-way include of %s (%s); %s may include only from:%s (cmake/walls.cmake)\n", file, lineno, header, by, folder, allowed_text
    bad = 1
  }
  END { exit bad }
' >&2
touch "$stamp"

#!/usr/bin/env bash
# The walls of the build's own map: a file of one folder includes one
# header, and the build step of that folder lets it through or stops it
# naming the folder that owns the header.
#   check_walls_test.sh <source folder> <walls map>
set -euo pipefail
source=$1 map=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
# folder | header | ok, the owner named in the refusal, or "none" for a
# header of include/bwps that no folder owns
while IFS='|' read -r folder header expected; do
    [ -n "$folder" ] || continue
    file="$folder/wall_probe.cpp"
    mkdir -p "$work/$folder"
    printf '#include "%s"\n' "$header" >"$work/$file"
    if out=$(bash "$source/scripts/check_walls.sh" "$work" "$map" "$folder" "$work/stamp" "$file" 2>&1); then
        got=ok
    else
        got=$(sed -n -e 's/.*wrong-way include of [^ ]* (\([^)]*\)).*/\1/p' \
            -e 's/.*has no folder.*/none/p' <<<"$out" | head -n 1)
    fi
    if [ "$got" != "$expected" ]; then
        echo "$folder including $header: expected $expected, got ${got:-nothing}: $out" >&2
        fail=1
    fi
    rm -f "$work/$file" "$work/stamp"
done <<'ROWS'
session|bwps/report_services.h|reports/writer
session|bwps/lookups.h|lookups
session|reports/writer/form_layout.h|reports/writer
session|bwps/no_such_header.h|none
reports/writer|bwps/session.h|ok
reports/writer|bwps/records/layaways.h|ok
reports/writer|session/ui/message_log.h|ok
reports/writer|bwps/custom_forms.h|reports
reports/writer|reports/forms_internal.h|reports
reports/writer|bwps/lookups.h|lookups
lookups|bwps/report_services.h|ok
lookups|bwps/accounts.h|posting
posting|bwps/lookups.h|ok
posting|bwps/reports.h|reports
reports|reports/writer/form_layout.h|ok
reports|bwps/stations.h|setup
setup|bwps/reports.h|ok
setup|bwps/salespersons.h|customers
platform/framework|bwps/session.h|session
ROWS
exit $fail

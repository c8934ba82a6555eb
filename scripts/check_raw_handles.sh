#!/usr/bin/env bash
# Public signatures reach stored records through bwps::Table (or a typed
# table of the file) and record types; a raw 16-bit record-manager handle
# stays inside the table layer (include/bwps/table.h, include/bwps/db_table.h)
# and in the exported entries whose published signature takes one.
#
# This lists every declaration of include/bwps/ and of the libraries' and
# host's own headers (every folder but platform/, whose layers publish
# their own calls, and the tests) that names a raw handle (a uint16_t
# parameter, member or result other than a row, column, size, length,
# prompt or number; a short or int16_t one named as a handle) and checks it
# against scripts/raw_handles.txt:
#   given    an exported entry (or the class member behind one) whose
#            signature fixes the handle: it stays;
#   untyped  still to take a table; only ever removed.
# A declaration listed in neither fails the check.
#   scripts/check_raw_handles.sh            check
#   scripts/check_raw_handles.sh --list     every declaration still untyped
#   scripts/check_raw_handles.sh --write    drop the lines that are gone
set -euo pipefail
cd "$(dirname "$0")/.."
allow=scripts/raw_handles.txt
declarations() {
  git ls-files '*.h' |
    grep -vE '^include/bwps/(table|db_table)\.h$|^include/bwps/records/|^(platform|tests|bench)/' |
    xargs perl -e '
      my %plain = map { $_ => 1 } qw(row column width height number flags valuePrompt mode version
                                    from to length prompt);
      for my $f (@ARGV) {
        open my $fh, "<", $f or die "$f: $!"; local $/; my $t = <$fh>; close $fh;
        $t =~ s{/\*.*?\*/}{ }gs; $t =~ s{//[^\n]*}{}g; $t =~ s{^\s*#[^\n]*}{}gm;
        for my $s (split /[;{}]/, $t) {
          my @names;
          while ($s =~ /\buint16_t\s*[*&]?\s*(\w+)/g) { push @names, $1 unless $plain{$1} || $1 =~ /^k[A-Z]|Length$/; }
          while ($s =~ /\b(?:short|int16_t)\s*[*&]?\s*(\w*(?:[Hh]andle|Hdl)\w*)/g) { push @names, $1; }
          next unless @names;
          my $name = $s =~ /(\w+)\s*\(/ ? $1 : $names[0];
          print "$f $name\n";
        }
      }' | sort -u
}
now=$(mktemp); trap 'rm -f "$now"' EXIT
declarations >"$now"
case "${1:-}" in
  --list)
    awk 'NR == FNR { if ($1 == "untyped") u[$2 " " $3] = 1; next } ($0 in u)' "$allow" "$now"
    exit 0 ;;
  --write)
    { grep '^#' "$allow"
      awk 'NR == FNR { d[$0] = 1; next } !/^#/ && (($2 " " $3) in d)' "$now" "$allow"; } >"$allow.new"
    mv "$allow.new" "$allow"
    exit 0 ;;
esac
status=0
unlisted=$(awk 'NR == FNR { if (!/^#/) a[$2 " " $3] = 1; next } !(($1 " " $2) in a)' "$allow" "$now")
if [ -n "$unlisted" ]; then
  printf '%s\n' "$unlisted" | while read -r f name; do
    echo "raw handle in a signature: $f: $name; take a bwps::Table (or a typed table) instead"
  done
  status=1
fi
given=$(awk 'NR == FNR { if ($1 == "given") g[$2 " " $3] = 1; next } ($0 in g)' "$allow" "$now" | wc -l)
untyped=$(awk 'NR == FNR { if ($1 == "untyped") u[$2 " " $3] = 1; next } ($0 in u)' "$allow" "$now" | wc -l)
echo "declarations naming a raw handle: $((given + untyped)) ($given fixed by an exported signature, $untyped still untyped)"
exit $status

#!/usr/bin/env bash
# Unpacks the Debian package into a scratch root and checks what a user gets:
# the installed telvo lists the bundled sample (build/sample, written by
# tools/sample.sh) with its expected rows, telvo-morun runs, and the manual
# pages are in place and render without warnings.
set -euo pipefail
TELVO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-$(ls "$TELVO_ROOT"/build-package/telvo_*.deb | head -n 1)}
sample="$TELVO_ROOT/build/sample"
[ -d "$sample" ] || { echo "no sample at $sample: run tools/sample.sh first" >&2; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

fail() { echo "package check: $*" >&2; exit 1; }
for f in usr/bin/telvo usr/bin/telvo-morun; do [ -x "$root/$f" ] || fail "$f missing"; done
for f in usr/share/man/man1/telvo.1 usr/share/man/man1/telvo-morun.1 \
         usr/share/man/ja/man1/telvo.1 usr/share/man/ja/man1/telvo-morun.1; do
  [ -s "$root/$f" ] || fail "$f missing"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/$f" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$f: $warnings"
done
extra=$(cd "$root" && find . -type f | grep -v -e '^./usr/bin/telvo' -e '^./usr/share/man/' || true)
[ -z "$extra" ] || fail "unexpected files: $extra"

out=$(cd "$root" && printf y | TELVO_ENCODING=utf-8 TELVO_DRIVE_C="$sample" TZ=UTC \
      "$root/usr/bin/telvo" /S 2>/dev/null) || fail "telvo /S on the sample failed with $?"
for line in \
  'MEMO    .JXW  OK    2310  93-07-28  92-05-27  03.10  01(02)03  会議の議事録' \
  'REPORT  .JXW        1200  93-07-28  ********  *****  ********  年度末の報告書' \
  'List of JS-ARCHIVE : SETUP.BFL (BFL F)' \
  'Find Unknown Version !!  MORUN Ver6.00  Now 93-07-28' \
  'JXW     .JEX  OK    2600  93-07-28  93-07-20  A4.20  01(02)03  JXW extension'; do
  grep -qxF -- "$line" <<<"$out" || fail "missing from the listing: $line"
done
# Captured first: grep -q would close the pipe early and, with pipefail,
# fail the check on the writer's SIGPIPE.
dump=$("$root/usr/bin/telvo-morun" dump) || fail "telvo-morun dump failed with $?"
grep -qx 'revision 600' <<<"$dump" || fail "telvo-morun dump"
echo "package check passed: $(basename "$deb")"

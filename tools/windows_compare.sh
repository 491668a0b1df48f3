#!/usr/bin/env bash
# Runs the Linux telvo and telvo.exe (under Wine) over the same inputs, in
# code page 932 output, and reports every difference in what they print,
# export or exit with: the sample tree and disk, the file heads, archives
# and disk images of the fuzz seeds, every layout (/S, /T, /D, /F...), and
# version lists from TELVO_PATH. Both drives are mapped by TELVO_DRIVE_<L>,
# so both programs see the same DOS drive.
#
#   tools/windows_compare.sh LINUX_TELVO TELVO_EXE [FIXTURES_BINARY]
#
# WINEPREFIX is the prefix to use (default: wine-prefix beside telvo.exe).
set -euo pipefail
linux=$(realpath "$1")
exe=$(realpath "$2")
TELVO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
fixtures=$(realpath "${3:-$TELVO_ROOT/build/telvo-fixtures}")
prefix=${WINEPREFIX:-$(dirname "$exe")/wine-prefix}
wine=$(command -v wine || command -v wine64)

work=$(mktemp -d)
[ -n "${TELVO_COMPARE_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
TZ=UTC "$fixtures" sample "$work/sample" >/dev/null
TZ=UTC "$fixtures" sample-disk "$work/sample-disk.d88" >/dev/null
"$fixtures" seeds "$work/seeds" >/dev/null
# The seed trees under names that are short names already. A longer host
# name takes the volume's own short name on Windows (Wine makes one for
# every name it cannot show in 8.3) and the Linux mangling on Linux, so
# those names differ by design; the contents are what is compared.
short_copy() {
  local from=$1 to=$2 n=0 f name ext
  mkdir -p "$to"
  for f in "$from"/*; do
    name=$(basename "$f")
    if ! [[ "$name" =~ ^[A-Za-z0-9_]{1,8}(\.[A-Za-z0-9_]{1,3})?$ ]]; then
      n=$((n + 1))
      ext=
      [[ "$name" == *.* ]] && ext=.${name##*.}
      [[ "$ext" =~ ^\.[A-Za-z0-9_]{1,3}$ ]] || ext=
      name=$(printf 'S%04d%s' "$n" "$ext")
    fi
    cp -p "$f" "$to/$name"
  done
}
short_copy "$work/seeds/judge" "$work/judge"
short_copy "$work/seeds/archive" "$work/archives"

# telvo.exe as a command like the other: Wine finds the Unix paths of the
# mappings on its drive Z:, the root of the Unix tree.
cat >"$work/telvo-wine" <<WRAP
#!/bin/sh
# Wine reads the Unix file names in the character set of LC_CTYPE.
export WINEPREFIX="$prefix" WINEDEBUG=-all HOME="${HOME:-/root}" LC_CTYPE=C.UTF-8
exec "$wine" "$exe" "\$@"
WRAP
chmod +x "$work/telvo-wine"
# One Wine server for all the runs, which goes a few seconds after the last:
# a server still going down after one run must not meet the start of the next.
WINEPREFIX="$prefix" WINEDEBUG=-all wineserver -p5 || true

cases=0
differ=0
# One case: NAME, ANSWERS, then VAR=value assignments and the arguments.
# Each program runs in a fresh working directory, compared afterwards with
# the exports in it.
run_case() {
  local name=$1 answers=$2
  shift 2
  cases=$((cases + 1))
  local envs=()
  while [ $# -gt 0 ] && [[ "$1" == [A-Z_]*=* ]]; do
    envs+=("$1")
    shift
  done
  local which bin out
  for which in linux windows; do
    bin=$linux
    [ "$which" = windows ] && bin=$work/telvo-wine
    out="$work/out/$which/$cases"
    local attempt
    for attempt in 1 2 3; do
      rm -rf "$out/cwd"
      mkdir -p "$out/cwd"
      (
        cd "$out/cwd"
        printf '%s' "$answers" >"$out/answers"
        env -i PATH=/usr/bin:/bin TZ=UTC TELVO_ENCODING=cp932 "${envs[@]}" timeout 120 "$bin" "$@" \
          <"$out/answers" >"$out/stdout" 2>"$out/stderr"
        echo $? >"$out/rc"
      ) || true
      # telvo never fails without a word: a failure with no output at all is
      # Wine that did not start the program (it happens under heavy load),
      # and the run is tried again.
      [ "$which" = windows ] && [ "$(cat "$out/rc")" != 0 ] && [ ! -s "$out/stdout" ] && [ ! -s "$out/stderr" ] ||
        break
      echo "windows_compare.sh: Wine did not start telvo.exe for '$name'; again" >&2
    done
  done
  if ! diff -r "$work/out/linux/$cases" "$work/out/windows/$cases" >/dev/null; then
    differ=$((differ + 1))
    echo "DIFFERS: $name"
    diff -r "$work/out/linux/$cases" "$work/out/windows/$cases" | head -20 || true
    head -c 600 "$work/out/windows/$cases/stderr" >&2 || true
  fi
}

for layout in "/S" "/S /T" "/S /D" "/S /D80" "/S /F" "/S /FK3" "/S /FWJ1"; do
  # shellcheck disable=SC2086
  run_case "sample $layout" y TELVO_DRIVE_D="$work/sample" D:\\ $layout
  # shellcheck disable=SC2086
  run_case "disk $layout" y TELVO_DRIVE_A="$work/sample-disk.d88" A: $layout
  # shellcheck disable=SC2086
  run_case "judge seeds $layout" y TELVO_DRIVE_D="$work/judge" D:\\ $layout
  # shellcheck disable=SC2086
  run_case "archives $layout" y TELVO_DRIVE_D="$work/archives" D:\\ $layout
done
run_case "sample /H" y TELVO_DRIVE_D="$work/sample" D: /H
run_case "sample no answer" "" TELVO_DRIVE_D="$work/sample" D:\\ /S
run_case "sample English" y TELVO_LANG=en TELVO_DRIVE_D="$work/sample" D:\\ /S
# A Japanese name on the command line, whatever the ANSI code page: UTF-8
# in both (Linux takes it from the UTF-8 terminal, Windows from its wide
# command line).
run_case "Japanese argument" y TELVO_ENCODING=utf-8 TELVO_DRIVE_D="$work/sample" 'D:\LETTERS\予定表.*'
for image in "$work"/seeds/image/*; do
  for layout in "/S" "/S /D"; do
    # shellcheck disable=SC2086
    run_case "image $(basename "$image") $layout" y TELVO_DRIVE_A="$image" A: $layout
  done
done
for list in "$work"/seeds/morun/*; do
  mkdir -p "$work/morun/$(basename "$list")"
  cp "$list" "$work/morun/$(basename "$list")/MORUN.DAT"
  run_case "morun $(basename "$list")" y TELVO_PATH="$work/morun/$(basename "$list")" \
    TELVO_DRIVE_D="$work/sample" D:\\ /S
done
echo "$cases cases, $differ differ"
[ "$differ" -eq 0 ]

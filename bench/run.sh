#!/usr/bin/env bash
# Measures telvo against the floor (bench/minimal_reader) and against
# libmagic's `file -b` on generated trees of 20,000 and 200,000 files, and
# `telvo /S` against the floor on trees shaped like real collections, on a
# warm cache; prints the medians, the ratios and telvo's peak memory.
#
#   bench/run.sh [RUNS]        RUNS alternating rounds per tree (default 7)
#
# `file -b` costs about a millisecond per file, so it takes part in the first
# TELVO_BENCH_FILE_RUNS rounds only (default 3; 0 leaves it out). The load
# average before and after each tree is printed: other work on the machine
# shows in the spread of the rounds.
# TELVO_BENCH_DIR: where the trees are generated and kept (default
# /tmp/telvo-bench); TELVO_BENCH_SIZES: the generated tree sizes ("20000
# 200000").
#
# TELVO_BENCH_SHAPES picks the trees (default all: "generated real small
# flat image"):
#   generated  the trees above: upper-case 8.3 names, ~300 even directories
#   real       TELVO_BENCH_REAL_FILES files (20000), three quarters copied
#              from TELVO_BENCH_REAL_SOURCES ("/usr/include /usr/share",
#              so the tree depends on the machine's packages), the rest a
#              user's documents: long names, spaces, dots, Japanese, names
#              that collide when cut to 8.3
#   small      TELVO_BENCH_SMALL_SIZES files ("20000 200000") in
#              directories of 7 files on average
#   flat       one directory of TELVO_BENCH_FLAT_FILES tiny files (1000000);
#              also prints telvo's memory per entry: its peak RSS there less
#              its peak RSS on an empty directory, over the entries
#   image      a FAT16 image (mkfs.fat, mcopy) of TELVO_BENCH_IMAGE_FILES
#              files (20000), `TELVO_DRIVE_A=<image> telvo A: /S` against
#              bench/image_floor_reader
# Every tree is listed on all cores and on one (`taskset -c
# TELVO_BENCH_CPU`, default 0), both in the same rounds.
set -euo pipefail
TELVO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$TELVO_ROOT/tools/deps.sh"
telvo_need_packages cmake g++ make nlohmann-json3-dev file time libbenchmark-dev dosfstools mtools util-linux

runs=${1:-7}
file_runs=${TELVO_BENCH_FILE_RUNS:-3}
scratch=${TELVO_BENCH_DIR:-/tmp/telvo-bench}
sizes=${TELVO_BENCH_SIZES:-20000 200000}
shapes=" ${TELVO_BENCH_SHAPES:-generated real small flat image} "
real_files=${TELVO_BENCH_REAL_FILES:-20000}
real_sources=${TELVO_BENCH_REAL_SOURCES:-/usr/include /usr/share}
small_sizes=${TELVO_BENCH_SMALL_SIZES:-20000 200000}
flat_files=${TELVO_BENCH_FLAT_FILES:-1000000}
image_files=${TELVO_BENCH_IMAGE_FILES:-20000}
one=(taskset -c "${TELVO_BENCH_CPU:-0}")
build="$TELVO_ROOT/build-bench"
telvo_build "$build" -DCMAKE_BUILD_TYPE=Release -DTELVO_TESTS=OFF
telvo="$build/telvo"
minimal="$build/bench/minimal_reader"
image_floor="$build/bench/image_floor_reader"
fixtures="$build/telvo-fixtures"
mkdir -p "$scratch"
export PATH="$PATH:/usr/sbin:/sbin"  # mkfs.fat

# A tree is reused while the generator that made it is unchanged.
stamp=$(md5sum "$TELVO_ROOT/tools/fixtures/fixtures.cpp" | cut -c1-8)
shape_stamp=$(cat "$TELVO_ROOT/tools/fixtures/fixtures.cpp" "$TELVO_ROOT/tools/fixtures/bench_shapes.cpp" | md5sum | cut -c1-8)

now() { echo "${EPOCHREALTIME/[.,]/}"; }  # microseconds

# One timed run of a named command; its output goes to /dev/null. The wall
# time goes to $work/NAME, the processor time (user and system, from the
# shell's own `time`) to $work/NAME.cpu: on a busy machine the latter
# spreads less.
# Runs a command line; its `env NAME=VALUE...` (after a `taskset`, say) is
# applied by the shell that starts the program, not by a run of env(1):
# that would add a program's start, 0.4 to 1 ms, to telvo's time and not
# to the floor's.
run_plain() {
  local -a args=("$@") before=() assign=()
  local i=0
  while ((i < ${#args[@]})) && [ "${args[i]}" != env ]; do before+=("${args[i]}"); i=$((i + 1)); done
  if ((i == ${#args[@]})); then
    "$@"
    return
  fi
  i=$((i + 1))
  while ((i < ${#args[@]})) && [[ ${args[i]} == [A-Za-z_]*=* ]]; do assign+=("${args[i]}"); i=$((i + 1)); done
  ((${#assign[@]} > 0)) || assign=(TELVO_BENCH_NOTHING=)
  (export "${assign[@]}"; exec "${before[@]}" "${args[@]:i}")
}

timed() {
  local t0 t1 cpu
  t0=$(now)
  cpu=$( { TIMEFORMAT='%3U %3S'; time run_plain "${@:2}" >/dev/null 2>&1 </dev/null || true; } 2>&1 )
  t1=$(now)
  echo "$(( t1 - t0 ))" >>"$work/$1"
  awk -v u="${cpu% *}" -v s="${cpu#* }" 'BEGIN { printf "%.0f\n", (u + s) * 1000000 }' >>"$work/$1.cpu"
}

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { sort -n "$1" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.0f-%.0f", lo / 1000, hi / 1000 }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

peak_kib() { /usr/bin/time -f %M -o "$work/rss" env "${@}" >/dev/null 2>&1 </dev/null || true; tail -n1 "$work/rss"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%s\n' "telvo $(git -C "$TELVO_ROOT" rev-parse --short HEAD 2>/dev/null || echo '?'), $(nproc) cores, $runs rounds ($file_runs with file -b), medians of wall time"
for files in $sizes; do
  [[ $shapes == *" generated "* ]] || break
  # A few hundred directories at every size.
  perDir=$(( files / 280 ))
  tree="$scratch/tree-$files-$stamp"
  if [ ! -e "$tree.done" ]; then
    rm -rf "$tree"
    echo "generating $tree ..." >&2
    "$build/telvo-fixtures" bench "$tree" "$files" "$perDir"
    touch "$tree.done"
  fi
  find "$tree" -type f -print0 >"$work/list"
  rm -f "$work"/t_*
  drive=(env TELVO_DRIVE_C="$tree")
  # Warm the cache: directories, heads and tails (a fresh tree is in it
  # already; libmagic reads a little more of each file than these two).
  "$minimal" "$tree" >/dev/null
  "${drive[@]}" "$telvo" /S >/dev/null 2>&1 </dev/null || true
  file -b "$minimal" >/dev/null
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  for ((i = 0; i < runs; i++)); do
    timed t_minimal "$minimal" "$tree"
    timed t_S "${drive[@]}" "$telvo" /S
    timed t_T "${drive[@]}" "$telvo" /S /T
    timed t_D "${drive[@]}" "$telvo" /S /D
    timed t_min1 "${one[@]}" "$minimal" "$tree"
    timed t_S1 "${one[@]}" "${drive[@]}" "$telvo" /S
    if [ "$i" -lt "$file_runs" ]; then
      timed t_file sh -c 'xargs -0 file -b <"$1"' sh "$work/list"
    fi
  done
  m_min=$(median "$work/t_minimal")
  m_S=$(median "$work/t_S")
  m_T=$(median "$work/t_T")
  m_D=$(median "$work/t_D")
  m_file=$( [ -s "$work/t_file" ] && median "$work/t_file" || echo 0)
  load_after=$(cut -d' ' -f1-3 /proc/loadavg)
  rss_S=$(peak_kib TELVO_DRIVE_C="$tree" "$telvo" /S)
  rss_T=$(peak_kib TELVO_DRIVE_C="$tree" "$telvo" /S /T)
  rss_D=$(peak_kib TELVO_DRIVE_C="$tree" "$telvo" /S /D)
  rss_min=$(peak_kib "$minimal" "$tree")
  dirs=$(find "$tree" -type d | wc -l)
  echo
  echo "tree: $files files in $dirs directories ($tree)"
  printf '  %-16s %10s %16s %12s\n' command "median ms" "telvo/minimal" "peak KiB"
  printf '  %-16s %10s %16s %12s\n' minimal_reader "$(ms "$m_min")" "1.00" "$rss_min"
  printf '  %-16s %10s %16s %12s\n' "telvo /S" "$(ms "$m_S")" "$(ratio "$m_S" "$m_min")" "$rss_S"
  printf '  %-16s %10s %16s %12s\n' "telvo /S /T" "$(ms "$m_T")" "$(ratio "$m_T" "$m_min")" "$rss_T"
  printf '  %-16s %10s %16s %12s\n' "telvo /S /D" "$(ms "$m_D")" "$(ratio "$m_D" "$m_min")" "$rss_D"
  if [ "$m_file" != 0 ]; then
    printf '  %-16s %10s %16s %12s\n' "file -b" "$(ms "$m_file")" "$(ratio "$m_file" "$m_min")" "-"
    echo "  telvo /S / file -b: $(awk -v a="$m_S" -v b="$m_file" 'BEGIN { printf "%.4f", a / b }') (file -b takes $(ratio "$m_file" "$m_S") times as long)"
  fi
  c_min=$(median "$work/t_minimal.cpu")
  echo "  processor time (user + system), median ms and telvo/minimal: minimal $(ms "$c_min"), /S $(ms "$(median "$work/t_S.cpu")") ($(ratio "$(median "$work/t_S.cpu")" "$c_min")), /S /T $(ms "$(median "$work/t_T.cpu")") ($(ratio "$(median "$work/t_T.cpu")" "$c_min")), /S /D $(ms "$(median "$work/t_D.cpu")") ($(ratio "$(median "$work/t_D.cpu")" "$c_min"))"
  echo "  spread of the rounds (min-max ms): minimal $(spread "$work/t_minimal"), /S $(spread "$work/t_S"), /S /T $(spread "$work/t_T"), /S /D $(spread "$work/t_D")"
  m_min1=$(median "$work/t_min1")
  m_S1=$(median "$work/t_S1")
  c_min1=$(median "$work/t_min1.cpu")
  c_S1=$(median "$work/t_S1.cpu")
  echo "  one core (${one[*]}): minimal $(ms "$m_min1") ms, /S $(ms "$m_S1") ms ($(ratio "$m_S1" "$m_min1")); processor minimal $(ms "$c_min1"), /S $(ms "$c_S1") ($(ratio "$c_S1" "$c_min1")); spread minimal $(spread "$work/t_min1"), /S $(spread "$work/t_S1"); peak KiB /S $(peak_kib TELVO_DRIVE_C="$tree" "${one[@]}" "$telvo" /S)"
  echo "  load average (1, 5, 15 min): $load_before before, $load_after after"
  echo "$files $rss_S" >>"$work/rss_by_size"
done

if [ -s "$work/rss_by_size" ] && [ "$(wc -l <"$work/rss_by_size")" -ge 2 ]; then
  read -r f1 r1 < <(head -n1 "$work/rss_by_size")
  read -r f2 r2 < <(tail -n1 "$work/rss_by_size")
  echo
  echo "peak RSS of telvo /S: $r1 KiB at $f1 files, $r2 KiB at $f2 files (growth $(( r2 - r1 )) KiB)"
fi

# --- Trees shaped like real collections ------------------------------------

# Makes TREE with `telvo-fixtures ARGS...` unless a finished one is there.
make_tree() {
  local tree=$1
  shift
  if [ ! -e "$tree.done" ]; then
    rm -rf "$tree"
    echo "generating $tree ..." >&2
    "$fixtures" "$1" "$tree" "${@:2}"
    touch "$tree.done"
  fi
}

# A FAT16 image of the tree SOURCE: the smallest clusters (from 2 KiB) that
# keep the volume under FAT16's 65,524 of them, a tenth to spare.
make_image() {
  local source=$1 image=$2 spc clusters kib
  [ -e "$image.done" ] && return 0
  rm -f "$image"
  echo "generating $image ..." >&2
  for spc in 4 8 16 32 64; do
    clusters=$(find "$source" -mindepth 1 -printf '%y %s\n' |
      awk -v c=$((spc * 512)) '$1 == "f" { n += int(($2 + c - 1) / c) } $1 == "d" { n += int((96 * 32 + c - 1) / c) } END { print int(n * 1.1) + 64 }')
    [ "$clusters" -le 65000 ] && break
  done
  if [ "$clusters" -gt 65000 ]; then
    echo "$source is too large for a FAT16 volume" >&2
    return 1
  fi
  [ "$clusters" -ge 4200 ] || clusters=4200
  # The clusters, two FATs of two bytes a cluster, the root and the boot sector.
  kib=$(( clusters * spc / 2 + 2 * (clusters * 2 / 1024 + 1) + 16 + 1 ))
  mkfs.fat -F 16 -s "$spc" -C "$image" "$kib" >/dev/null
  MTOOLS_SKIP_CHECK=1 mcopy -s -m -Q -i "$image" "$source"/* ::/
  touch "$image.done"
}

# Alternating rounds of the floor (the array `floor`) and `telvo /S` (the
# array `lister`), on all cores and on one, and their table. DESCRIPTION
# names the tree.
bench_shape() {
  local name=$1 description=$2 load_before load_after i
  rm -f "$work"/s_*
  "${floor[@]}" >/dev/null 2>&1 </dev/null || true
  "${lister[@]}" >/dev/null 2>&1 </dev/null || true
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  for ((i = 0; i < runs; i++)); do
    timed s_floor "${floor[@]}"
    timed s_telvo "${lister[@]}"
    timed s_floor1 "${one[@]}" "${floor[@]}"
    timed s_telvo1 "${one[@]}" "${lister[@]}"
  done
  load_after=$(cut -d' ' -f1-3 /proc/loadavg)
  echo
  echo "shape $name: $description"
  printf '  %-5s %-20s %10s %7s %13s %7s %13s %10s\n' cores command "median ms" ratio "processor ms" ratio "spread ms" "peak KiB"
  local cores command rss
  for cores in all one; do
    local suffix="" pin=()
    [ "$cores" = one ] && suffix=1 pin=("${one[@]}")
    local m_floor c_floor
    m_floor=$(median "$work/s_floor$suffix")
    c_floor=$(median "$work/s_floor$suffix.cpu")
    for command in floor telvo; do
      local f="$work/s_$command$suffix" label
      if [ "$command" = floor ]; then
        label=$(basename "${floor[0]}")
        rss=$(peak_kib "${pin[@]}" "${floor[@]}")
      else
        label="telvo /S"
        [ "$name" = image ] && label="telvo A: /S"
        rss=$(peak_kib "${pin[@]}" "${lister[@]}")
      fi
      printf '  %-5s %-20s %10s %7s %13s %7s %13s %10s\n' "$cores" "$label" "$(ms "$(median "$f")")" \
        "$(ratio "$(median "$f")" "$m_floor")" "$(ms "$(median "$f.cpu")")" "$(ratio "$(median "$f.cpu")" "$c_floor")" \
        "$(spread "$f")" "$rss"
      [ "$cores" = all ] && [ "$command" = telvo ] && echo "$rss" >"$work/shape_rss"
    done
  done
  echo "  load average (1, 5, 15 min): $load_before before, $load_after after"
}

count_dirs() { find "$1" -type d | wc -l; }
empty="$scratch/empty"
mkdir -p "$empty"

if [[ $shapes == *" real "* ]]; then
  packages=$(dpkg-query -W -f '${Package} ${Version}\n' 2>/dev/null | md5sum | cut -c1-8)
  sources_stamp=$(echo "$real_sources" | md5sum | cut -c1-4)
  tree="$scratch/real-$real_files-$shape_stamp-$packages$sources_stamp"
  # shellcheck disable=SC2086  # the sources are words
  make_tree "$tree" real-names "$real_files" $real_sources
  floor=("$minimal" "$tree")
  lister=(env TELVO_DRIVE_C="$tree" "$telvo" /S)
  bench_shape real "$real_files files in $(count_dirs "$tree") directories, real names from $real_sources and made documents ($tree)"
fi

if [[ $shapes == *" small "* ]]; then
  for files in $small_sizes; do
    tree="$scratch/small-$files-$shape_stamp"
    make_tree "$tree" small-dirs "$files"
    floor=("$minimal" "$tree")
    lister=(env TELVO_DRIVE_C="$tree" "$telvo" /S)
    bench_shape small "$files files in $(count_dirs "$tree") directories ($tree)"
  done
fi

if [[ $shapes == *" flat "* ]]; then
  tree="$scratch/flat-$flat_files-$shape_stamp"
  make_tree "$tree" flat "$flat_files"
  floor=("$minimal" "$tree")
  lister=(env TELVO_DRIVE_C="$tree" "$telvo" /S)
  bench_shape flat "$flat_files files in one directory ($tree)"
  rss_flat=$(cat "$work/shape_rss")
  rss_empty=$(peak_kib TELVO_DRIVE_C="$empty" "$telvo" /S)
  echo "  memory per entry: ($rss_flat KiB - $rss_empty KiB on an empty directory) / $flat_files = $(awk -v a="$rss_flat" -v b="$rss_empty" -v n="$flat_files" 'BEGIN { printf "%.1f", (a - b) * 1024 / n }') bytes"
fi

if [[ $shapes == *" image "* ]]; then
  source="$scratch/image-source-$image_files-$shape_stamp"
  make_tree "$source" image-source "$image_files"
  image="$source.img"
  make_image "$source" "$image"
  floor=("$image_floor" "$image")
  # C: is an empty directory, so the working directory costs nothing.
  lister=(env TELVO_DRIVE_A="$image" TELVO_DRIVE_C="$empty" "$telvo" A: /S)
  bench_shape image "$image_files files in $(count_dirs "$source") directories on a FAT16 image of $(( $(stat -c %s "$image") / 1048576 )) MiB, $(( $(od -An -tu1 -j13 -N1 "$image") / 2 )) KiB clusters ($image)"
fi

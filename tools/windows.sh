#!/usr/bin/env bash
# The Windows build: telvo.exe and telvo-morun.exe cross-built with
# MinGW-w64 (static, for a bare Windows), their tests run by ctest under
# Wine, telvo.exe compared byte for byte with the Linux telvo, a real
# directory listed through a Windows drive letter with the short names its
# volume keeps, and build-windows/telvo-windows.zip: the two programs, the
# manual pages as text and a README for Windows users. Installs what it
# needs with apt-get when run as root. TELVO_WINDOWS_BUILD_DIR names another
# build directory.
set -euo pipefail
TELVO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$TELVO_ROOT/tools/deps.sh"
telvo_need_packages cmake g++ make nlohmann-json3-dev g++-mingw-w64-x86-64-posix wine wine64 googletest \
  man-db groff-base zip

build="${TELVO_WINDOWS_BUILD_DIR:-$TELVO_ROOT/build-windows}"
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all
wine=$(command -v wine || command -v wine64)

# The Linux telvo and fixture generator the comparison runs against.
telvo_build "$TELVO_ROOT/build" -DTELVO_TESTS=OFF
echo "== Windows build" >&2
telvo_build "$build" -DCMAKE_TOOLCHAIN_FILE="$TELVO_ROOT/cmake/mingw-w64-x86_64.cmake" -DTELVO_TESTS=ON
# A new prefix is finished by the server after wineboot returns; until it
# is, the first tests started in parallel can fail to start at all.
[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true

echo "== Tests under Wine" >&2
(cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 300 | tail -3)

echo "== telvo.exe against the Linux telvo" >&2
"$TELVO_ROOT/tools/windows_compare.sh" "$TELVO_ROOT/build/telvo" "$build/telvo.exe" "$TELVO_ROOT/build/telvo-fixtures"

echo "== A real directory through its drive letter" >&2
# Its own name is a short name already, so the DOS path is the host path.
demo=$(mktemp -d /tmp/twXXXXXX)
trap 'rm -rf "$demo"' EXIT
mkdir "$demo/Old Documents"
printf 'minutes\n' >"$demo/Old Documents/Meeting minutes 1993.txt"
printf 'x\n' >"$demo/SHORT.TXT"
# The final "\" names the directory itself.
dosDir=$(LC_CTYPE=C.UTF-8 winepath -w "$demo" | tr -d '\r')
listing=$(LC_CTYPE=C.UTF-8 TELVO_ENCODING=utf-8 TELVO_LANG=en "$wine" "$build/telvo.exe" "$dosDir\\" /S </dev/null)
printf '%s\n' "$listing"
# The volume's short name of the long file name, as Windows reports it,
# must be the name in the listing (DIR's form: the name, then the extension
# in its own column).
short=$(LC_CTYPE=C.UTF-8 winepath -s "$dosDir\\Old Documents\\Meeting minutes 1993.txt" | tr -d '\r')
short=${short##*\\}
row=$(printf '%-8s.%-3s' "${short%.*}" "${short##*.}")
if ! grep -qF -- "$row" <<<"$listing"; then
  echo "windows.sh: the listing does not show the volume's short name $short" >&2
  exit 1
fi
echo "The volume's short name $short is the listed name." >&2

echo "== The zip" >&2
pack="$build/telvo-windows"
rm -rf "$pack" "$build/telvo-windows.zip"
mkdir -p "$pack"
cp "$build/telvo.exe" "$build/telvo-morun.exe" "$pack/"
# Without the symbols of the debug build, as the Linux package is.
x86_64-w64-mingw32-strip --strip-unneeded "$pack/telvo.exe" "$pack/telvo-morun.exe"
# Text with CRLF line ends, as Windows editors expect.
crlf() { sed 's/$/\r/'; }
for page in telvo telvo-morun; do
  MANWIDTH=80 man -l "$TELVO_ROOT/man/$page.1" 2>/dev/null | crlf >"$pack/$page.txt"
  LANG=C.UTF-8 MANWIDTH=80 man -l "$TELVO_ROOT/man/ja/$page.1" 2>/dev/null | crlf >"$pack/$page.ja.txt"
done
crlf <"$TELVO_ROOT/packaging/README-windows.txt" >"$pack/README-windows.txt"
crlf <"$TELVO_ROOT/LICENSE" >"$pack/LICENSE.txt"
(cd "$pack" && zip -q -X "$build/telvo-windows.zip" ./*)
unzip -l "$build/telvo-windows.zip"

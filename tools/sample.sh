#!/usr/bin/env bash
# Builds telvo, writes the bundled sample tree (made by our own fixture
# generator) and lists it with /S, as drive C:.
set -euo pipefail
TELVO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$TELVO_ROOT/tools/deps.sh"
telvo_need_packages cmake g++ make
telvo_build "$TELVO_ROOT/build" -DTELVO_TESTS=OFF
sample="$TELVO_ROOT/build/sample"
rm -rf "$sample"
"$TELVO_ROOT/build/telvo-fixtures" sample "$sample"
TELVO_DRIVE_C="$sample" TZ=UTC "$TELVO_ROOT/build/telvo" /S

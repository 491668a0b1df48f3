#!/usr/bin/env bash
# Builds telvo with its tests and runs them all. Extra arguments go to cmake;
# TELVO_BUILD_DIR names another build directory (CI's sanitizer build).
set -euo pipefail
TELVO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$TELVO_ROOT/tools/deps.sh"
telvo_need_packages cmake g++ make libgtest-dev libgmock-dev mtools dosfstools man-db groff-base
build="$TELVO_ROOT/${TELVO_BUILD_DIR:-build-test}"
telvo_build "$build" -DTELVO_TESTS=ON "$@"
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 300

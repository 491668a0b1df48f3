#!/usr/bin/env bash
# Builds telvo with its tests and runs them all.
set -euo pipefail
TELVO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$TELVO_ROOT/tools/deps.sh"
telvo_need_packages cmake g++ make libgtest-dev libgmock-dev
telvo_build "$TELVO_ROOT/build-test" -DTELVO_TESTS=ON "$@"
cd "$TELVO_ROOT/build-test"
ctest --output-on-failure -j"$(nproc)" --timeout 300

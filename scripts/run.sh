#!/usr/bin/env bash
# Sets up, builds the release configuration and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
if [ -x build/release/tools/gos ]; then
  exec build/release/tools/gos "${@:-inspect}"
else
  exec build/release/tools/gos_demo "$@"
fi

#!/usr/bin/env bash
# Sets up, builds the release configuration and runs the main job: the gos tool on the sample
# prefab (inspect it, then place 100 instances in a world). Arguments, when given, are passed to
# gos instead (./scripts/run.sh validate examples/prefabs/turret.prefab).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
if [ "$#" -gt 0 ]; then
  exec build/release/tools/gos "$@"
fi
build/release/tools/gos inspect
exec build/release/tools/gos instantiate --count 100

#!/usr/bin/env bash
# Installs the package into a fresh prefix and builds a game's content project (prefab_checks/)
# that checks its prefabs with gos_add_prefab_checks() under Ninja, as a game team would: the
# first build checks every prefab, a second build does nothing, editing a nested prefab re-checks
# exactly the prefabs that nest it, and a broken prefab fails the build with gos's line for it.
#   run_prefab_checks.sh BUILD_DIR SOURCE_DIR WORK_DIR
set -euo pipefail
build=$1
source=$2
work=$3
project=$work/project

rm -rf "$work"
mkdir -p "$work"
fail() {
  echo "run_prefab_checks.sh: $*"
  exit 1
}
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install failed"; }
module=$(find "$work/prefix" -name 'libgos_sample_module.so')
[ -n "$module" ] || fail "the install holds no sample module"
cp -R "$source/tests/consumer/prefab_checks" "$project"
cmake -S "$project" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" -DGAME_MODULE="$module" \
  > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure failed"; }

# build NAME STATUS: builds, expecting the status; its output in $work/NAME.log.
build() {
  local status=0
  ninja -C "$work/build" > "$work/$1.log" 2>&1 || status=$?
  if [ "$status" != "$2" ]; then
    cat "$work/$1.log"
    fail "build '$1' ended with status $status, not $2"
  fi
}
# checked NAME EXPECTED...: the prefabs build NAME checked, by file name, sorted, are EXPECTED.
checked() {
  local name=$1
  shift
  local actual expected
  actual=$(sed -n 's|.*Checking prefab .*/prefabs/||p' "$work/$name.log" | sort | tr '\n' '|')
  expected=$(printf '%s\n' "$@" | sed '/^$/d' | sort | tr '\n' '|')
  if [ "$actual" != "$expected" ]; then
    cat "$work/$name.log"
    fail "build '$name' checked '$actual', expected '$expected'"
  fi
}
# up_to_date NAME: nothing is left to do.
up_to_date() {
  ninja -C "$work/build" -n > "$work/$1.log" 2>&1
  grep -q '^ninja: no work to do\.$' "$work/$1.log" || { cat "$work/$1.log"; fail "$1: the build is not up to date"; }
}

build first 0
checked first base.prefab squad.prefab "parts/drone unit.prefab" lamp.prefab
up_to_date second

# The drone is nested in the squad, which the base nests: a change to it re-checks all three.
touch "$project/prefabs/parts/drone unit.prefab"
build drone_touched 0
checked drone_touched base.prefab squad.prefab "parts/drone unit.prefab"
up_to_date after_drone

touch "$project/prefabs/squad.prefab"
build squad_touched 0
checked squad_touched base.prefab squad.prefab
up_to_date after_squad

# A value that does not convert: the build fails with the line that names it, and the stamp of the
# broken prefab is gone, so the next build checks it again.
cp "$project/prefabs/parts/drone unit.prefab" "$work/drone.good"
sed -i 's|<value>1</value>|<value>abc</value>|' "$project/prefabs/parts/drone unit.prefab"
build broken 1
problem="$project/prefabs/parts/drone unit.prefab:16:11: game object 'Drone' (2d7c5e30-8192-4a4c-9e63-4fa071829d23): component 'Transform': property 'scale': 'abc' does not convert to float"
grep -qxF "$problem" "$work/broken.log" || { cat "$work/broken.log"; fail "the build did not report: $problem"; }
if grep -q 'lamp.prefab' "$work/broken.log"; then
  cat "$work/broken.log"
  fail "the broken drone re-checked the lamp, which does not nest it"
fi
cp "$work/drone.good" "$project/prefabs/parts/drone unit.prefab"
build mended 0
grep -q 'Checking prefab .*/drone unit.prefab' "$work/mended.log" || { cat "$work/mended.log"; fail "the mended drone was not checked again"; }
up_to_date after_mended
echo "run_prefab_checks.sh: checks ran when and only where their prefabs changed"

outpost.assets: \
  examples/prefabs/turret.prefab \
  examples/prefabs/drone.prefab

out/odd\ names.stamp: \
  nested\ dir/a\ b.prefab \
  hash\#1.prefab \
  cost$$5.prefab \
  back\\\ slash.prefab

// A game's own program over the library: it registers the game's component types, loads a prefab,
// places two instances of it with different overrides, reads a value back from a live component,
// edits the instance and writes the instance's overrides out as XML.
//
//   tower_defence [PREFABS_FOLDER]     (default: "prefabs" in the working directory)

#include <cstdio>
#include <string>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/file_utils.h"
#include "game_objects_serialization/host/framework/entry_point.h"
#include "game_objects_serialization/host/framework/world.h"
#include "game_objects_serialization/override_records/override_records.h"
#include "game_objects_serialization/prefab/prefab_instance.h"
#include "tower_components.h"

namespace
{

// The game objects of tower.prefab, by the uuids the prefab gives them.
const Tarn::Uuid TOWER = Tarn::Uuid::parse("7a1c3e52-0d4b-4f8e-9a61-3c2b5d8e9f01");
const Tarn::Uuid GUN = Tarn::Uuid::parse("b84f2d17-6e3a-4c95-8d20-1f7e4a9c6b32");

// Each placed instance has a uuid of its own; a level file would store it beside the overrides.
const Tarn::Uuid NORTH = Tarn::Uuid::parse("0b7e4c1a-5f2d-4e83-a9b6-2c1d3e4f5a60");
const Tarn::Uuid SOUTH = Tarn::Uuid::parse("c3d2e1f0-a9b8-4c7d-8e6f-5a4b3c2d1e0f");

/// The instance at the south gate differs from the prefab by its beacon's label and the
/// projectile its gun fires.
const char* SOUTH_OVERRIDES = R"(<Overrides>
  <GameObject>
    <UUID>7a1c3e52-0d4b-4f8e-9a61-3c2b5d8e9f01</UUID>
    <component>
      <type>Beacon</type>
      <propertyOverride><name>label</name><newValue><value>south gate</value></newValue></propertyOverride>
    </component>
  </GameObject>
  <GameObject>
    <UUID>b84f2d17-6e3a-4c95-8d20-1f7e4a9c6b32</UUID>
    <component>
      <type>Turret</type>
      <propertyOverride><name>projectile</name><newValue><value>projectiles/flame.projectile</value></newValue></propertyOverride>
    </component>
  </GameObject>
</Overrides>)";

/// The live component of type T on the game object (null when it has none).
template <class T>
const T* liveComponent(const Tarn::Kiln::World& world, Tarn::Kiln::GameObject gameObject)
{
    return static_cast<const T*>(
        world.getGameObjectManager().getComponent(gameObject, Tarn::Kiln::NativeComponent<T>::getType()));
}

void describe(const char* name, const Tarn::Kiln::World& world, const Tarn::PrefabInstance& instance)
{
    const Tarn::Kiln::GameObjectManager& objects = world.getGameObjectManager();
    const Tarn::Kiln::GameObject tower = instance.getGameObject(TOWER);
    const Tarn::Kiln::GameObject gun = instance.getGameObject(GUN);
    const tower::Health::Config& health = liveComponent<tower::Health>(world, tower)->config();
    const tower::Beacon::Config& beacon = liveComponent<tower::Beacon>(world, tower)->config();
    const tower::Turret::Config& turret = liveComponent<tower::Turret>(world, gun)->config();
    std::printf("%s: %s has %d hit points, armour %.1f, faction '%s', beacon '%s'\n", name,
                objects.getName(tower).c_str(), health.hitPoints, health.armour, health.faction.c_str(),
                beacon.label.c_str());
    std::printf("%s: %s under %s aims %.0f units with %zu barrels (%.0f damage each), mounted on %s, fires %s\n", name,
                objects.getName(gun).c_str(), objects.getName(world.getHierarchyManager().getParent(gun)).c_str(),
                turret.aim.range, turret.barrels.size(), turret.barrels.empty() ? 0.0F : turret.barrels[0].damage,
                objects.getName(turret.mount.getGameObject()).c_str(), turret.projectile.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "prefabs";
    const tower::GameModule module;

    // Every problem of the load has been reported through the message facility (stderr here).
    const Tarn::Prefab::LoadResult loaded = Tarn::Prefab::load(folder + "/tower.prefab");
    if (!loaded || !loaded.problems.empty())
    {
        return 1;
    }
    std::printf("tower.prefab: %zu game objects\n", loaded.prefab->getGameObjects().size());

    Tarn::Kiln::EntryPoint& entryPoint = Tarn::Kiln::EntryPoint::instance();
    Tarn::Kiln::World& world = entryPoint.createWorld("tower defence");

    const Tarn::SmartPointer<Tarn::OverrideRecords> northOverrides =
        Tarn::OverrideRecords::create(Tarn::FS::Utils::openXmlSection(folder + "/north.overrides.xml"));
    const Tarn::SmartPointer<Tarn::OverrideRecords> southOverrides = Tarn::OverrideRecords::create(SOUTH_OVERRIDES);
    if (!northOverrides || !southOverrides)
    {
        return 1;
    }
    Tarn::PrefabInstance north = loaded.prefab->instantiate(world, NORTH, northOverrides);
    Tarn::PrefabInstance south = loaded.prefab->instantiate(world, SOUTH, southOverrides);
    describe("north", world, north);
    describe("south", world, south);

    // A value read back from a live component, then edited on the instance: the live component is
    // replaced by one made with the new value, and the instance keeps the change as an override.
    const int hitPoints = liveComponent<tower::Health>(world, south.getGameObject(TOWER))->config().hitPoints;
    south.setProperty(TOWER, "Health", "hitPoints", stel::Variant(hitPoints - 150));
    // A native configuration is edited as itself through its reflected view.
    south.editComponent(GUN, "Turret",
                        [](lumo::ReflectedObject& config)
                        {
                            auto& turret = *static_cast<tower::Turret::Config*>(config.instance());
                            turret.aim.range = 20.0F;
                            turret.barrels.push_back(tower::Barrel{12.0F, 2.0F});
                        });
    std::printf("south edited: %d hit points (was %d)\n",
                liveComponent<tower::Health>(world, south.getGameObject(TOWER))->config().hitPoints, hitPoints);
    describe("south", world, south);
    describe("north", world, north);

    // The overrides to store with the south instance.
    const Tarn::DataSectionPtr section(new Tarn::XMLSection("Overrides"));
    south.getOverrides().serialize(section);
    std::printf("%s", std::string(section->asBinary()->view()).c_str());

    entryPoint.destroyWorld(world.getId());
    return 0;
}

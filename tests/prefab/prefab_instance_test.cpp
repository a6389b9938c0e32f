// Placed instances of one prefab: each with its own overrides and links, under a parent, edited,
// reverted, moved over to a changed prefab and removed.

#include "game_objects_serialization/prefab/prefab_instance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_objects_serialization/descriptors/hierarchy_component.h"
#include "game_objects_serialization/host/framework/hierarchy_manager.h"
#include "tests/common/section_text.h"
#include "tests/descriptors/descriptor_fixture.h"

using gos_test::SampleParentComponent;
using gos_test::SampleUnitComponent;
using gos_test::UNIT;
using Tarn::OverrideRecords;
using Tarn::Prefab;
using Tarn::PrefabInstance;
using Tarn::SmartPointer;
using Tarn::Uuid;
using Tarn::Kiln::EGameObjectState;
using Tarn::Kiln::GameObject;

namespace
{

// Entry uuids of PREFAB, used as keys for an instance's game objects. Each instance combines them
// with its own uuid to key its created objects.
const Uuid BASE = Uuid::parse("11111111-1111-4111-8111-111111111111");
const Uuid ARM = Uuid::parse("22222222-2222-4222-8222-222222222222");
const Uuid LAMP = Uuid::parse("33333333-3333-4333-8333-333333333333");

/// Base at the top; Arm under Base through its "Hierarchy" link, its unit's squad leader aiming at
/// Base; Lamp under Arm, inactive by default, with a parent link to Base.
const std::string PREFAB = R"(<prefab>
  <GameObjects>
    <GameObject><name>Base</name><UUID>11111111-1111-4111-8111-111111111111</UUID></GameObject>
    <GameObject><name>Arm</name><UUID>22222222-2222-4222-8222-222222222222</UUID></GameObject>
    <GameObject><name>Lamp</name><UUID>33333333-3333-4333-8333-333333333333</UUID><flags>8</flags></GameObject>
  </GameObjects>
  <components>
    <ComponentPool><type>Hierarchy</type>
      <component><objectIndex>1</objectIndex><config>
        <property><name>Parent</name><link>11111111-1111-4111-8111-111111111111</link></property></config></component>
      <component><objectIndex>2</objectIndex><config>
        <property><name>Parent</name><link>22222222-2222-4222-8222-222222222222</link></property></config></component>
    </ComponentPool>
    <ComponentPool><type>SampleUnit</type>
      <component><objectIndex>0</objectIndex><config>
        <property><name>health</name><value>500</value></property></config></component>
      <component><objectIndex>1</objectIndex><config>
        <property><name>title</name><value>arm</value></property>
        <property><name>squad</name><object><property><name>leader</name><object>
          <property><name>target</name><link>11111111-1111-4111-8111-111111111111</link></property>
        </object></property></object></property>
      </config></component>
    </ComponentPool>
    <ComponentPool><type>SampleParent</type>
      <component><objectIndex>2</objectIndex><config>
        <property><name>Parent</name><link>11111111-1111-4111-8111-111111111111</link></property></config></component>
    </ComponentPool>
  </components>
</prefab>
)";

/// Overrides of the base's health.
SmartPointer<OverrideRecords> healthOverride(int health)
{
    // Builds an override set that changes only the SampleUnit health of Base, with the number
    // spliced into the XML text. One set can be passed to several instances.
    return OverrideRecords::create(R"(<Overrides><GameObject><UUID>11111111-1111-4111-8111-111111111111</UUID>
      <component><type>SampleUnit</type><propertyOverride><name>health</name><newValue><value>)" +
                                   std::to_string(health) + R"(</value></newValue></propertyOverride></component>
    </GameObject></Overrides>)");
}

// A fixture that adds the Hierarchy type, so the Hierarchy pools in the test prefabs make parent
// links, plus helpers that load prefabs and read configs, health, parents and serialized
// overrides.
class PrefabInstanceTest : public gos_test::DescriptorFixture
{
protected:
    void SetUp() override
    {
        DescriptorFixture::SetUp();
        // Registered in SetUp, before any test loads a prefab that uses the Hierarchy pool.
        registerType<Tarn::Kiln::HierarchyComponent>("Hierarchy", Tarn::Kiln::ComponentOptions(0x23u));
    }

    // Loads under the name "test.prefab", which the warnings checked later quote. A failed load or
    // any reported problem fails the test, and the returned prefab is then null.
    SmartPointer<const Prefab> load(const std::string& text = PREFAB)
    {
        const Prefab::LoadResult loaded = Prefab::load(gos_test::parseSection(text), {"test.prefab", nullptr});
        EXPECT_TRUE(loaded) << loaded.error;
        EXPECT_TRUE(loaded.problems.empty());
        return loaded.prefab;
    }

    template <class T>
    const T* component(GameObject gameObject)
    {
        // Finds the component by the type registered for T; it gives null when the game object
        // lacks that component.
        return static_cast<const T*>(objects().getComponent(gameObject, Tarn::Kiln::NativeComponent<T>::getType()));
    }

    // Reports a failure and returns -1 when the game object has no SampleUnit, so callers need not
    // check for null.
    int health(GameObject gameObject)
    {
        const SampleUnitComponent* unit = component<SampleUnitComponent>(gameObject);
        EXPECT_NE(unit, nullptr);
        return unit ? unit->config().health : -1;
    }

    GameObject parentOf(GameObject gameObject) { return world().getHierarchyManager().getParent(gameObject); }

    // Serializes the overrides into a fresh <Overrides /> section and renders it, so the overrides
    // of two instances can be compared as text.
    std::string overridesText(const PrefabInstance& instance)
    {
        const Tarn::DataSectionPtr section = gos_test::parseSection("<Overrides />");
        instance.getOverrides().serialize(section);
        return gos_test::renderSection(section);
    }
};

// Only the first instance gets health 900. Both must come out with three game objects whose
// hierarchy, SampleUnit link, SampleParent link and active flags refer to their own objects only.
TEST_F(PrefabInstanceTest, TwoInstances_EachWithItsOverridesLinksAndHierarchy)
{
    const SmartPointer<const Prefab> prefab = load();
    const Uuid firstUuid = Uuid::generate();
    const PrefabInstance first = prefab->instantiate(world(), firstUuid, healthOverride(900));
    const PrefabInstance second = prefab->instantiate(world(), Uuid::generate());

    for (const PrefabInstance* instance : {&first, &second})
    {
        ASSERT_EQ(instance->getGameObjects().size(), 3U);
        const GameObject base = instance->getGameObject(BASE);
        const GameObject arm = instance->getGameObject(ARM);
        const GameObject lamp = instance->getGameObject(LAMP);
        // Links and hierarchy stay inside the instance.
        EXPECT_EQ(parentOf(base), GameObject());
        EXPECT_EQ(parentOf(arm), base);
        EXPECT_EQ(parentOf(lamp), arm);
        EXPECT_EQ(component<SampleUnitComponent>(arm)->config().squad.leader.target.getGameObject(), base);
        EXPECT_EQ(component<SampleParentComponent>(lamp)->config().parent.getGameObject(), base);
        EXPECT_TRUE(objects().getGameObjectFlag(base, EGameObjectState::ACTIVE));
        EXPECT_FALSE(objects().getGameObjectFlag(lamp, EGameObjectState::ACTIVE));
        EXPECT_TRUE(objects().getGameObjectFlag(lamp, EGameObjectState::INACTIVE_BY_DEFAULT));
    }
    EXPECT_EQ(health(first.getGameObject(BASE)), 900);
    EXPECT_EQ(health(second.getGameObject(BASE)), 500);
    // The created objects map keys each game object by Uuid::combine of the instance uuid and the
    // entry uuid.
    EXPECT_EQ(first.getCreatedObjects().at(Uuid::combine(firstUuid, ARM)), first.getGameObject(ARM));
    // An unknown uuid and index 3, one past the last entry, both give an empty GameObject.
    EXPECT_EQ(first.getGameObject(Uuid::generate()), GameObject());
    EXPECT_EQ(first.getGameObjectAt(3), GameObject());
    // capture collects logged lines; this test expects none.
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(PrefabInstanceTest, LoadLeavingValuesOut_FirstInstanceStoresThem)
{
    // Loaded with the third option set to false. Health must still come from the prefab for an
    // instance without overrides, whatever the first instance was given.
    const Prefab::LoadResult loaded = Prefab::load(gos_test::parseSection(PREFAB), {"test.prefab", nullptr, false});
    ASSERT_TRUE(loaded) << loaded.error;

    const PrefabInstance first = loaded.prefab->instantiate(world(), Uuid::generate(), healthOverride(900));
    const PrefabInstance second = loaded.prefab->instantiate(world(), Uuid::generate());
    EXPECT_EQ(health(first.getGameObject(BASE)), 900);
    // The values stored by the first instance are the prefab's, not the first instance's.
    EXPECT_EQ(health(second.getGameObject(BASE)), 500);
    // The first instance's overrides must serialize exactly like those of an instance of a
    // normally loaded prefab given the same health override.
    EXPECT_EQ(overridesText(first), overridesText(load()->instantiate(world(), Uuid::generate(), healthOverride(900))));
    EXPECT_TRUE(capture.lines().empty());
}

// Base, the only entry without a Hierarchy parent, goes under the holder. Arm and Lamp keep their
// parents from the prefab.
TEST_F(PrefabInstanceTest, Parent_TakesTheTopGameObjectsOnly)
{
    const SmartPointer<const Prefab> prefab = load();
    const GameObject holder = newGameObject("holder");
    const PrefabInstance instance = prefab->instantiate(world(), Uuid::generate(), nullptr, holder);
    EXPECT_EQ(instance.getParent(), holder);
    EXPECT_EQ(parentOf(instance.getGameObject(BASE)), holder);
    EXPECT_EQ(parentOf(instance.getGameObject(ARM)), instance.getGameObject(BASE));
    EXPECT_EQ(parentOf(instance.getGameObject(LAMP)), instance.getGameObject(ARM));
}

// Both instances share one override set; the edits below must reach only the edited instance's own
// overrides and game objects.
TEST_F(PrefabInstanceTest, Edits_KeptAsTheInstancesOverridesAndRevertable)
{
    const SmartPointer<const Prefab> prefab = load();
    const SmartPointer<OverrideRecords> shared = healthOverride(900);
    PrefabInstance edited = prefab->instantiate(world(), Uuid::generate(), shared);
    const PrefabInstance other = prefab->instantiate(world(), Uuid::generate(), shared);

    // editComponent passes the component's reflected config to the callback; speed is not in the
    // shared overrides.
    ASSERT_TRUE(edited.setProperty(ARM, UNIT, "title", stel::Variant(std::string("long arm"))));
    ASSERT_TRUE(edited.editComponent(BASE, UNIT,
                                     [](lumo::ReflectedObject& config)
                                     { ASSERT_TRUE(config.findPropertyByName("speed").set(stel::Variant(2.5F))); }));
    // Live at once, and in this instance only; the shared set is left alone.
    EXPECT_EQ(component<SampleUnitComponent>(edited.getGameObject(ARM))->config().title, "long arm");
    EXPECT_EQ(component<SampleUnitComponent>(edited.getGameObject(BASE))->config().speed, 2.5F);
    EXPECT_EQ(health(edited.getGameObject(BASE)), 900);
    EXPECT_EQ(component<SampleUnitComponent>(other.getGameObject(ARM))->config().title, "arm");
    // No ARM record in the shared set shows that the edit went into the instance's own set.
    EXPECT_FALSE(shared->getComponentRecord(ARM, UNIT));
    // The replaced component still resolves its link inside its instance.
    EXPECT_EQ(component<SampleUnitComponent>(edited.getGameObject(ARM))->config().squad.leader.target.getGameObject(),
              edited.getGameObject(BASE));
    EXPECT_EQ(edited.getOverrides().getComponentRecord(ARM, UNIT)->getRecord("title")->readString("value"), "long arm");
    // BASE's SampleUnit record holds two overrides: health from the shared set and speed from the
    // edit.
    EXPECT_EQ(edited.getOverrides().getComponentRecord(BASE, UNIT)->size(), 2U);

    // Reverting health brings back the prefab's 500 and leaves the speed override in place.
    ASSERT_TRUE(edited.revertProperty(BASE, UNIT, "health"));
    EXPECT_EQ(health(edited.getGameObject(BASE)), 500);
    EXPECT_EQ(component<SampleUnitComponent>(edited.getGameObject(BASE))->config().speed, 2.5F);
    EXPECT_FALSE(edited.getOverrides().getComponentRecord(BASE, UNIT)->hasRecord("health"));
    // Reverting what is not overridden changes nothing; reverting the last override of a game
    // object takes its record away.
    EXPECT_TRUE(edited.revertProperty(BASE, UNIT, "title"));
    EXPECT_TRUE(edited.revertProperty(ARM, UNIT, "title"));
    // title was ARM's only override, so the game object's whole record is removed.
    EXPECT_FALSE(edited.getOverrides().hasRecord(ARM));
    EXPECT_EQ(component<SampleUnitComponent>(edited.getGameObject(ARM))->config().title, "arm");

    // revertAll empties the overrides and speed falls back to 1.5, since the prefab sets no speed
    // for Base. The other instance, on the shared set, still has 900.
    edited.revertAll();
    EXPECT_TRUE(edited.getOverrides().empty());
    EXPECT_EQ(component<SampleUnitComponent>(edited.getGameObject(BASE))->config().speed, 1.5F);
    EXPECT_EQ(health(other.getGameObject(BASE)), 900);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(PrefabInstanceTest, EditBackToThePrefabValue_StaysAnOverride)
{
    // What the instance overrode stays overridden, even with the prefab's value: reverting is what
    // takes an override away.
    const SmartPointer<const Prefab> prefab = load();
    PrefabInstance instance = prefab->instantiate(world(), Uuid::generate(), healthOverride(900));
    // Health set to 500, the prefab's own value: the override stays, now holding 500, as the
    // serialized text shows.
    ASSERT_TRUE(instance.setProperty(BASE, UNIT, "health", stel::Variant(500)));
    EXPECT_EQ(overridesText(instance), R"(<Overrides>
  <GameObject>
    <UUID>11111111-1111-4111-8111-111111111111</UUID>
    <component>
      <type>SampleUnit</type>
      <propertyOverride>
        <name>health</name>
        <newValue>
          <value>500</value>
        </newValue>
      </propertyOverride>
    </component>
  </GameObject>
</Overrides>
)");
    // A property never overridden and set to the prefab's value is no override.
    ASSERT_TRUE(instance.setProperty(ARM, UNIT, "title", stel::Variant(std::string("arm"))));
    // Neither the overrides nor the prefab change title here, so no record is added for ARM.
    EXPECT_FALSE(instance.getOverrides().hasRecord(ARM));
}

TEST_F(PrefabInstanceTest, EditsOfWhatTheInstanceLacks_RefusedWithAWarning)
{
    const SmartPointer<const Prefab> prefab = load();
    const Uuid instanceUuid = Uuid::parse("44444444-4444-4444-8444-444444444444");
    PrefabInstance instance = prefab->instantiate(world(), instanceUuid);
    const Uuid stranger = Uuid::parse("55555555-5555-4555-8555-555555555555");
    // A uuid that no entry has and a component that Lamp lacks are both refused. Each warning
    // names the instance uuid and "test.prefab", and the revert warning also names the game
    // object.
    EXPECT_FALSE(instance.setProperty(stranger, UNIT, "health", stel::Variant(1)));
    EXPECT_FALSE(instance.revertProperty(LAMP, UNIT, "health"));
    EXPECT_EQ(
        capture.lines(),
        (std::vector<std::string>{
            "4||Cannot edit the instance 44444444-4444-4444-8444-444444444444: its prefab 'test.prefab' has no game "
            "object 55555555-5555-4555-8555-555555555555.",
            "4||Cannot revert the instance 44444444-4444-4444-8444-444444444444: game object 'Lamp' "
            "(33333333-3333-4333-8333-333333333333) of its prefab 'test.prefab' has no component 'SampleUnit'.",
        }));
    // A property the configuration lacks, or a value it refuses, is no edit.
    EXPECT_FALSE(instance.setProperty(BASE, UNIT, "armour", stel::Variant(1)));
    // The refused "armour" edit leaves no override and does not touch health.
    EXPECT_TRUE(instance.getOverrides().empty());
    EXPECT_EQ(health(instance.getGameObject(BASE)), 500);
    // An empty instance has nothing to edit.
    PrefabInstance none;
    // A default-constructed instance has no prefab or game objects, so every edit is refused.
    EXPECT_FALSE(none.setProperty(BASE, UNIT, "health", stel::Variant(1)));
    EXPECT_TRUE(none.getGameObjects().empty());
}

// setOverrides applies to the game objects already placed instead of making new ones: the base
// handle and the hierarchy stay, health follows the set, and null takes it back to 500. The world
// still holds three game objects.
TEST_F(PrefabInstanceTest, SetOverrides_UpdatesTheLiveComponents)
{
    const SmartPointer<const Prefab> prefab = load();
    PrefabInstance instance = prefab->instantiate(world(), Uuid::generate());
    const GameObject base = instance.getGameObject(BASE);
    instance.setOverrides(healthOverride(42));
    EXPECT_EQ(instance.getGameObject(BASE), base);
    EXPECT_EQ(health(base), 42);
    EXPECT_EQ(parentOf(instance.getGameObject(ARM)), base);
    instance.setOverrides(nullptr);
    EXPECT_EQ(health(base), 500);
    EXPECT_EQ(objects().getGameObjectCount(), 3U);
}

TEST_F(PrefabInstanceTest, UpdateToAChangedPrefab_KeepsMatchingGameObjects)
{
    const SmartPointer<const Prefab> prefab = load();
    const GameObject holder = newGameObject("holder");
    PrefabInstance instance = prefab->instantiate(world(), Uuid::generate(), healthOverride(900), holder);
    const GameObject base = instance.getGameObject(BASE);
    const GameObject arm = instance.getGameObject(ARM);
    const GameObject lamp = instance.getGameObject(LAMP);

    // The new version renames Base and drops its unit, loses Lamp, gains Crane under Base, and
    // gives Arm another title.
    const SmartPointer<const Prefab> changed = load(R"(<prefab>
  <GameObjects>
    <GameObject><name>Crane</name><UUID>66666666-6666-4666-8666-666666666666</UUID></GameObject>
    <GameObject><name>Arm</name><UUID>22222222-2222-4222-8222-222222222222</UUID></GameObject>
    <GameObject><name>Yard</name><UUID>11111111-1111-4111-8111-111111111111</UUID></GameObject>
  </GameObjects>
  <components>
    <ComponentPool><type>Hierarchy</type>
      <component><objectIndex>0</objectIndex><config>
        <property><name>Parent</name><link>11111111-1111-4111-8111-111111111111</link></property></config></component>
      <component><objectIndex>1</objectIndex><config>
        <property><name>Parent</name><link>11111111-1111-4111-8111-111111111111</link></property></config></component>
    </ComponentPool>
    <ComponentPool><type>SampleUnit</type>
      <component><objectIndex>1</objectIndex><config><property><name>title</name><value>new arm</value></property></config></component>
    </ComponentPool>
  </components>
</prefab>
)");
    // update keeps the game objects whose entry uuid is still in the new prefab: Base, although
    // renamed and moved to index 2, and Arm. It destroys Lamp and creates Crane at index 0.
    instance.update(changed);
    EXPECT_EQ(instance.getPrefab(), changed);
    EXPECT_EQ(instance.getGameObject(BASE), base);
    EXPECT_EQ(instance.getGameObject(ARM), arm);
    EXPECT_FALSE(objects().isGameObjectValid(lamp));
    EXPECT_EQ(instance.getGameObject(LAMP), GameObject());
    const GameObject crane = instance.getGameObject(Uuid::parse("66666666-6666-4666-8666-666666666666"));
    ASSERT_TRUE(objects().isGameObjectValid(crane));
    EXPECT_EQ(instance.getGameObjectAt(0), crane);
    EXPECT_EQ(objects().getName(base), "Yard");
    // Base loses its SampleUnit, and Arm takes the new prefab title because the instance never
    // overrode it.
    EXPECT_EQ(component<SampleUnitComponent>(base), nullptr);
    EXPECT_EQ(component<SampleUnitComponent>(arm)->config().title, "new arm");
    EXPECT_EQ(parentOf(crane), base);
    // Crane is placed under Base by its Hierarchy link. Base still has no Hierarchy parent and
    // stays under the holder.
    EXPECT_EQ(parentOf(base), holder);
    EXPECT_TRUE(objects().getGameObjectFlag(crane, EGameObjectState::ACTIVE));
    // The override of the component Base no longer has is reported by the game object's update.
    ASSERT_EQ(capture.lines().size(), 1U);
    EXPECT_NE(capture.lines()[0].find("component not found"), std::string::npos) << capture.lines()[0];
}

// destroy removes all three game objects and empties the map. update with no argument places them
// again from the same prefab, with the same override (health 7) and the same hierarchy.
TEST_F(PrefabInstanceTest, Destroy_RemovesTheGameObjectsAndUpdatePlacesThemAgain)
{
    const SmartPointer<const Prefab> prefab = load();
    PrefabInstance instance = prefab->instantiate(world(), Uuid::generate(), healthOverride(7));
    const GameObject base = instance.getGameObject(BASE);
    instance.destroy();
    EXPECT_FALSE(objects().isGameObjectValid(base));
    EXPECT_EQ(objects().getGameObjectCount(), 0U);
    EXPECT_TRUE(instance.getGameObjects().empty());
    instance.update();
    ASSERT_EQ(instance.getGameObjects().size(), 3U);
    EXPECT_EQ(objects().getGameObjectCount(), 3U);
    EXPECT_EQ(health(instance.getGameObject(BASE)), 7);
    EXPECT_EQ(parentOf(instance.getGameObject(ARM)), instance.getGameObject(BASE));
    EXPECT_TRUE(capture.lines().empty());
}

// References taken before destroy name the instance's own containers, which destroy empties and
// update refills, so callers may keep them across both calls.
TEST_F(PrefabInstanceTest, MapsHeldByTheCaller_FollowDestroyAndUpdate)
{
    const SmartPointer<const Prefab> prefab = load();
    const Uuid instanceUuid = Uuid::generate();
    PrefabInstance instance = prefab->instantiate(world(), instanceUuid);
    const PrefabInstance::GameObjects& byUuid = instance.getGameObjects();
    const Tarn::CreatedObjectsMap& created = instance.getCreatedObjects();
    instance.destroy();
    EXPECT_TRUE(byUuid.empty());
    EXPECT_TRUE(created.empty());
    instance.update();
    ASSERT_EQ(byUuid.size(), 3U);
    ASSERT_EQ(created.size(), 3U);
    for (const Uuid& uuid : {BASE, ARM, LAMP})
    {
        EXPECT_TRUE(objects().isGameObjectValid(byUuid.at(uuid)));
        EXPECT_EQ(byUuid.at(uuid), instance.getGameObject(uuid));
        EXPECT_EQ(created.at(Uuid::combine(instanceUuid, uuid)), instance.getGameObject(uuid));
    }
}

/// Three game objects; the third's parent link names the first by uuid.
const std::string LINKED_PREFAB = R"(<prefab><GameObjects>
  <GameObject><name>A</name><UUID>11111111-1111-4111-8111-111111111111</UUID></GameObject>
  <GameObject><name>B</name><UUID>22222222-2222-4222-8222-222222222222</UUID></GameObject>
  <GameObject><name>C</name><UUID>33333333-3333-4333-8333-333333333333</UUID></GameObject>
</GameObjects><components><ComponentPool><type>SampleParent</type><component><objectIndex>2</objectIndex>
  <config><property><name>Parent</name><link>11111111-1111-4111-8111-111111111111</link></property></config>
</component></ComponentPool></components></prefab>
)";

// Entry uuids are changed on the loaded prefab before it is instantiated. C's link, written with
// A's uuid, must reach whichever entry has that uuid at instantiation, the later one when two
// share it. When no entry has it, the link stays empty and one message is logged.
TEST_F(PrefabInstanceTest, EntryUuidsChangedAfterTheLoad_LinksFindTheEntryThatHasTheUuidNow)
{
    // A sentinel index that no entry can have, marking the cases where the link must resolve to
    // nothing.
    constexpr size_t NONE = static_cast<size_t>(-1);
    const Uuid fresh = Uuid::parse("44444444-4444-4444-8444-444444444444");
    struct Case
    {
        const char* name;
        std::vector<std::pair<size_t, Uuid>> uuids;
        /// The entry whose game object the link names; NONE: the link does not resolve.
        size_t target;
    };
    const std::vector<Case> cases{
        {"as loaded", {}, 0},
        {"A and B swapped", {{0, ARM}, {1, BASE}}, 1},
        {"B takes A's uuid: the last entry wins", {{1, BASE}}, 1},
        {"A takes a new uuid", {{0, fresh}}, NONE},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Cleared on each pass so that every case checks only the lines it logged itself.
        capture.clear();
        const SmartPointer<const Prefab> prefab = load(LINKED_PREFAB);
        for (const auto& [index, uuid] : test.uuids)
        {
            // The entries of a const Prefab still accept setUuid, so the same loaded prefab is
            // reused with new uuids.
            prefab->getGameObjects()[index]->setUuid(uuid);
        }
        const Uuid instanceUuid = Uuid::generate();
        const PrefabInstance instance = prefab->instantiate(world(), instanceUuid);
        const GameObject linked =
            component<SampleParentComponent>(instance.getGameObjectAt(2))->config().parent.getGameObject();
        if (test.target == NONE)
        {
            EXPECT_EQ(linked, GameObject());
            EXPECT_EQ(capture.lines(), std::vector<std::string>{"5||Failed to resolve link for property Parent"});
            continue;
        }
        EXPECT_EQ(linked, instance.getGameObjectAt(test.target));
        // The same game object as the created objects hold for the link's combined uuid.
        EXPECT_EQ(linked, instance.getCreatedObjects().at(Uuid::combine(instanceUuid, BASE)));
        EXPECT_EQ(instance.getGameObject(BASE), linked);
        EXPECT_TRUE(capture.lines().empty());
    }
}

TEST_F(PrefabInstanceTest, EntriesLoadedWithOneUuid_LinkFindsTheLastOfThem)
{
    // Two entries that share a uuid combine into one key: the link reaches the last of them, as the
    // load's warning says.
    const SmartPointer<const Prefab> prefab = load(R"(<prefab><GameObjects>
  <GameObject><name>A</name><UUID>11111111-1111-4111-8111-111111111111</UUID></GameObject>
  <GameObject><name>A again</name><UUID>11111111-1111-4111-8111-111111111111</UUID></GameObject>
  <GameObject><name>C</name><UUID>33333333-3333-4333-8333-333333333333</UUID></GameObject>
</GameObjects><components><ComponentPool><type>SampleParent</type><component><objectIndex>2</objectIndex>
  <config><property><name>Parent</name><link>11111111-1111-4111-8111-111111111111</link></property></config>
</component></ComponentPool></components></prefab>
)");
    const Uuid instanceUuid = Uuid::generate();
    const PrefabInstance instance = prefab->instantiate(world(), instanceUuid);
    const GameObject linked =
        component<SampleParentComponent>(instance.getGameObjectAt(2))->config().parent.getGameObject();
    // Entry 1, "A again", the later of the two entries with BASE, is the target, and the load
    // warns about the repeated uuid.
    EXPECT_EQ(linked, instance.getGameObjectAt(1));
    EXPECT_NE(linked, instance.getGameObjectAt(0));
    EXPECT_EQ(linked, instance.getCreatedObjects().at(Uuid::combine(instanceUuid, BASE)));
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"4||Game object 'A again' (entry 1) repeats the uuid "
                                       "11111111-1111-4111-8111-111111111111 of game object 'A' (entry 0); links to "
                                       "that uuid reach only the last of them"});
}

// Changing an entry's uuid after placement does not rekey the instance.
TEST_F(PrefabInstanceTest, EntryUuidChangedAfterTheInstance_GameObjectsStayKeyedAsPlaced)
{
    const SmartPointer<const Prefab> prefab = load();
    PrefabInstance instance = prefab->instantiate(world(), Uuid::generate());
    const GameObject arm = instance.getGameObjectAt(1);
    prefab->getGameObjects()[1]->setUuid(Uuid::generate());
    EXPECT_EQ(instance.getGameObject(ARM), arm);
    EXPECT_EQ(instance.getGameObjects().size(), 3U);
    // Placed again, the game objects are keyed by the uuids the entries have then.
    instance.update();
    EXPECT_EQ(instance.getGameObject(ARM), GameObject());
    EXPECT_EQ(instance.getGameObject(prefab->getGameObjects()[1]->getUuid()), arm);
}

// The first entry with a uuid wins: index 0 for BASE, not 2. An unknown uuid or the nil uuid gives
// NOT_FOUND.
TEST_F(PrefabInstanceTest, FindGameObject_GivesTheFirstEntryWithTheUuidAsLoaded)
{
    const SmartPointer<const Prefab> prefab = load(R"(<prefab><GameObjects>
  <GameObject><name>A</name><UUID>11111111-1111-4111-8111-111111111111</UUID></GameObject>
  <GameObject><name>B</name><UUID>22222222-2222-4222-8222-222222222222</UUID></GameObject>
  <GameObject><name>A again</name><UUID>11111111-1111-4111-8111-111111111111</UUID></GameObject>
</GameObjects><components/></prefab>
)");
    EXPECT_EQ(prefab->findGameObject(BASE), 0U);
    EXPECT_EQ(prefab->findGameObject(ARM), 1U);
    EXPECT_EQ(prefab->findGameObject(LAMP), Prefab::NOT_FOUND);
    EXPECT_EQ(prefab->findGameObject(Uuid()), Prefab::NOT_FOUND);
    // Looked up by the uuids of the load, also once an entry's uuid changed.
    prefab->getGameObjects()[1]->setUuid(LAMP);
    EXPECT_EQ(prefab->findGameObject(ARM), 1U);
    EXPECT_EQ(prefab->findGameObject(LAMP), Prefab::NOT_FOUND);
}

// Five instances are placed: three before A's uuid changes, one while it is changed and one after
// it is restored. Each link must reach its own instance's A and never another instance's A.
TEST_F(PrefabInstanceTest, InstancesOfOnePrefab_EachResolveLinksToTheirOwnGameObjects)
{
    const SmartPointer<const Prefab> prefab = load(LINKED_PREFAB);
    std::vector<PrefabInstance> instances;
    for (int i = 0; i < 3; ++i)
    {
        instances.push_back(prefab->instantiate(world(), Uuid::generate()));
    }
    // An entry's uuid changed and then given back between instances: the link is read by entry
    // again, as for the instances before.
    prefab->getGameObjects()[0]->setUuid(Uuid::generate());
    instances.push_back(prefab->instantiate(world(), Uuid::generate()));
    prefab->getGameObjects()[0]->setUuid(BASE);
    instances.push_back(prefab->instantiate(world(), Uuid::generate()));
    for (size_t i = 0; i < instances.size(); ++i)
    {
        SCOPED_TRACE(i);
        const GameObject linked =
            component<SampleParentComponent>(instances[i].getGameObjectAt(2))->config().parent.getGameObject();
        // The fourth instance was placed while A had the new uuid, so its link resolves to
        // nothing.
        if (i == 3)
        {
            // Entry A had another uuid when this instance was placed: the link names no entry.
            EXPECT_EQ(linked, GameObject());
            continue;
        }
        EXPECT_EQ(linked, instances[i].getGameObjectAt(0));
        for (size_t other = 0; other < instances.size(); ++other)
        {
            if (other != i)
            {
                EXPECT_NE(linked, instances[other].getGameObjectAt(0));
            }
        }
    }
    // That single failure is the only line logged across all five placements.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"5||Failed to resolve link for property Parent"});
}

TEST_F(PrefabInstanceTest, LinkRetargetedByOverridesBetweenInstances_EachFindsWhatItsOwnUuidNames)
{
    // C lies under B; its link names A in the prefab. Instances that keep the prefab's link take
    // turns with instances whose overrides point it elsewhere: each resolves what its own link
    // names, whatever the instance before it resolved.
    const SmartPointer<const Prefab> prefab = load(R"(<prefab><GameObjects>
  <GameObject><name>A</name><UUID>11111111-1111-4111-8111-111111111111</UUID></GameObject>
  <GameObject><name>B</name><UUID>22222222-2222-4222-8222-222222222222</UUID></GameObject>
  <GameObject><name>C</name><UUID>33333333-3333-4333-8333-333333333333</UUID></GameObject>
</GameObjects><components>
  <ComponentPool><type>Hierarchy</type><component><objectIndex>2</objectIndex>
    <config><property><name>Parent</name><link>22222222-2222-4222-8222-222222222222</link></property></config>
  </component></ComponentPool>
  <ComponentPool><type>SampleParent</type><component><objectIndex>2</objectIndex>
    <config><property><name>Parent</name><link>11111111-1111-4111-8111-111111111111</link></property></config>
  </component></ComponentPool>
</components></prefab>
)");
    // Builds overrides that point C's SampleParent link at the given uuid text.
    const auto linkOverride = [](const std::string& uuid)
    {
        return OverrideRecords::create(R"(<Overrides><GameObject><UUID>33333333-3333-4333-8333-333333333333</UUID>
      <component><type>SampleParent</type><propertyOverride><name>Parent</name><newValue><link>)" +
                                       uuid + R"(</link></newValue></propertyOverride></component>
    </GameObject></Overrides>)");
    };
    constexpr size_t NONE = static_cast<size_t>(-1);
    const std::string unresolved = "5||Failed to resolve link for property Parent";
    struct Case
    {
        const char* name;
        SmartPointer<OverrideRecords> overrides;
        /// The entry whose game object the link reaches; NONE: no game object.
        size_t target;
        std::vector<std::string> messages;
    };
    // Cases alternate between the prefab's link and overriding ones. The parent marker case
    // expects entry 1, B, which is C's Hierarchy parent. The nil uuid gives no game object and no
    // message, while an unknown uuid logs one failure.
    const std::vector<Case> cases{
        {"as in the prefab", nullptr, 0, {}},
        {"again as in the prefab", nullptr, 0, {}},
        {"to B", linkOverride(ARM.toString()), 1, {}},
        {"back as in the prefab", nullptr, 0, {}},
        {"to the parent marker", linkOverride("00000000-0000-0000-0000-000000000001"), 1, {}},
        {"to C itself", linkOverride(LAMP.toString()), 2, {}},
        {"to a uuid no entry has", linkOverride("44444444-4444-4444-8444-444444444444"), NONE, {unresolved}},
        {"to nothing", linkOverride(Uuid().toString()), NONE, {}},
        {"once more as in the prefab", nullptr, 0, {}},
        {"once more to B", linkOverride(ARM.toString()), 1, {}},
    };
    // Earlier instances stay alive, so each placement follows others that resolved different
    // targets.
    std::vector<PrefabInstance> instances;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        capture.clear();
        instances.push_back(prefab->instantiate(world(), Uuid::generate(), test.overrides));
        const PrefabInstance& instance = instances.back();
        const GameObject linked =
            component<SampleParentComponent>(instance.getGameObjectAt(2))->config().parent.getGameObject();
        EXPECT_EQ(linked, test.target == NONE ? GameObject() : instance.getGameObjectAt(test.target));
        // Whatever the SampleParent link reaches, C's Hierarchy parent is always B.
        EXPECT_EQ(parentOf(instance.getGameObjectAt(2)), instance.getGameObjectAt(1));
        EXPECT_EQ(capture.lines(), test.messages);
    }
}

// B (flags 8) starts inactive by default and not active. The test checks that update does not
// reset the flags that game code set on kept game objects.
TEST_F(PrefabInstanceTest, Update_ActivatesOnlyTheGameObjectsMadeAnewThatAreNotInactiveByDefault)
{
    const SmartPointer<const Prefab> prefab = load(R"(<prefab>
  <GameObjects>
    <GameObject><name>A</name><UUID>11111111-1111-4111-8111-111111111111</UUID></GameObject>
    <GameObject><name>B</name><UUID>22222222-2222-4222-8222-222222222222</UUID><flags>8</flags></GameObject>
  </GameObjects>
  <components />
</prefab>
)");
    PrefabInstance instance = prefab->instantiate(world(), Uuid::generate());
    const GameObject a = instance.getGameObject(BASE);
    const GameObject b = instance.getGameObject(ARM);
    ASSERT_TRUE(objects().getGameObjectFlag(a, EGameObjectState::ACTIVE));
    ASSERT_FALSE(objects().getGameObjectFlag(b, EGameObjectState::ACTIVE));
    // Game code turns A off; B is turned on although inactive by default.
    objects().setGameObjectFlag(a, EGameObjectState::ACTIVE, false);
    objects().setGameObjectFlag(b, EGameObjectState::ACTIVE, true);

    // The entries kept and those made anew alternate, and so do the flags among the new ones.
    const Uuid c = Uuid::parse("44444444-4444-4444-8444-444444444444");
    const Uuid d = Uuid::parse("55555555-5555-4555-8555-555555555555");
    const Uuid e = Uuid::parse("66666666-6666-4666-8666-666666666666");
    // The new prefab keeps A and B and adds C and E with flags 8 and D without, interleaved with
    // the kept entries.
    instance.update(load(R"(<prefab>
  <GameObjects>
    <GameObject><name>A</name><UUID>11111111-1111-4111-8111-111111111111</UUID></GameObject>
    <GameObject><name>C</name><UUID>44444444-4444-4444-8444-444444444444</UUID><flags>8</flags></GameObject>
    <GameObject><name>B</name><UUID>22222222-2222-4222-8222-222222222222</UUID><flags>8</flags></GameObject>
    <GameObject><name>D</name><UUID>55555555-5555-4555-8555-555555555555</UUID></GameObject>
    <GameObject><name>E</name><UUID>66666666-6666-4666-8666-666666666666</UUID><flags>8</flags></GameObject>
  </GameObjects>
  <components />
</prefab>
)"));
    ASSERT_EQ(instance.getGameObject(BASE), a);
    ASSERT_EQ(instance.getGameObject(ARM), b);
    struct Expected
    {
        Uuid uuid;
        bool active;
        bool inactiveByDefault;
    };
    // A and B keep what game code made of them; of the new ones only D is activated.
    const Expected expected[] = {
        {BASE, false, false}, {c, false, true}, {ARM, true, true}, {d, true, false}, {e, false, true},
    };
    // Kept A and B keep the flags game code gave them. Of the new entries only D, which is not
    // inactive by default, becomes active.
    for (const Expected& entry : expected)
    {
        SCOPED_TRACE(entry.uuid.toString());
        const GameObject object = instance.getGameObject(entry.uuid);
        ASSERT_TRUE(objects().isGameObjectValid(object));
        EXPECT_EQ(objects().getGameObjectFlag(object, EGameObjectState::ACTIVE), entry.active);
        EXPECT_EQ(objects().getGameObjectFlag(object, EGameObjectState::INACTIVE_BY_DEFAULT), entry.inactiveByDefault);
    }
}

} // namespace

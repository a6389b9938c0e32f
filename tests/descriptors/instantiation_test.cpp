// The road of a prefab into a world, end to end: component descriptors filled from configuration
// sections, game object descriptors, two instances with their own overrides and links, and the
// editor's way back from an edited value to an "Overrides" section.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_objects_serialization/descriptors/configuration_functions.h"
#include "game_objects_serialization/descriptors/game_object_descriptor.h"
#include "game_objects_serialization/override_records/override_records.h"
#include "tests/descriptors/descriptor_fixture.h"
#include "tests/override_records/override_records_test_util.h"

using gos_test::PARENT;
using gos_test::ParentDescriptor;
using gos_test::SampleParentComponent;
using gos_test::SampleUnitComponent;
using gos_test::UNIT;
using gos_test::UnitDescriptor;
using Tarn::GameObjectDescriptor;
using Tarn::IComponentDescriptor;
using Tarn::OverrideRecords;
using Tarn::SmartPointer;
using Tarn::Uuid;
using Tarn::Kiln::EGameObjectState;
using Tarn::Kiln::GameObject;

namespace
{

// Prefab-local uuids of the prefab's three game objects.
const std::string ROOT = "11111111-1111-4111-8111-111111111111";
const std::string CHILD = "22222222-2222-4222-8222-222222222222";
// MOUNT is the one prefab object whose Parent link does not name another prefab object. The test
// expects that link to resolve to whatever its live game object hangs under.
const std::string MOUNT = "33333333-3333-4333-8333-333333333333";

// Configuration sections as a prefab holds them.
const std::string ROOT_UNIT = R"(<component><config>
  <property><name>health</name><value>150</value></property>
  <property><name>title</name><value>root</value></property>
  <property><name>levels</name><collection><item><value>1</value></item><item><value>2</value></item></collection></property>
</config></component>)";
// The leader's target sits two reflected objects deep (squad, then leader) and names ROOT. Each
// instance must resolve it to its own live root.
const std::string CHILD_UNIT = R"(<component><config>
  <property><name>title</name><value>child</value></property>
  <property><name>squad</name><object>
    <property><name>name</name><value>Alpha</value></property>
    <property><name>leader</name><object>
      <property><name>role</name><value>captain</value></property>
      <property><name>target</name><link>11111111-1111-4111-8111-111111111111</link></property>
    </object></property>
  </object></property>
</config></component>)";
// Links the child's Parent to ROOT, which is always created before components are built, so it
// resolves within the same instance.
const std::string CHILD_PARENT = R"(<component><config>
  <property><name>Parent</name><link>11111111-1111-4111-8111-111111111111</link></property>
</config></component>)";
// The test expects this link to resolve to the spawner that instantiate hangs the mount under, not
// to any object of the prefab.
const std::string MOUNT_PARENT = R"(<component><config>
  <property><name>Parent</name><link>00000000-0000-0000-0000-000000000001</link></property>
</config></component>)";

/// Instance A raises the root's health; instance B renames the child and replaces the root's levels.
const std::string OVERRIDES_A = R"(<Overrides><GameObject><UUID>11111111-1111-4111-8111-111111111111</UUID>
  <component><type>SampleUnit</type>
    <propertyOverride><name>health</name><newValue><value>250</value></newValue></propertyOverride>
  </component>
</GameObject></Overrides>)";
// Records come in reverse prefab order. The levels override replaces the whole collection: the
// root's {1, 2} becomes {9}, not {1, 2, 9}.
const std::string OVERRIDES_B = R"(<Overrides>
<GameObject><UUID>22222222-2222-4222-8222-222222222222</UUID>
  <component><type>SampleUnit</type>
    <propertyOverride><name>title</name><newValue><value>B-child</value></newValue></propertyOverride>
  </component>
</GameObject>
<GameObject><UUID>11111111-1111-4111-8111-111111111111</UUID>
  <component><type>SampleUnit</type>
    <propertyOverride><name>levels</name><newValue><collection><item><value>9</value></item></collection></newValue></propertyOverride>
  </component>
</GameObject></Overrides>)";

/// The live game objects of one instance, in prefab order, and the object its mount hangs under.
struct Instance
{
    // Combined with each prefab-local uuid to key the created-objects map, so two instances never
    // share keys.
    Uuid uuid;
    // Created per instance and not part of the prefab; instantiate makes it the hierarchy parent
    // of objects[2].
    GameObject spawner;
    // Indexed like the fixture's prefab vector: 0 root, 1 child, 2 mount.
    std::vector<GameObject> objects;
};

// Builds the three descriptors once per test. instantiate may run several times against these same
// shared descriptors.
class PrefabInstantiationTest : public gos_test::DescriptorFixture
{
protected:
    void SetUp() override
    {
        DescriptorFixture::SetUp();
        // Root is the only static object; the flag test expects exactly this one bit on every root
        // instance.
        root = addGameObject(ROOT, "Root", {{UNIT, ROOT_UNIT}});
        root->setStatic(true);
        // Order of the addGameObject calls fixes prefab order. instantiate relies on the mount
        // being third.
        child = addGameObject(CHILD, "Child", {{UNIT, CHILD_UNIT}, {PARENT, CHILD_PARENT}});
        mount = addGameObject(MOUNT, "Mount", {{PARENT, MOUNT_PARENT}});
        // Mount is the only object inactive by default; the child gets no flags at all.
        mount->setInactiveByDefault(true);
    }

    /// A game object descriptor with one component per (type, configuration section), each
    /// filled from its section and its values stored as the prefab's.
    SmartPointer<GameObjectDescriptor> addGameObject(const std::string& uuid, const std::string& name,
                                                     const std::vector<std::pair<std::string, std::string>>& components)
    {
        SmartPointer<GameObjectDescriptor> descriptor(new GameObjectDescriptor());
        descriptor->setUuid(Uuid::parse(uuid));
        descriptor->setName(name);
        for (const auto& [type, config] : components)
        {
            // getConfig gives a reflected view into the descriptor's own config, so deserializing
            // into it fills the descriptor itself.
            SmartPointer<IComponentDescriptor> component = library().createDescriptor(type);
            lumo::ReflectedObject object = component->getConfig();
            Tarn::deserializeProperties(gos_test::section(config), object, nullptr);
            // Records the freshly read values as the prefab baseline. getOverrides later reports
            // only values that differ from it.
            component->storePrefabProperties();
            descriptor->addComponent(component);
        }
        prefab.push_back(descriptor);
        return descriptor;
    }

    /// Creates every game object of the prefab for `instanceUuid`, then their components and flags.
    Instance instantiate(const Uuid& instanceUuid, const OverrideRecords* overrides)
    {
        // The spawner is made before the prefab's objects, outside the created map.
        Instance instance{instanceUuid, newGameObject("spawner"), {}};
        Tarn::CreatedObjectsMap created;
        // Every game object exists and is mapped before any component is created. This lets the
        // child's links to the root resolve whatever the order of the descriptors.
        for (const auto& descriptor : prefab)
        {
            instance.objects.push_back(descriptor->createGameObject(world().getId()));
            // Keyed by Uuid::combine(instance, prefab uuid), the same key the links tests build
            // for prefab-local links.
            created[Uuid::combine(instanceUuid, descriptor->getUuid())] = instance.objects.back();
        }
        // The host places the instance: its mount hangs under an object outside the prefab.
        EXPECT_TRUE(hierarchy().setParent(instance.objects[2], instance.spawner));
        for (size_t i = 0; i < prefab.size(); ++i)
        {
            // Looked up by the prefab-local uuid, not the combined one. This gives nullptr when
            // there are no overrides at all or none for this object, e.g. the mount in both A and
            // B.
            const Tarn::GameObjectOverrideRecords* record =
                overrides ? overrides->getRecord(prefab[i]->getUuid()) : nullptr;
            prefab[i]->createComponents(instance.objects[i], instanceUuid, created, record);
            // Copies the descriptor's static and inactive-by-default settings onto the live object
            // as state flags.
            prefab[i]->updateStateFlags(instance.objects[i]);
        }
        return instance;
    }

    /// The configuration of the game object's live component of type T.
    template <class T>
    const typename T::Config& live(GameObject gameObject)
    {
        // The static_cast trusts the component type id lookup to return a component of type T.
        const auto* component =
            static_cast<const T*>(objects().getComponent(gameObject, Tarn::Kiln::NativeComponent<T>::getType()));
        // On a missing component the test records a failure but returns a static default. The
        // caller's EXPECT then compares against it instead of dereferencing null.
        if (!component)
        {
            ADD_FAILURE() << "no live component on " << gameObject.toString();
            static const typename T::Config none = typename T::Config();
            return none;
        }
        return component->config();
    }

    std::vector<SmartPointer<GameObjectDescriptor>> prefab;
    SmartPointer<GameObjectDescriptor> root;
    SmartPointer<GameObjectDescriptor> child;
    SmartPointer<GameObjectDescriptor> mount;
};

// Builds A with OVERRIDES_A and B with OVERRIDES_B from the same descriptors. It checks that
// names, links and flags are per instance, that each keeps only its own overrides, and that a
// third plain instance still matches the prefab.
TEST_F(PrefabInstantiationTest, TwoInstances_OwnLinksOwnOverridesOwnFlags)
{
    const SmartPointer<OverrideRecords> overridesA = OverrideRecords::create(OVERRIDES_A);
    const SmartPointer<OverrideRecords> overridesB = OverrideRecords::create(OVERRIDES_B);
    // ASSERT stops the test if either text yields no records, since instantiate would otherwise
    // run with null overrides.
    ASSERT_TRUE(overridesA);
    ASSERT_TRUE(overridesB);

    // A fresh uuid per instance makes the combined keys differ, so B's links cannot land on A's
    // objects.
    const Instance a = instantiate(Uuid::generate(), overridesA.get());
    const Instance b = instantiate(Uuid::generate(), overridesB.get());

    for (const Instance* instance : {&a, &b})
    {
        // Labels any failure inside the loop with the instance it came from.
        SCOPED_TRACE(instance == &a ? "A" : "B");
        const GameObject liveRoot = instance->objects[0];
        const GameObject liveChild = instance->objects[1];
        const GameObject liveMount = instance->objects[2];
        EXPECT_EQ(objects().getName(liveRoot), "Root");
        EXPECT_EQ(objects().getName(liveMount), "Mount");
        // Links point at the game objects of their own instance.
        EXPECT_EQ(live<SampleUnitComponent>(liveChild).squad.leader.target.getGameObject(), liveRoot);
        EXPECT_EQ(live<SampleUnitComponent>(liveChild).squad.leader.role, "captain");
        EXPECT_EQ(live<SampleParentComponent>(liveChild).parent.getGameObject(), liveRoot);
        EXPECT_EQ(live<SampleParentComponent>(liveMount).parent.getGameObject(), instance->spawner);
        // Only what each descriptor holds is set.
        EXPECT_EQ(objects().getGameObjectFlags(liveRoot).to_ulong(), 1u << static_cast<int>(EGameObjectState::STATIC));
        EXPECT_TRUE(objects().getGameObjectFlags(liveChild).none());
        EXPECT_EQ(objects().getGameObjectFlags(liveMount).to_ulong(),
                  1u << static_cast<int>(EGameObjectState::INACTIVE_BY_DEFAULT));
    }

    // Each instance has its own overrides and none of the other's.
    EXPECT_EQ(live<SampleUnitComponent>(a.objects[0]).health, 250);
    // A overrides only health, so the root's levels stay the prefab's {1, 2}.
    EXPECT_EQ(live<SampleUnitComponent>(a.objects[0]).levels, (std::vector<int>{1, 2}));
    EXPECT_EQ(live<SampleUnitComponent>(a.objects[1]).title, "child");
    EXPECT_EQ(live<SampleUnitComponent>(b.objects[0]).health, 150);
    EXPECT_EQ(live<SampleUnitComponent>(b.objects[0]).levels, std::vector<int>{9});
    EXPECT_EQ(live<SampleUnitComponent>(b.objects[1]).title, "B-child");
    // B's title override targets the child record only, so its root keeps "root".
    EXPECT_EQ(live<SampleUnitComponent>(b.objects[0]).title, "root");

    // A third instance without overrides is the plain prefab again.
    const Instance plain = instantiate(Uuid::generate(), nullptr);
    EXPECT_EQ(live<SampleUnitComponent>(plain.objects[0]).health, 150);
    EXPECT_EQ(live<SampleUnitComponent>(plain.objects[1]).title, "child");
    // No warning or error was logged for any of the three instances.
    EXPECT_TRUE(capture.lines().empty());
}

// Takes the root's unit descriptor after instantiating A. It turns an editor change into override
// records, saves them as an Overrides section, and then reverts field by field and wholly.
TEST_F(PrefabInstantiationTest, EditorWayBack_EditedValueBecomesTheOnlyOverride_RevertRestores)
{
    const SmartPointer<OverrideRecords> overridesA = OverrideRecords::create(OVERRIDES_A);
    const Instance a = instantiate(Uuid::generate(), overridesA.get());
    auto* unit = dynamic_cast<UnitDescriptor*>(root->findComponent(UNIT));
    ASSERT_NE(unit, nullptr);

    // The descriptor holds instance A's values: its one override comes back as it was read.
    const Tarn::ComponentOverrideRecords* previous = overridesA->getComponentRecord(root->getUuid(), UNIT);
    // contentOf reduces records to name/value text so the two can be compared.
    EXPECT_EQ(gos_test::contentOf(unit->getOverrides(previous)), gos_test::contentOf(*previous));

    // The editor changes the speed of A's root.
    lumo::ReflectedObject config = unit->getConfig();
    // set takes the value as a string and fails, returning false, if it cannot be applied. ASSERT
    // stops the test in that case.
    ASSERT_TRUE(config.findPropertyByName("speed").set(stel::Variant(std::string("3.25"))));
    // Both values now differ from the stored prefab baseline: health 250 against 150, and speed
    // 3.25 against 1.5.
    const Tarn::ComponentOverrideRecords edited = unit->getOverrides(previous);
    EXPECT_EQ(gos_test::contentOf(edited),
              (gos_test::ComponentContent{{"health", "<root>\n  <value>250</value>\n</root>\n"},
                                          {"speed", "<root>\n  <value>3.25</value>\n</root>\n"}}));

    OverrideRecords saved;
    // Passing nullptr instead of the previous record here still yields health and speed, as the
    // saved text below shows.
    saved.setComponentRecord(root->getUuid(), UNIT, unit->getOverrides(nullptr));
    const Tarn::DataSectionPtr document(new Tarn::XMLSection("prefab"));
    saved.serialize(document);
    const std::string savedText = gos_test::render(document);
    // The test does not fix the order of the two overrides. It reads whichever comes first in the
    // saved text and builds the expected string in that order.
    const bool healthFirst = savedText.find("health") < savedText.find("speed");
    const std::string health = R"(        <propertyOverride>
          <name>health</name>
          <newValue>
            <value>250</value>
          </newValue>
        </propertyOverride>
)";
    const std::string speed = R"(        <propertyOverride>
          <name>speed</name>
          <newValue>
            <value>3.25</value>
          </newValue>
        </propertyOverride>
)";
    const std::string properties = healthFirst ? health + speed : speed + health;
    // Exact rendered text, two-space indentation per level, with the component record nested under
    // its GameObject UUID.
    EXPECT_EQ(savedText, "<prefab>\n  <Overrides>\n    <GameObject>\n      <UUID>" + ROOT +
                             "</UUID>\n      <component>\n        <type>SampleUnit</type>\n" + properties +
                             "      </component>\n    </GameObject>\n  </Overrides>\n</prefab>\n");

    // Reverting the edit leaves only the instance's own override.
    unit->revertValueFromPrefab("speed");
    // speed returns to the stored prefab value 1.5, and only the health override is left.
    EXPECT_EQ(unit->config().speed, 1.5F);
    EXPECT_EQ(gos_test::contentOf(unit->getOverrides(nullptr)),
              (gos_test::ComponentContent{{"health", "<root>\n  <value>250</value>\n</root>\n"}}));
    unit->revertFromPrefab();
    EXPECT_TRUE(unit->getOverrides(nullptr).empty());
    // Reverting the descriptor does not touch the live component already created for A.
    EXPECT_EQ(live<SampleUnitComponent>(a.objects[0]).health, 250);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(PrefabInstantiationTest, BrokenOverridesAndLinks_ReportedWithExactTexts)
{
    // A fixed instance uuid, so the expected error text can name it.
    const std::string instanceText = "44444444-4444-4444-8444-444444444444";
    const SmartPointer<OverrideRecords> overrides = OverrideRecords::create(R"(<Overrides>
<GameObject><UUID>11111111-1111-4111-8111-111111111111</UUID>
  <component><type>SampleUnit</type>
    <propertyOverride><name>armour</name><newValue><value>3</value></newValue></propertyOverride>
  </component>
  <component><type>Light</type>
    <propertyOverride><name>range</name><newValue><value>3</value></newValue></propertyOverride>
  </component>
</GameObject></Overrides>)");
    ASSERT_TRUE(overrides);
    // The child's squad leader names a game object the prefab does not have.
    auto* childUnit = dynamic_cast<UnitDescriptor*>(child->findComponent(UNIT));
    ASSERT_NE(childUnit, nullptr);
    // Points the leader at a uuid none of the three prefab objects has. Storing afterwards makes
    // this the prefab value, not an override.
    childUnit->config().squad.leader.target.setUuid(Uuid::parse("55555555-5555-4555-8555-555555555555"));
    childUnit->storePrefabProperties();

    // The Instance is discarded; only the log lines are checked.
    instantiate(Uuid::parse(instanceText), overrides.get());
    // Three lines are expected in order: the unknown property on a known component, then the
    // unknown component (naming uuid, name, instance and type), then the unresolved link. The
    // prefix before || is 4 for both override problems and 5 for the link.
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "4||Cannot override 'SampleUnit::armour' - property not found.",
                  "4||Cannot override component properties (UUID: '" + ROOT + "', Name: 'Root', Instance: '" +
                      instanceText + "', Component: 'Light') - component not found.",
                  "5||Failed to resolve link for property target",
              }));
}

} // namespace

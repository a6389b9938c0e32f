/*
 * Tests for GameObjectDescriptor, run against the fixture's world and the two registered sample
 * types. They cover the user-flag mask, the ordered component list and its type-id bitmask, and
 * moves. They also cover building a game object and its components, applying per-instance override
 * records with warnings for unmatched ones, and raising live state flags. RecordingDescriptor
 * stands in for a real component type and writes each call into the test's shared `log`, so call
 * order can be checked. Messages are read back from the fixture's `capture`, and profiler scopes
 * from a ProfilerLog that exists only while a test needs it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game_objects_serialization/descriptors/game_object_descriptor.h"
#include "game_objects_serialization/override_records/game_object_override_records.h"
#include "tests/descriptors/descriptor_fixture.h"
#include "tests/override_records/override_records_test_util.h"

using gos_test::PARENT;
using gos_test::ParentDescriptor;
using gos_test::SampleUnitComponent;
using gos_test::UNIT;
using gos_test::UnitDescriptor;
using Tarn::ComponentOverrideRecords;
using Tarn::GameObjectDescriptor;
using Tarn::GameObjectOverrideRecords;
using Tarn::IComponentDescriptor;
using Tarn::SmartPointer;
using Tarn::Uuid;
using Tarn::Kiln::EGameObjectState;
using Tarn::Kiln::GameObject;
using Tarn::Kiln::GameObjectStateFlags;

namespace
{

/// A descriptor of a made-up type that only logs what is asked of it: "create <name>",
/// "update <name>", "destroy <name>".
class RecordingDescriptor : public IComponentDescriptor
{
public:
    // Uses the same options value as the fixture's sample registrations. `log` is not owned and
    // must outlive the descriptor; recording() passes the test's own `log` member.
    RecordingDescriptor(std::string name, unsigned short typeId, std::vector<std::string>* log)
        : IComponentDescriptor(Tarn::Kiln::ComponentOptions(0x23u)), m_name(std::move(name)), m_typeId(typeId),
          m_log(log)
    {
    }

    // Name, path and category all return the same string, so a name lookup on the owning
    // GameObjectDescriptor finds this descriptor by the name given here.
    const std::string& getName() const override { return m_name; }
    const std::string& getPath() const override { return m_name; }
    const std::string& getCategory() const override { return m_name; }
    // The id is what the owning descriptor's bitmask and id lookups use. The tests pick 900 to
    // 1024 so that these ids never clash with the registered sample types.
    unsigned short getTypeID() const override { return m_typeId; }
    // Only logs the call, so nothing is removed from any game object.
    void destroyComponent(GameObject) override { m_log->push_back("destroy " + m_name); }
    lumo::ReflectedObject getConfig() override { return {}; }
    const lumo::MetaObject* getComponentMetaObject() const override { return nullptr; }

protected:
    // Reached through the base createComponent, which opens the profiler scope the tests expect.
    // Returning nullptr means no component is ever attached, so a later createComponents on the
    // same game object creates this type again instead of updating it.
    Tarn::Kiln::IComponent* doCreateComponent(GameObject) override
    {
        m_log->push_back("create " + m_name);
        return nullptr;
    }
    // Logs "update <name>"; since create never attaches anything, the tests only ever see this
    // line when a component of this type already exists.
    Tarn::Kiln::IComponent* doUpdateComponent(GameObject, const Uuid&, const Tarn::CreatedObjectsMap&) override
    {
        m_log->push_back("update " + m_name);
        return nullptr;
    }

private:
    std::string m_name;
    unsigned short m_typeId;
    // Not owned; points at the fixture's `log`.
    std::vector<std::string>* m_log;
};

class GameObjectDescriptorTest : public gos_test::DescriptorFixture
{
protected:
    // The returned pointer is the only reference until the descriptor is added somewhere, which is
    // why a removed component's refCount drops back to 1.
    SmartPointer<IComponentDescriptor> recording(const std::string& name, unsigned short typeId)
    {
        return Tarn::makeSmart<RecordingDescriptor>(name, typeId, &log);
    }

    // Lists names in the descriptor's order and writes "<null>" for empty entries, because
    // addComponent accepts an empty pointer.
    static std::vector<std::string> namesOf(const GameObjectDescriptor& descriptor)
    {
        std::vector<std::string> names;
        for (const SmartPointer<IComponentDescriptor>& component : descriptor.getComponents())
        {
            names.push_back(component ? component->getName() : "<null>");
        }
        return names;
    }

    // An empty initializer list gives an empty mask, which hasComponents treats as satisfied.
    static GameObjectDescriptor::ComponentMask maskOf(std::initializer_list<unsigned short> typeIds)
    {
        GameObjectDescriptor::ComponentMask mask;
        for (unsigned short typeId : typeIds)
        {
            mask.set(typeId);
        }
        return mask;
    }

    /// A unit listed in `descriptor` whose health (prefab value 100) was edited to 1.
    SmartPointer<UnitDescriptor> addEditedUnit(GameObjectDescriptor& descriptor)
    {
        // Prefab values are stored before the edit: health 100 is saved as the prefab value and
        // the live config then holds 1. A later createComponents resets the unit to 100, so the
        // tests can see which units it reached.
        SmartPointer<UnitDescriptor> unit = make();
        unit->storePrefabProperties();
        unit->config().health = 1;
        descriptor.addComponent(unit);
        return unit;
    }

    /// A component record overriding one plain property.
    static ComponentOverrideRecords overrideOf(const std::string& component, const std::string& property,
                                               const std::string& value)
    {
        // The record is keyed by component name, and the property value is wrapped in a root/value
        // section, as the override records parse it.
        ComponentOverrideRecords record(component);
        record.setRecord(property, gos_test::section("<root><value>" + value + "</value></root>"));
        return record;
    }

    // Shared by every RecordingDescriptor made through recording(); entries come in call order
    // across all of them.
    std::vector<std::string> log;
    // Empty map, used wherever no links need to resolve.
    const Tarn::CreatedObjectsMap noObjects;
};

// Each default descriptor gets its own non-nil uuid. The name stays empty; DEFAULT_NAME is a
// separate constant and is not applied automatically.
TEST_F(GameObjectDescriptorTest, NewDescriptor_EmptyNameNoFlagsNoComponentsFreshUuid)
{
    const GameObjectDescriptor first;
    const GameObjectDescriptor second;
    EXPECT_EQ(first.getName(), "");
    EXPECT_EQ(GameObjectDescriptor::DEFAULT_NAME, "Game Object");
    EXPECT_TRUE(first.getFlags().none());
    EXPECT_EQ(GameObjectDescriptor::DEFAULT_USER_FLAGS.to_ulong(), 0u);
    EXPECT_EQ(GameObjectDescriptor::USER_FLAGS_MASK.to_ulong(), 0x0Au);
    EXPECT_TRUE(first.getComponents().empty());
    EXPECT_FALSE(first.getUuid().isNil());
    EXPECT_NE(first.getUuid(), second.getUuid());
}

TEST_F(GameObjectDescriptorTest, Flags_OnlyUserPositionsEverSet)
{
    GameObjectDescriptor descriptor;
    // All bits set comes back as 0x0A, so only the two user positions survive. The next steps show
    // that static is 0x02 and inactive-by-default is 0x08.
    descriptor.setFlags(GameObjectDescriptor::StateFlags().set());
    EXPECT_EQ(descriptor.getFlags().to_ulong(), 0x0Au);
    EXPECT_TRUE(descriptor.isStatic());
    EXPECT_TRUE(descriptor.isInactiveByDefault());

    descriptor.setStatic(false);
    EXPECT_EQ(descriptor.getFlags().to_ulong(), 0x08u);
    descriptor.setStatic(true);
    descriptor.setInactiveByDefault(false);
    EXPECT_EQ(descriptor.getFlags().to_ulong(), 0x02u);
    // 0x75 sets bits 0, 2, 4, 5 and 6 but neither bit 1 nor bit 3, so nothing survives the mask.
    descriptor.setFlags(GameObjectDescriptor::StateFlags(0x75u));
    EXPECT_TRUE(descriptor.getFlags().none());
}

TEST_F(GameObjectDescriptorTest, Components_AddFindRemove_KeepOrderAndMask)
{
    GameObjectDescriptor descriptor;
    const SmartPointer<IComponentDescriptor> a = recording("A", 900);
    const SmartPointer<IComponentDescriptor> b = recording("B", 901);
    const SmartPointer<IComponentDescriptor> c = recording("C", 902);
    for (const auto& component : {a, b, c})
    {
        // addComponent hands back the raw pointer of the entry it stored.
        EXPECT_EQ(descriptor.addComponent(component), component.get());
    }
    // Two references: the test's local and the descriptor's list entry.
    EXPECT_EQ(a->refCount(), 2);
    EXPECT_EQ(namesOf(descriptor), (std::vector<std::string>{"A", "B", "C"}));

    // Name lookup is case-sensitive ("b" misses), and id lookup misses any id that was never
    // added.
    EXPECT_EQ(descriptor.findComponent(std::string("B")), b.get());
    EXPECT_EQ(descriptor.findComponent(static_cast<unsigned short>(902)), c.get());
    EXPECT_EQ(descriptor.findComponent(std::string("b")), nullptr);
    EXPECT_EQ(descriptor.findComponent(static_cast<unsigned short>(903)), nullptr);
    EXPECT_TRUE(descriptor.hasComponent(std::string("A")));
    EXPECT_TRUE(descriptor.hasComponent(static_cast<unsigned short>(901)));
    EXPECT_FALSE(descriptor.hasComponent(static_cast<unsigned short>(903)));
    // An empty mask is held by any descriptor.
    EXPECT_TRUE(descriptor.hasComponents(maskOf({})));
    EXPECT_TRUE(descriptor.hasComponents(maskOf({900, 902})));
    EXPECT_FALSE(descriptor.hasComponents(maskOf({900, 903})));

    // Removing by id drops B and keeps A and C in their original order.
    descriptor.removeComponent(static_cast<unsigned short>(901));
    EXPECT_EQ(namesOf(descriptor), (std::vector<std::string>{"A", "C"}));
    EXPECT_FALSE(descriptor.hasComponent(static_cast<unsigned short>(901)));
    EXPECT_EQ(b->refCount(), 1);

    // Absent types and pointers change nothing.
    descriptor.removeComponent(static_cast<unsigned short>(901));
    // B is already gone, so removing it by pointer or by id a second time is a no-op.
    descriptor.removeComponent(b.get());
    EXPECT_EQ(namesOf(descriptor), (std::vector<std::string>{"A", "C"}));

    descriptor.removeComponent(a.get());
    EXPECT_EQ(namesOf(descriptor), (std::vector<std::string>{"C"}));
    EXPECT_FALSE(descriptor.hasComponent(static_cast<unsigned short>(900)));
    EXPECT_TRUE(descriptor.hasComponents(maskOf({902})));
}

TEST_F(GameObjectDescriptorTest, Components_DuplicatesOutOfRangeIdsAndEmptyPointers)
{
    GameObjectDescriptor descriptor;
    const SmartPointer<IComponentDescriptor> first = recording("Twin", 900);
    const SmartPointer<IComponentDescriptor> second = recording("Twin", 900);
    descriptor.addComponent(first);
    descriptor.addComponent(second);
    // Both twins share id 900, so removing the first clears the bit even though the second is
    // still listed; the second can then only be found by name.
    descriptor.removeComponent(first.get());
    // The bit goes with the first; the second stays listed, found by name only.
    EXPECT_FALSE(descriptor.hasComponent(static_cast<unsigned short>(900)));
    EXPECT_EQ(descriptor.findComponent(static_cast<unsigned short>(900)), nullptr);
    EXPECT_EQ(descriptor.findComponent(std::string("Twin")), second.get());

    // Ids past the mask are listed but never written into it.
    const SmartPointer<IComponentDescriptor> far = recording("Far", 1024);
    // Id 1024 lies past the mask, so Far is listed but no bit is set for it. Removing by id 1024
    // therefore removes nothing, while removing by pointer does.
    descriptor.addComponent(far);
    descriptor.addComponent(SmartPointer<IComponentDescriptor>());
    EXPECT_FALSE(descriptor.hasComponent(static_cast<unsigned short>(1024)));
    EXPECT_EQ(descriptor.findComponent(std::string("Far")), far.get());
    descriptor.removeComponent(static_cast<unsigned short>(1024));
    EXPECT_EQ(namesOf(descriptor), (std::vector<std::string>{"Twin", "Far", "<null>"}));
    descriptor.removeComponent(far.get());
    // A null pointer removes the empty entry, leaving only Twin.
    descriptor.removeComponent(static_cast<IComponentDescriptor*>(nullptr));
    EXPECT_EQ(namesOf(descriptor), (std::vector<std::string>{"Twin"}));
}

TEST_F(GameObjectDescriptorTest, Move_TakesComponentsAndName_CopiesUuidAndFlags)
{
    GameObjectDescriptor source;
    source.setName("Crate");
    source.setStatic(true);
    const SmartPointer<IComponentDescriptor> component = recording("A", 900);
    source.addComponent(component);
    const Uuid uuid = source.getUuid();

    // Move construction takes the name and the components (the source ends empty with no mask
    // bits) and keeps the uuid and the static flag.
    GameObjectDescriptor moved(std::move(source));
    EXPECT_EQ(moved.getName(), "Crate");
    EXPECT_EQ(moved.getUuid(), uuid);
    EXPECT_TRUE(moved.isStatic());
    EXPECT_EQ(moved.findComponent(static_cast<unsigned short>(900)), component.get());
    EXPECT_TRUE(source.getComponents().empty());
    EXPECT_EQ(source.getName(), "");
    EXPECT_FALSE(source.hasComponent(static_cast<unsigned short>(900)));

    GameObjectDescriptor assigned;
    assigned.addComponent(recording("Old", 950));
    // Move assignment discards the target's own components along with their bit 950. The component
    // count stays at 2: the test's local plus `assigned`.
    assigned = std::move(moved);
    EXPECT_EQ(namesOf(assigned), std::vector<std::string>{"A"});
    EXPECT_FALSE(assigned.hasComponent(static_cast<unsigned short>(950)));
    EXPECT_EQ(assigned.getUuid(), uuid);
    EXPECT_EQ(component->refCount(), 2);
}

TEST_F(GameObjectDescriptorTest, CreateGameObject_NamedInTheWorld)
{
    GameObjectDescriptor descriptor;
    descriptor.setName("Lamp");
    // Creates a named game object without components in the world with the given id; an unknown
    // world id such as 12345 yields INVALID_GAME_OBJECT.
    const GameObject gameObject = descriptor.createGameObject(world().getId());
    ASSERT_TRUE(objects().isGameObjectValid(gameObject));
    EXPECT_EQ(objects().getName(gameObject), "Lamp");
    EXPECT_TRUE(objects().componentTypes(gameObject).empty());
    EXPECT_EQ(descriptor.createGameObject(12345), GameObject::INVALID_GAME_OBJECT);
}

TEST_F(GameObjectDescriptorTest, CreateComponents_ListOrder_SkipsEmptyEntries_ProfilerScope)
{
    GameObjectDescriptor descriptor;
    const SmartPointer<IComponentDescriptor> b = recording("B", 901);
    descriptor.addComponent(recording("A", 900));
    descriptor.addComponent(SmartPointer<IComponentDescriptor>());
    descriptor.addComponent(b);
    descriptor.addComponent(recording("C", 902));
    // The list is now A, an empty entry, and C. Creation must follow this order, skip the empty
    // entry, and never touch the removed B.
    descriptor.removeComponent(b.get());

    gos_test::ProfilerLog profiler;
    descriptor.createComponents(newGameObject(), Uuid::generate(), noObjects, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"create A", "create C"}));
    // One outer scope wraps one inner scope per created component; the empty entry opens none.
    EXPECT_EQ(profiler.entries(),
              (std::vector<std::string>{"begin Tarn::GameObjectDescriptor::createComponents",
                                        "begin Tarn::IComponentDescriptor::createComponent", "end",
                                        "begin Tarn::IComponentDescriptor::createComponent", "end", "end"}));
    EXPECT_TRUE(capture.lines().empty());
}

// Each case builds a descriptor holding two SampleUnit components. The unit record matches both
// units, so it counts as found once, and only names with no matching component are warned. In the
// third case, "Ghost" sorts before "SampleParent", which gives the expected order.
TEST_F(GameObjectDescriptorTest, CreateComponents_RecordMetTwice_OtherRecordsStillWarned)
{
    // Two components of one type meet the same record: that is one record found, not two, so a
    // record no component has is still reported, and only such records (expected in sorted order).
    struct Case
    {
        std::vector<std::string> records;
        std::vector<std::string> warned;
    };
    const std::vector<Case> cases{
        {{UNIT}, {}},
        {{UNIT, "Ghost"}, {"Ghost"}},
        {{UNIT, PARENT, "Ghost"}, {"Ghost", PARENT}},
        {{"Ghost", "Phantom"}, {"Ghost", "Phantom"}},
    };
    for (const Case& c : cases)
    {
        GameObjectDescriptor descriptor;
        descriptor.setName("Twin");
        descriptor.addComponent(make());
        descriptor.addComponent(make());
        // The records are tied to the descriptor's uuid, and the warning text names that uuid
        // together with the instance uuid.
        GameObjectOverrideRecords overrides(descriptor.getUuid());
        for (const std::string& record : c.records) overrides.setRecord(record, overrideOf(record, "health", "5"));
        const Uuid instance = Uuid::generate();
        // Cleared on each pass so that every case checks only its own createComponents messages.
        capture.clear();
        descriptor.createComponents(newGameObject(), instance, noObjects, &overrides);

        std::vector<std::string> expected;
        for (const std::string& component : c.warned)
        {
            expected.push_back("4||Cannot override component properties (UUID: '" + descriptor.getUuid().toString() +
                               "', Name: 'Twin', Instance: '" + instance.toString() + "', Component: '" + component +
                               "') - component not found.");
        }
        std::vector<std::string> lines = capture.lines();
        // Sorted because the test does not pin the order in which warnings are emitted.
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, expected) << c.records.size();
    }
}

TEST_F(GameObjectDescriptorTest, CreateComponents_EachComponentGetsItsRecord_MissingTypesWarned)
{
    GameObjectDescriptor descriptor;
    descriptor.setName("Guard");
    SmartPointer<UnitDescriptor> unit = make();
    // The prefab value (health 100) is stored before any overrides, so the unit override of 5
    // affects only the live component, as the last check shows.
    unit->storePrefabProperties();
    descriptor.addComponent(unit);
    // SampleParent has no record, yet it is still created; the two records with no matching
    // component are reported.
    descriptor.addComponent(make<ParentDescriptor>(PARENT));

    GameObjectOverrideRecords overrides(descriptor.getUuid());
    overrides.setRecord(UNIT, overrideOf(UNIT, "health", "5"));
    overrides.setRecord("Ghost", overrideOf("Ghost", "a", "1"));
    overrides.setRecord("Phantom", overrideOf("Phantom", "b", "2"));
    const GameObject gameObject = newGameObject();
    const Uuid instance = Uuid::generate();
    descriptor.createComponents(gameObject, instance, noObjects, &overrides);

    const auto* live = static_cast<const SampleUnitComponent*>(objects().getComponent(gameObject, unit->getTypeID()));
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->config().health, 5);
    EXPECT_TRUE(
        objects().hasComponent(gameObject, Tarn::Kiln::NativeComponent<gos_test::SampleParentComponent>::getType()));

    std::vector<std::string> lines = capture.lines();
    std::sort(lines.begin(), lines.end());
    const std::string prefix = "4||Cannot override component properties (UUID: '" + descriptor.getUuid().toString() +
                               "', Name: 'Guard', Instance: '" + instance.toString() + "', Component: '";
    EXPECT_EQ(lines, (std::vector<std::string>{prefix + "Ghost') - component not found.",
                                               prefix + "Phantom') - component not found."}));

    // Without overrides the next instance gets the prefab values back.
    const GameObject next = newGameObject();
    // No overrides this time, so the live unit starts from the stored prefab value of 100 rather
    // than the earlier override of 5.
    descriptor.createComponents(next, Uuid::generate(), noObjects, nullptr);
    EXPECT_EQ(static_cast<const SampleUnitComponent*>(objects().getComponent(next, unit->getTypeID()))->config().health,
              100);
}

TEST_F(GameObjectDescriptorTest, CreateComponents_InvalidGameObject_SetsUpFirstThenStopsWithOneError)
{
    GameObjectDescriptor descriptor;
    // The leading empty entry is skipped, so "first" below means the first real component.
    descriptor.addComponent(SmartPointer<IComponentDescriptor>());
    const SmartPointer<UnitDescriptor> first = addEditedUnit(descriptor);
    const SmartPointer<UnitDescriptor> second = addEditedUnit(descriptor);
    const GameObject gameObject = newGameObject();
    // The game object is now invalid, yet its manager still exists.
    objects().destroyGameObject(gameObject);
    const GameObjectOverrideRecords overrides = []
    {
        GameObjectOverrideRecords records;
        records.setRecord("Ghost", overrideOf("Ghost", "a", "1"));
        return records;
    }();
    // This static counter must not change, which shows no unit component was constructed on the
    // dead game object.
    const int liveBefore = SampleUnitComponent::live;

    // The first unit is reset to its prefab value (100) before the invalid game object is
    // detected. The second keeps 1, no component is built, the "Ghost" record is never reported,
    // and exactly one error is logged.
    descriptor.createComponents(gameObject, Uuid::generate(), noObjects, &overrides);
    EXPECT_EQ(first->config().health, 100);
    EXPECT_EQ(second->config().health, 1);
    EXPECT_EQ(SampleUnitComponent::live, liveBefore);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"5||GameObjectDescriptor::createComponents(): Trying to create "
                                                        "components on invalid Game Object."});
}

TEST_F(GameObjectDescriptorTest, CreateComponents_NoManager_SetsUpEveryComponentSilently)
{
    GameObjectDescriptor descriptor;
    const SmartPointer<UnitDescriptor> first = addEditedUnit(descriptor);
    const SmartPointer<UnitDescriptor> second = addEditedUnit(descriptor);
    // World 999 is used to get a game object with no manager: every component is still reset to
    // its prefab value, and nothing is reported.
    descriptor.createComponents(GameObject(999, 0, 0), Uuid::generate(), noObjects, nullptr);
    EXPECT_EQ(first->config().health, 100);
    EXPECT_EQ(second->config().health, 100);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(GameObjectDescriptorTest, CreateComponents_ExistingComponent_UpdatedNotAddedTwice)
{
    GameObjectDescriptor descriptor;
    SmartPointer<UnitDescriptor> unit = make();
    descriptor.addComponent(unit);
    descriptor.addComponent(recording("A", 900));
    const GameObject gameObject = newGameObject();
    descriptor.createComponents(gameObject, Uuid::generate(), noObjects, nullptr);

    unit->config().health = 77;
    // The prefab value is changed to 77, so the second pass can only show 77 if it updated the
    // existing unit.
    unit->storePrefabProperties();
    // A HeapComponent is added directly, so the expected count of two types is this one plus the
    // single unit component.
    ASSERT_TRUE(objects().addComponent(gameObject,
                                       Tarn::Kiln::ComponentOwner(new gos_test::HeapComponent("x", nullptr)),
                                       Tarn::Kiln::NativeComponent<gos_test::HeapComponent>::getType()));
    log.clear();
    descriptor.createComponents(gameObject, Uuid::generate(), noObjects, nullptr);
    EXPECT_EQ(objects().componentTypes(gameObject).size(), 2u);
    EXPECT_EQ(
        static_cast<const SampleUnitComponent*>(objects().getComponent(gameObject, unit->getTypeID()))->config().health,
        77);
    // A logs "create" again rather than "update", because its first create attached nothing of
    // type 900.
    EXPECT_EQ(log, std::vector<std::string>{"create A"});
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(GameObjectDescriptorTest, UpdateStateFlags_SetsHeldUserFlagsOnly_NeverClears)
{
    struct Case
    {
        unsigned long descriptorFlags;
        unsigned long liveBefore;
        unsigned long liveAfter;
    };
    // Live flags end up as their old value OR the descriptor's user flags. For example, 0x0A with
    // a live 0x40 gives 0x4A, and a descriptor of 0 leaves a live 0x62 unchanged, including its
    // user bit 0x02.
    const Case cases[] = {
        {0x00u, 0x00u, 0x00u},
        {0x02u, 0x00u, 0x02u},
        {0x08u, 0x00u, 0x08u},
        {0x0Au, 0x40u, 0x4Au},
        // A state the game object already has is kept, and framework states are never touched.
        {0x00u, 0x62u, 0x62u},
    };
    for (const Case& test : cases)
    {
        GameObjectDescriptor descriptor;
        descriptor.setFlags(GameObjectDescriptor::StateFlags(test.descriptorFlags));
        const GameObject gameObject = newGameObject();
        // Applies each set bit of liveBefore through the manager, one state position at a time.
        for (size_t position = 0; position < Tarn::Kiln::GAME_OBJECT_STATE_COUNT; ++position)
        {
            if (GameObjectStateFlags(test.liveBefore).test(position))
            {
                objects().setGameObjectFlag(gameObject, static_cast<EGameObjectState>(position), true);
            }
        }
        descriptor.updateStateFlags(gameObject);
        EXPECT_EQ(objects().getGameObjectFlags(gameObject).to_ulong(), test.liveAfter) << test.descriptorFlags;
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(GameObjectDescriptorTest, UpdateStateFlags_InvalidGameObjectReported_NoManagerSilent)
{
    GameObjectDescriptor descriptor;
    descriptor.setStatic(true);
    const GameObject gameObject = newGameObject();
    objects().destroyGameObject(gameObject);

    gos_test::ProfilerLog profiler;
    descriptor.updateStateFlags(gameObject);
    // The destroyed game object gives one error, while the game object in world 999 (which has no
    // manager) is silent. Each call still opens and closes its own profiler scope.
    descriptor.updateStateFlags(GameObject(999, 0, 0));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"5||GameObjectDescriptor::updateStateFlags(): Trying to update "
                                                        "state flags for invalid Game Object."});
    EXPECT_EQ(profiler.entries(),
              (std::vector<std::string>{"begin Tarn::GameObjectDescriptor::updateStateFlags", "end",
                                        "begin Tarn::GameObjectDescriptor::updateStateFlags", "end"}));
}

} // namespace

// The hierarchy component the library registers itself: its record and descriptor, its live
// components pooled in their world's storage, and its parent link taking effect in the world's
// hierarchy.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/component_descriptor_impl.h"
#include "game_objects_serialization/descriptors/configuration_functions.h"
#include "game_objects_serialization/descriptors/game_object_descriptor.h"
#include "game_objects_serialization/descriptors/hierarchy_component.h"
#include "game_objects_serialization/descriptors/links.h"
#include "tests/common/message_capture.h"
#include "tests/common/section_text.h"
#include "tests/common/world_fixture.h"

using Tarn::ComponentLibrary;
using Tarn::ComponentRecord;
using Tarn::CreatedObjectsMap;
using Tarn::GameObjectDescriptor;
using Tarn::IComponentDescriptor;
using Tarn::SmartPointer;
using Tarn::Uuid;
using Tarn::Kiln::ComponentStorage;
using Tarn::Kiln::EGameObjectState;
using Tarn::Kiln::GameObject;
using Tarn::Kiln::HierarchyComponent;
using AllocationState = Tarn::Kiln::BlockPoolBase::ElemState::AllocationState;

namespace
{

using HierarchyDescriptor = Tarn::ComponentDescriptor<HierarchyComponent>;

/// A world with its hierarchy storage. The registry is only read: its "Hierarchy" record is the
/// one the library registered when it was loaded.
class HierarchyComponentTest : public gos_test::WorldFixture
{
protected:
    // The registry record's id equals this native type id, as the first test checks.
    static unsigned short typeId() { return Tarn::Kiln::NativeComponent<HierarchyComponent>::getType(); }

    /// A fresh descriptor, as the registry makes it.
    static SmartPointer<HierarchyDescriptor> make()
    {
        // This fixture never clears the registry, so the "Hierarchy" record seen here is the one
        // registered when the library loaded.
        const SmartPointer<IComponentDescriptor> descriptor =
            ComponentLibrary::instance().createDescriptor("Hierarchy");
        auto* typed = dynamic_cast<HierarchyDescriptor*>(descriptor.get());
        // A failed cast is only flagged, and an empty pointer is still returned; callers ASSERT on
        // it before use.
        EXPECT_NE(typed, nullptr);
        return SmartPointer<HierarchyDescriptor>(typed);
    }

    /// Links the descriptor's parent directly to `parent` (nothing for INVALID_GAME_OBJECT) and
    /// returns the created-objects map that resolves it.
    static CreatedObjectsMap linkParent(HierarchyDescriptor& descriptor, GameObject parent)
    {
        CreatedObjectsMap created;
        // The link is reset first, so a uuid left over from an earlier call cannot stay when no
        // parent is given.
        descriptor.config().parent = Tarn::Kiln::LinkConfig<GameObject>();
        if (!parent.isNull())
        {
            const Uuid uuid = Uuid::generate();
            descriptor.config().parent.setUuid(uuid);
            // A direct link is keyed in `created` by its raw uuid; compare the prefab test, whose
            // non-direct links are keyed through Uuid::combine.
            descriptor.config().parent.setDirect(true);
            created[uuid] = parent;
        }
        return created;
    }

    /// Puts a hierarchy component on `child` whose parent link names `parent`.
    HierarchyComponent* addHierarchy(GameObject child, GameObject parent = GameObject::INVALID_GAME_OBJECT)
    {
        const SmartPointer<HierarchyDescriptor> descriptor = make();
        const CreatedObjectsMap created = linkParent(*descriptor, parent);
        // The nil instance uuid is enough because the direct link needs no combining. The cast is
        // needed because createComponent returns the base component type.
        return static_cast<HierarchyComponent*>(descriptor->createComponent(child, Uuid(), created));
    }

    // Per-world typed storage; findStorage by type id returns the same object.
    ComponentStorage<HierarchyComponent>& storage() { return world().getStorage<HierarchyComponent>(); }

    gos_test::MessageCapture capture;
};

TEST_F(HierarchyComponentTest, Registry_HoldsHierarchyRecordAndItsDescriptor)
{
    const ComponentLibrary& library = ComponentLibrary::instance();
    // Lookup by serialized name and lookup by type_info must agree on the index.
    const size_t index = library.findComponent("Hierarchy");
    ASSERT_NE(index, ComponentLibrary::INVALID_ID);
    EXPECT_EQ(library.findComponent(typeid(HierarchyComponent)), index);
    const ComponentRecord& record = library.componentMeta(index);
    EXPECT_EQ(record.id, typeId());
    EXPECT_EQ(record.serializeName, "Hierarchy");
    EXPECT_EQ(record.name, "HierarchyComponent");
    EXPECT_EQ(record.category, "Common");
    EXPECT_EQ(record.options.value(), 0x23u);
    EXPECT_FALSE(record.visibleForUser);
    EXPECT_TRUE(record.listedInCatalogue);
    EXPECT_EQ(record.version, 2u);
    EXPECT_FALSE(record.excludedFromCatalogue);

    const SmartPointer<HierarchyDescriptor> descriptor = make();
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(descriptor->getName(), "Hierarchy");
    // The path is "components/" followed by the serialized name.
    EXPECT_EQ(descriptor->getPath(), "components/Hierarchy");
    EXPECT_EQ(descriptor->getCategory(), "Common");
    EXPECT_EQ(descriptor->getTypeID(), typeId());
    EXPECT_EQ(descriptor->getInstanceOptions().value(), 0x23u);
    // A fresh descriptor has no parent uuid, so components made from it get no parent until a link
    // is set.
    EXPECT_FALSE(descriptor->config().parent.isUuidValid());
}

TEST_F(HierarchyComponentTest, MetaObjects_ConfigParentIsTheNestedLink_ComponentHasItsOwn)
{
    const lumo::MetaObjectManager& manager = lumo::MetaObjectManager::instance();
    const lumo::MetaObject& configMeta = HierarchyComponent::getConfigMetaObject();
    EXPECT_EQ(manager.findTypeByName("Tarn::Kiln::HierarchyComponent::Config"), &configMeta);
    EXPECT_EQ(manager.findType(typeid(HierarchyComponent::Config)), &configMeta);

    const SmartPointer<HierarchyDescriptor> descriptor = make();
    ASSERT_TRUE(descriptor);
    // The component type's own meta object, not its configuration's.
    EXPECT_EQ(descriptor->getComponentMetaObject(), &HierarchyComponent::getStaticMetaObject());
    EXPECT_EQ(manager.findType(typeid(HierarchyComponent)), &HierarchyComponent::getStaticMetaObject());

    // The reflected config points at the descriptor's own config, not a copy, so writes through it
    // change the descriptor.
    const lumo::ReflectedObject config = descriptor->getConfig();
    ASSERT_TRUE(config.isValid());
    EXPECT_EQ(config.typeName(), "Tarn::Kiln::HierarchyComponent::Config");
    EXPECT_EQ(config.as<HierarchyComponent::Config>(), &descriptor->config());
    // Parent is the only property on the config.
    ASSERT_EQ(config.propertyCount(), 1u);
    EXPECT_EQ(config.propertyAt(0).name(), "Parent");

    // The link's own properties are reached through "Parent", and writing them changes the
    // descriptor's link.
    const lumo::ReflectedObject link(config.propertyAt(0));
    ASSERT_TRUE(link.isValid());
    EXPECT_EQ(link.metaObject(), &Tarn::Kiln::getLinkConfigMetaObject());
    // An unset link shows the label "None".
    EXPECT_EQ(link.findPropertyByName("_label").get().tryCast<std::string>(), std::string("None"));
    const Uuid target = Uuid::generate();
    EXPECT_TRUE(link.findPropertyByName("link").set(stel::Variant(target)));
    EXPECT_EQ(descriptor->config().parent.getUuid(), target);
}

TEST_F(HierarchyComponentTest, Storage_AfterCreatingActivatingAndRemoving_ElementsStatesAndLinks)
{
    const SmartPointer<HierarchyDescriptor> descriptor = make();
    ASSERT_TRUE(descriptor);
    const GameObject a = objects().createGameObject("a");
    const GameObject b = objects().createGameObject("b");
    const GameObject c = objects().createGameObject("c");
    for (const GameObject gameObject : {a, b, c})
    {
        // The components land in elements 0, 1 and 2 in creation order, starting INACTIVE.
        ASSERT_NE(descriptor->createComponent(gameObject, Uuid(), {}), nullptr);
    }
    objects().setGameObjectFlag(a, EGameObjectState::ACTIVE, true);
    objects().setGameObjectFlag(c, EGameObjectState::ACTIVE, true);
    // b was never activated. Its element 1 becomes free and heads the free list, and the active
    // list links 0 to 2 directly.
    descriptor->destroyComponent(b);

    // The pool's text form is the pool's own (its tests pin it); here, the same facts through its
    // accessors: one block of 32 components of 40 bytes, the removed component's element free and
    // first to be reused, the active elements linked 0 -> 2, the free ones 1 -> 3 -> ... -> 31.
    constexpr uint64_t NO = Tarn::Kiln::BlockPoolBase::INVALID_INDEX;
    const auto& pool = storage().getPool();
    ASSERT_EQ(pool.getBlockCount(), 1u);
    EXPECT_EQ(pool.getBlockSize(), 32u);
    EXPECT_EQ(sizeof(HierarchyComponent), 40u);
    EXPECT_FALSE(pool.empty());
    const auto* block = pool.getBlock(0);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->getSize(), 32u);
    EXPECT_FALSE(block->empty());
    EXPECT_EQ(block->getFirstAllocated(), 0u);
    EXPECT_EQ(block->getLastAllocated(), 2u);
    EXPECT_EQ(block->getNextFree(), 1u);
    struct Element
    {
        AllocationState state;
        uint64_t next;
        uint64_t previous;
    };
    std::vector<Element> expected = {
        {AllocationState::ACTIVE, 2, NO},
        {AllocationState::FREE, 3, NO},
        {AllocationState::ACTIVE, NO, 0},
        {AllocationState::FREE, 4, 1},
    };
    // Elements 4 to 31 continue the free list: each one's next is index + 1 (none for 31), and its
    // previous is index - 1, so element 3 points back to 1.
    for (uint64_t index = 4; index < 32; ++index)
    {
        expected.push_back({AllocationState::FREE, index == 31 ? NO : index + 1, index - 1});
    }
    for (uint64_t index = 0; index < expected.size(); ++index)
    {
        SCOPED_TRACE("element " + std::to_string(index));
        const auto state = block->getElementState(index);
        EXPECT_EQ(state.allocationState, expected[index].state);
        EXPECT_EQ(state.next, expected[index].next);
        EXPECT_EQ(state.previous, expected[index].previous);
    }
    EXPECT_EQ(world().findStorage(typeId()), &storage());
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(HierarchyComponentTest, Storage_ThirtyThirdComponentOpensSecondBlock_FreedElementReusedFirst)
{
    std::vector<GameObject> gameObjects;
    std::vector<HierarchyComponent*> components;
    // 33 components overflow the 32-element first block, so the last one opens block 1 at index 0.
    for (int i = 0; i < 33; ++i)
    {
        gameObjects.push_back(objects().createGameObject("object"));
        components.push_back(addHierarchy(gameObjects.back()));
        ASSERT_NE(components.back(), nullptr);
    }
    const auto& pool = storage().getPool();
    ASSERT_EQ(pool.getBlockCount(), 2u);
    EXPECT_FALSE(pool.getBlock(0)->hasFree());
    EXPECT_EQ(components[32]->getOwningBlock(), pool.getBlock(1));
    EXPECT_EQ(pool.getBlock(1)->indexOf(components[32]), 0u);
    // Without the ACTIVE flag a new component stays INACTIVE.
    EXPECT_EQ(pool.getBlock(1)->getElementState(0).allocationState, AllocationState::INACTIVE);

    // Element 5 of the full first block is freed, then taken again before anything in block 1.
    objects().removeComponent(gameObjects[5], typeId());
    EXPECT_EQ(pool.getBlock(0)->getElementState(5).allocationState, AllocationState::FREE);
    EXPECT_EQ(pool.getBlock(0)->getNextFree(), 5u);
    const GameObject late = objects().createGameObject("late");
    HierarchyComponent* reused = addHierarchy(late);
    // The freed element in block 0 is reused before block 1's free space: same address, now owned
    // by `late`. The count is back to 33 (33 - 1 + 1).
    EXPECT_EQ(reused, components[5]);
    EXPECT_EQ(reused->getGameObject(), late);
    EXPECT_EQ(storage().allocatedCount(), 33u);
}

TEST_F(HierarchyComponentTest, Attach_ParentTakesEffectInHierarchyUntilGameObjectGoes)
{
    const GameObject parent = objects().createGameObject("parent");
    const GameObject child = objects().createGameObject("child");
    HierarchyComponent* component = addHierarchy(child, parent);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(objects().getComponent(child, typeId()), component);
    EXPECT_EQ(component->getGameObject(), child);
    EXPECT_EQ(component->getParent(), parent);
    EXPECT_EQ(hierarchy().getParent(child), parent);
    EXPECT_EQ(hierarchy().getTopMostParent(child), parent);

    // The component goes with its game object and takes the link with it, quietly.
    ASSERT_TRUE(objects().destroyGameObject(child));
    EXPECT_EQ(hierarchy().getChildren(parent), std::vector<GameObject>{});
    EXPECT_EQ(storage().allocatedCount(), 0u);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(HierarchyComponentTest, Remove_UndoesOnlyTheLinkItMade)
{
    const GameObject parent = objects().createGameObject("parent");
    const GameObject other = objects().createGameObject("other");
    struct Case
    {
        const char* name;
        GameObject linked;   // the component's parent
        GameObject movedTo;  // where the host puts the child afterwards (INVALID: left alone)
        GameObject expected; // the child's parent once the component is gone
    };
    // Removal detaches the child only while its parent is still the one its link set. If the host
    // has moved it, or it had no link of its own, the host's parent stays.
    const Case cases[] = {
        {"own link", parent, GameObject::INVALID_GAME_OBJECT, GameObject::INVALID_GAME_OBJECT},
        {"moved by the host", parent, other, other},
        {"no parent of its own", GameObject::INVALID_GAME_OBJECT, other, other},
    };
    // One descriptor removes every case's component, even though each component was created by a
    // fresh descriptor inside addHierarchy.
    const SmartPointer<HierarchyDescriptor> descriptor = make();
    ASSERT_TRUE(descriptor);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const GameObject child = objects().createGameObject("child");
        ASSERT_NE(addHierarchy(child, test.linked), nullptr);
        if (!test.movedTo.isNull())
        {
            ASSERT_TRUE(hierarchy().setParent(child, test.movedTo));
        }
        descriptor->destroyComponent(child);
        EXPECT_FALSE(objects().hasComponent(child, typeId()));
        EXPECT_EQ(hierarchy().getParent(child), test.expected);
    }
    EXPECT_EQ(storage().allocatedCount(), 0u);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(HierarchyComponentTest, RemoveDuringWalk_FreedAndDetachedWhenWalkEnds)
{
    const GameObject parent = objects().createGameObject("parent");
    const GameObject first = objects().createGameObject("first");
    const GameObject second = objects().createGameObject("second");
    ASSERT_NE(addHierarchy(first, parent), nullptr);
    ASSERT_NE(addHierarchy(second, parent), nullptr);
    objects().setGameObjectFlag(first, EGameObjectState::ACTIVE, true);
    objects().setGameObjectFlag(second, EGameObjectState::ACTIVE, true);

    std::vector<GameObject> visited;
    // While the walk runs, removal is split: the manager drops the component at once, but the
    // element and the parent link last until the walk ends. Second is still visited after its
    // removal.
    storage().forEachComponent(
        [&](HierarchyComponent& component)
        {
            visited.push_back(component.getGameObject());
            if (component.getGameObject() == first)
            {
                ASSERT_TRUE(objects().removeComponent(second, typeId()));
                // The manager let go at once; the pool keeps the component until the walk ends.
                EXPECT_FALSE(objects().hasComponent(second, typeId()));
                EXPECT_EQ(hierarchy().getParent(second), parent);
                EXPECT_EQ(storage().allocatedCount(), 2u);
            }
        });

    EXPECT_EQ(visited, (std::vector<GameObject>{first, second}));
    EXPECT_EQ(storage().allocatedCount(), 1u);
    // Once the walk ends, second's element 1 is freed and its parent is cleared, while first keeps
    // its parent.
    EXPECT_EQ(storage().getPool().getBlock(0)->getElementState(1).allocationState, AllocationState::FREE);
    EXPECT_EQ(hierarchy().getParent(second), GameObject::INVALID_GAME_OBJECT);
    EXPECT_EQ(hierarchy().getParent(first), parent);
}

TEST_F(HierarchyComponentTest, Update_ReplacesComponent_ExactlyOneLeftWithNewParent)
{
    const GameObject oldParent = objects().createGameObject("old");
    const GameObject newParent = objects().createGameObject("new");
    const GameObject child = objects().createGameObject("child");
    const SmartPointer<HierarchyDescriptor> descriptor = make();
    ASSERT_TRUE(descriptor);
    ASSERT_NE(descriptor->createComponent(child, Uuid(), linkParent(*descriptor, oldParent)), nullptr);
    ASSERT_EQ(hierarchy().getParent(child), oldParent);

    const CreatedObjectsMap created = linkParent(*descriptor, newParent);
    // updateComponent replaces the component instead of adding a second one: one type, one
    // allocated element, the new parent set, and the old parent left with no children.
    auto* updated = static_cast<HierarchyComponent*>(descriptor->updateComponent(child, Uuid(), created));
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(objects().componentTypes(child), std::vector<unsigned short>{typeId()});
    EXPECT_EQ(objects().getComponent(child, typeId()), updated);
    EXPECT_EQ(storage().allocatedCount(), 1u);
    EXPECT_EQ(updated->getParent(), newParent);
    EXPECT_EQ(hierarchy().getParent(child), newParent);
    EXPECT_EQ(hierarchy().getChildren(oldParent), std::vector<GameObject>{});
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(HierarchyComponentTest, Create_WorldGone_ReportsAndAddsNothing)
{
    Tarn::Kiln::World& doomed = Tarn::Kiln::EntryPoint::instance().createWorld("doomed");
    const GameObject gameObject = doomed.getGameObjectManager().createGameObject("orphan");
    const int doomedId = doomed.getId();
    ASSERT_TRUE(Tarn::Kiln::EntryPoint::instance().destroyWorld(doomedId));

    const SmartPointer<HierarchyDescriptor> descriptor = make();
    ASSERT_TRUE(descriptor);
    // Returns nullptr, with two messages in this order: the link lookup finds no hierarchy, then
    // no valid world is found.
    EXPECT_EQ(descriptor->createComponent(gameObject, Uuid(), {}), nullptr);
    // Link resolution comes first and finds no hierarchy either.
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"4||Can't find Hierarchy manager", "5||Failed to find valid world"}));
    // Nothing was made anywhere, in this world's storage or another's.
    EXPECT_EQ(world().findStorage(typeId()), nullptr);

    // An update has no game object manager to replace anything in: nothing, silently.
    capture.clear();
    // Unlike create, an update with no game object manager returns nullptr with no message.
    EXPECT_EQ(descriptor->updateComponent(gameObject, Uuid(), {}), nullptr);
    EXPECT_TRUE(capture.lines().empty());
}

// Prefab-local uuids of the prefab's game objects.
const std::string ROOT = "11111111-1111-4111-8111-111111111111";
const std::string BODY = "22222222-2222-4222-8222-222222222222";
const std::string HAND = "33333333-3333-4333-8333-333333333333";

// Section text with one Parent property whose link is the given uuid, read into a component config
// by deserializeProperties.
std::string parentConfig(const std::string& link)
{
    return "<component><config><property><name>Parent</name><link>" + link + "</link></property></config></component>";
}

TEST_F(HierarchyComponentTest, PrefabInstance_ParentsComeFromHierarchyComponents)
{
    // Root stays under whatever the host puts it under; Body hangs under Root, Hand under Body.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {ROOT, "00000000-0000-0000-0000-000000000001"}, {BODY, ROOT}, {HAND, BODY}};
    std::vector<SmartPointer<GameObjectDescriptor>> prefab;
    for (const auto& [uuid, parent] : entries)
    {
        // Each prefab game object carries a fixed prefab-local uuid, so links can name it.
        SmartPointer<GameObjectDescriptor> gameObject(new GameObjectDescriptor());
        gameObject->setUuid(Uuid::parse(uuid));
        SmartPointer<IComponentDescriptor> component = ComponentLibrary::instance().createDescriptor("Hierarchy");
        ASSERT_TRUE(component);
        lumo::ReflectedObject config = component->getConfig();
        Tarn::deserializeProperties(gos_test::parseSection(parentConfig(parent)), config, nullptr);
        // Stores the deserialized link as the prefab value, which createComponents applies to each
        // new component.
        component->storePrefabProperties();
        gameObject->addComponent(component);
        prefab.push_back(gameObject);
    }

    const Uuid instanceUuid = Uuid::generate();
    const GameObject spawner = objects().createGameObject("spawner");
    CreatedObjectsMap created;
    std::vector<GameObject> live;
    // Every game object exists in `created` before any components are built, so each link can
    // resolve whatever its target's position in the list.
    for (const auto& descriptor : prefab)
    {
        live.push_back(descriptor->createGameObject(world().getId()));
        // Keys combine the instance uuid with the prefab-local uuid; this is how the non-direct
        // links read from parentConfig find their targets.
        created[Uuid::combine(instanceUuid, descriptor->getUuid())] = live.back();
    }
    // The host places the instance under a game object outside the prefab.
    ASSERT_TRUE(hierarchy().setParent(live[0], spawner));
    for (size_t i = 0; i < prefab.size(); ++i)
    {
        prefab[i]->createComponents(live[i], instanceUuid, created, nullptr);
    }

    const GameObject root = live[0];
    const GameObject body = live[1];
    const GameObject hand = live[2];
    for (const GameObject gameObject : live)
    {
        EXPECT_EQ(objects().componentTypes(gameObject), std::vector<unsigned short>{typeId()});
    }
    const auto* handComponent = static_cast<const HierarchyComponent*>(objects().getComponent(hand, typeId()));
    ASSERT_NE(handComponent, nullptr);
    EXPECT_EQ(handComponent->getParent(), body);
    EXPECT_EQ(hierarchy().getParent(root), spawner);
    EXPECT_EQ(hierarchy().getParent(body), root);
    EXPECT_EQ(hierarchy().getParent(hand), body);
    EXPECT_EQ(hierarchy().getTopMostParent(hand), spawner);
    EXPECT_EQ(hierarchy().getChildren(spawner), std::vector<GameObject>{root});
    EXPECT_TRUE(capture.lines().empty());

    // Without Body's hierarchy component, Body is a top-level game object again and Hand's
    // top-most parent is Body.
    prefab[1]->getComponents()[0]->destroyComponent(body);
    EXPECT_EQ(hierarchy().getParent(body), GameObject::INVALID_GAME_OBJECT);
    EXPECT_EQ(hierarchy().getTopMostParent(hand), body);
}

} // namespace

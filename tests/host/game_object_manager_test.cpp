/*
 * Tests for the game object manager of a world fixture: creation and names, handle validity after
 * a slot is reused, owned and pooled components, the active and state flags, iteration order and
 * reservation. The fixture gives objects(), world(), hierarchy(), heap() and calls. The test
 * components write "destroy", "activate" and "deactivate" with their name into calls, so each case
 * checks the order in which the manager drove them. A GameObject handle carries a world id, a slot
 * index and a generation, and all three must match for the manager to accept it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_objects_serialization/host/framework/game_object_manager.h"
#include "tests/common/message_capture.h"
#include "tests/common/world_fixture.h"

namespace game_object_manager_test
{

using gos_test::HeapComponent;
using gos_test::OtherHeapComponent;
using gos_test::PooledComponent;
using Tarn::Kiln::ComponentOwner;
using Tarn::Kiln::EGameObjectState;
using Tarn::Kiln::GameObject;
using Tarn::Kiln::NativeComponent;
using Strings = std::vector<std::string>;

// The ids are read once, during static initialization, and are the values addComponent expects and
// componentTypes returns.
const unsigned short HEAP = NativeComponent<HeapComponent>::getType();
const unsigned short OTHER = NativeComponent<OtherHeapComponent>::getType();
const unsigned short POOLED = NativeComponent<PooledComponent>::getType();

class GameObjectManagerTest : public gos_test::WorldFixture
{
};

// A new object is valid, has its name, and has no components and no flags. A handle with another
// world's id is refused even when its slot and generation match.
TEST_F(GameObjectManagerTest, CreateGameObject_IsValidWithItsNameAndNothingElse)
{
    const GameObject a = objects().createGameObject("Crate");
    const GameObject b = objects().createGameObject("Lamp");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.getWorldId(), world().getId());
    EXPECT_TRUE(objects().isGameObjectValid(a));
    EXPECT_EQ(objects().getName(a), "Crate");
    EXPECT_EQ(objects().getName(b), "Lamp");
    EXPECT_TRUE(objects().componentTypes(a).empty());
    EXPECT_TRUE(objects().getGameObjectFlags(a).none());
    EXPECT_EQ(objects().getGameObjectCount(), 2u);
    EXPECT_FALSE(objects().isGameObjectValid(GameObject::INVALID_GAME_OBJECT));
    // Same slot and generation, another world: not this manager's game object.
    EXPECT_FALSE(objects().isGameObjectValid(GameObject(world().getId() + 1, a.getIndex(), a.getGeneration())));
}

// The reused slot gets a new generation, so the old handle fails every call. A component offered
// to it is still destroyed at once and not kept.
TEST_F(GameObjectManagerTest, DestroyedGameObject_StaysInvalidWhenItsSlotIsReused)
{
    const GameObject gone = objects().createGameObject("Gone");
    ASSERT_TRUE(objects().destroyGameObject(gone));
    const GameObject reused = objects().createGameObject("Reused");

    EXPECT_EQ(reused.getIndex(), gone.getIndex());
    EXPECT_NE(reused, gone);
    EXPECT_FALSE(objects().isGameObjectValid(gone));
    EXPECT_TRUE(objects().isGameObjectValid(reused));
    EXPECT_EQ(objects().getName(gone), "");
    EXPECT_FALSE(objects().setName(gone, "x"));
    EXPECT_FALSE(objects().setGameObjectFlag(gone, EGameObjectState::STATIC, true));
    EXPECT_EQ(objects().addComponent(gone, heap("late"), HEAP), nullptr);
    EXPECT_FALSE(objects().destroyGameObject(gone));
    EXPECT_EQ(objects().getGameObjectCount(), 1u);
    // The refused component was freed at once.
    EXPECT_EQ(calls, (Strings{"destroy late"}));
}

// addComponent takes ownership and returns the raw pointer. The moved-from owner going out of
// scope frees nothing. removeComponent frees through the deleter, a second remove returns false,
// and the object stays valid.
TEST_F(GameObjectManagerTest, AddAndRemoveComponent_OwnerFreesThroughItsDeleter)
{
    const GameObject go = objects().createGameObject("Crate");
    {
        ComponentOwner owner = heap("body");
        Tarn::Kiln::IComponent* raw = owner.get();
        EXPECT_EQ(objects().addComponent(go, std::move(owner), HEAP), raw);
        EXPECT_TRUE(objects().hasComponent(go, HEAP));
        EXPECT_EQ(objects().getComponent(go, HEAP), raw);
        EXPECT_FALSE(objects().hasComponent(go, OTHER));
        EXPECT_EQ(objects().getComponent(go, OTHER), nullptr);
    }
    EXPECT_TRUE(calls.empty());

    EXPECT_TRUE(objects().removeComponent(go, HEAP));
    EXPECT_EQ(calls, (Strings{"destroy body"}));
    EXPECT_FALSE(objects().hasComponent(go, HEAP));
    EXPECT_FALSE(objects().removeComponent(go, HEAP));
    EXPECT_TRUE(objects().isGameObjectValid(go));
}

// The duplicate is refused with a priority-4 warning that names the object and the type id, and it
// is destroyed. The first component stays, and componentTypes lists the type once.
TEST_F(GameObjectManagerTest, SecondComponentOfAType_IsRefusedWithWarningAndOldOneKept)
{
    const GameObject go = objects().createGameObject("Crate");
    Tarn::Kiln::IComponent* first = objects().addComponent(go, heap("first"), HEAP);
    gos_test::MessageCapture capture;

    EXPECT_EQ(objects().addComponent(go, heap("second"), HEAP), nullptr);
    EXPECT_EQ(capture.lines(),
              (Strings{"4||GameObjectManager::addComponent(): Game object 'Crate' already has a component of type " +
                       std::to_string(HEAP) + "; the new one is dropped."}));
    EXPECT_EQ(calls, (Strings{"destroy second"}));
    EXPECT_EQ(objects().getComponent(go, HEAP), first);
    EXPECT_EQ(objects().componentTypes(go), (std::vector<unsigned short>{HEAP}));
}

// A null owner gives null and logs nothing. A component whose own type() differs from the id given
// fails a priority-6 assertion and is freed.
TEST_F(GameObjectManagerTest, RefusedComponents_AreFreedAndGiveNull)
{
    const GameObject go = objects().createGameObject("Crate");
    gos_test::MessageCapture capture;

    EXPECT_EQ(objects().addComponent(go, ComponentOwner(), HEAP), nullptr);
    EXPECT_TRUE(capture.lines().empty());
    // A component filed under another type's id would be found under the wrong type.
    EXPECT_EQ(objects().addComponent(go, heap("mislabelled"), OTHER), nullptr);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].priority, 6);
    EXPECT_EQ(capture.messages()[0].text, "ASSERTION FAILED: component->type() == typeId");
    EXPECT_EQ(calls, (Strings{"destroy mislabelled"}));
    EXPECT_TRUE(objects().componentTypes(go).empty());
}

// The pooled component comes from the world's storage for its type and lives in block 0 of that
// pool. allocatedCount shows whether it has gone back.
TEST_F(GameObjectManagerTest, PooledComponent_GoesBackToItsStorageWhenRemoved)
{
    const GameObject go = objects().createGameObject("Crate");
    auto& storage = world().getStorage<PooledComponent>();
    PooledComponent* pooled = world().addPooledComponent<PooledComponent>(go, PooledComponent::Config{"p", &calls});
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(pooled->getOwningBlock(), storage.getPool().getBlock(0));
    EXPECT_EQ(objects().getComponent(go, POOLED), pooled);
    EXPECT_EQ(storage.allocatedCount(), 1u);

    // A refused pooled component goes straight back as well.
    EXPECT_EQ(world().addPooledComponent<PooledComponent>(go, PooledComponent::Config{"dup", &calls}), nullptr);
    // The refused duplicate was allocated and then returned, so only one allocation remains.
    EXPECT_EQ(storage.allocatedCount(), 1u);

    // Removing returns the slot to storage and the live count drops to zero. The calls show dup
    // was destroyed first, as soon as it was refused.
    EXPECT_TRUE(objects().removeComponent(go, POOLED));
    EXPECT_EQ(storage.allocatedCount(), 0u);
    EXPECT_EQ(PooledComponent::live, 0);
    EXPECT_EQ(calls, (Strings{"destroy dup", "destroy p"}));
}

// componentTypes lists types in the order they were added, and destruction walks that list
// backwards: c, b, a. The pooled one goes back to storage too.
TEST_F(GameObjectManagerTest, DestroyGameObject_FreesComponentsLastAddedFirst)
{
    const GameObject go = objects().createGameObject("Crate");
    objects().addComponent(go, heap("a"), HEAP);
    world().addPooledComponent<PooledComponent>(go, PooledComponent::Config{"b", &calls});
    objects().addComponent(go, ComponentOwner(new OtherHeapComponent("c", &calls)), OTHER);
    EXPECT_EQ(objects().componentTypes(go), (std::vector<unsigned short>{HEAP, POOLED, OTHER}));

    ASSERT_TRUE(objects().destroyGameObject(go));
    EXPECT_EQ(calls, (Strings{"destroy c", "destroy b", "destroy a"}));
    EXPECT_EQ(world().getStorage<PooledComponent>().allocatedCount(), 0u);
}

// b is an OtherHeapComponent held as a HeapComponent pointer, so component->type() files it under
// OTHER and a under HEAP. The two destructors create 64 objects each, which gives 128 afterwards,
// and the spawner is still destroyed with its components in reverse order.
TEST_F(GameObjectManagerTest, ComponentDestructorCreatingGameObjects_DoesNotDisturbDestruction)
{
    const GameObject go = objects().createGameObject("Spawner");
    std::vector<GameObject> spawned;
    HeapComponent* a = new HeapComponent("a", &calls);
    HeapComponent* b = new OtherHeapComponent("b", &calls);
    for (HeapComponent* component : {a, b})
    {
        // Enough new game objects to move the slot table while the spawner is being destroyed.
        component->onDestroy = [this, &spawned]
        {
            for (int i = 0; i < 64; ++i)
            {
                spawned.push_back(objects().createGameObject("debris"));
            }
        };
        ASSERT_NE(objects().addComponent(go, ComponentOwner(component), component->type()), nullptr);
    }
    EXPECT_TRUE(spawned.empty());

    ASSERT_TRUE(objects().destroyGameObject(go));
    EXPECT_FALSE(objects().isGameObjectValid(go));
    EXPECT_EQ(calls, (Strings{"destroy b", "destroy a"}));
    EXPECT_EQ(objects().getGameObjectCount(), 128u);
    EXPECT_TRUE(objects().isGameObjectValid(spawned.back()));
}

// Setting ACTIVE activates components in the order they were added; setting it again returns true
// and calls nothing. The storage's forEach visits only active pooled components: p is allocated
// but not visited until the object is active.
TEST_F(GameObjectManagerTest, ActiveFlag_ActivatesAndDeactivatesComponents)
{
    const GameObject go = objects().createGameObject("Crate");
    auto& storage = world().getStorage<PooledComponent>();
    objects().addComponent(go, heap("h"), HEAP);
    PooledComponent* pooled = world().addPooledComponent<PooledComponent>(go, PooledComponent::Config{"p", &calls});
    // Gathers what the pooled storage's forEach visits right now.
    auto activeInStorage = [&storage]
    {
        std::vector<Tarn::Kiln::IComponent*> active;
        storage.forEach([&active](Tarn::Kiln::IComponent* component) { active.push_back(component); });
        return active;
    };
    EXPECT_TRUE(activeInStorage().empty());

    EXPECT_TRUE(objects().setGameObjectFlag(go, EGameObjectState::ACTIVE, true));
    EXPECT_TRUE(objects().setGameObjectFlag(go, EGameObjectState::ACTIVE, true)); // already set: no calls
    EXPECT_EQ(activeInStorage(), (std::vector<Tarn::Kiln::IComponent*>{pooled}));
    // Added while active: activated at once; removed while active: deactivated, then freed.
    objects().addComponent(go, ComponentOwner(new OtherHeapComponent("late", &calls)), OTHER);
    objects().removeComponent(go, OTHER);
    EXPECT_TRUE(objects().setGameObjectFlag(go, EGameObjectState::ACTIVE, false));
    EXPECT_TRUE(activeInStorage().empty());

    EXPECT_EQ(calls, (Strings{"activate h", "activate p", "activate late", "deactivate late", "destroy late",
                              "deactivate h", "deactivate p"}));
}

// Clearing STATIC takes the mask from 0x0A to 0x08, so STATIC is bit 1 (0x02) and
// INACTIVE_BY_DEFAULT bit 3 (0x08). A position the manager refuses gives false and leaves the mask
// unchanged.
TEST_F(GameObjectManagerTest, StateFlags_AreStoredPerPosition)
{
    const GameObject go = objects().createGameObject("Crate");
    EXPECT_TRUE(objects().setGameObjectFlag(go, EGameObjectState::STATIC, true));
    EXPECT_TRUE(objects().setGameObjectFlag(go, EGameObjectState::INACTIVE_BY_DEFAULT, true));
    EXPECT_TRUE(objects().getGameObjectFlag(go, EGameObjectState::STATIC));
    EXPECT_FALSE(objects().getGameObjectFlag(go, EGameObjectState::ACTIVE));
    EXPECT_EQ(objects().getGameObjectFlags(go).to_ulong(), 0x0Au);

    EXPECT_TRUE(objects().setGameObjectFlag(go, EGameObjectState::STATIC, false));
    EXPECT_EQ(objects().getGameObjectFlags(go).to_ulong(), 0x08u);
    EXPECT_FALSE(objects().setGameObjectFlag(go, static_cast<EGameObjectState>(7), true));
    EXPECT_FALSE(objects().getGameObjectFlag(go, static_cast<EGameObjectState>(7)));
    EXPECT_EQ(objects().getGameObjectFlags(go).to_ulong(), 0x08u);
}

// The visit order is slot order, not creation order: d took b's freed slot 1, so it comes between
// a and c.
TEST_F(GameObjectManagerTest, ForEachGameObject_VisitsLiveGameObjectsInSlotOrder)
{
    const GameObject a = objects().createGameObject("a");
    const GameObject b = objects().createGameObject("b");
    const GameObject c = objects().createGameObject("c");
    objects().destroyGameObject(b);
    const GameObject d = objects().createGameObject("d"); // takes b's slot

    std::vector<GameObject> seen;
    objects().forEachGameObject([&seen](GameObject go) { seen.push_back(go); });
    EXPECT_EQ(seen, (std::vector<GameObject>{a, d, c}));
}

// After the reservation, c reuses a's slot 0, while d and e take new slots 2 and 3, since b still
// holds slot 1. That makes four slots in all.
TEST_F(GameObjectManagerTest, ReservedGameObjects_ReuseFreedSlotsFirstAndKeepEarlierHandles)
{
    const GameObject a = objects().createGameObject("a");
    const GameObject b = objects().createGameObject("b");
    objects().destroyGameObject(a);
    // One freed slot and room for three more: the first new game object takes the freed slot,
    // the rest new ones, and the handle made before the reservation stays good.
    world().reserveGameObjects(4);
    const GameObject c = objects().createGameObject("c");
    const GameObject d = objects().createGameObject("d");
    const GameObject e = objects().createGameObject("e");
    EXPECT_EQ(c.getIndex(), a.getIndex());
    EXPECT_EQ(d.getIndex(), 2u);
    EXPECT_EQ(e.getIndex(), 3u);
    EXPECT_EQ(objects().slotCount(), 4u);
    EXPECT_TRUE(objects().isGameObjectValid(b));
    EXPECT_EQ(objects().getName(b), "b");
    EXPECT_FALSE(objects().isGameObjectValid(a));

    // Links made after the reservation read back as made before it.
    EXPECT_TRUE(hierarchy().setParent(d, b));
    EXPECT_TRUE(hierarchy().setParent(e, b));
    EXPECT_TRUE(hierarchy().setParent(c, d));
    EXPECT_EQ(hierarchy().getChildren(b), (std::vector<GameObject>{d, e}));
    EXPECT_EQ(hierarchy().getTopMostParent(c), b);

    // Many small reservations in turn, as instances of a small prefab placed one after another.
    std::vector<GameObject> made;
    // Each round reserves exactly the three it then creates, so slots grow by three per round: 4 +
    // 50 × 3 = 154, all live. made[149] is the last object of round 49. c's parent is still d
    // afterwards, so this growth keeps hierarchy links.
    for (int round = 0; round < 50; ++round)
    {
        world().reserveGameObjects(3);
        for (int i = 0; i < 3; ++i)
        {
            made.push_back(objects().createGameObject("m" + std::to_string(round)));
        }
    }
    EXPECT_EQ(objects().slotCount(), 154u);
    EXPECT_EQ(objects().getGameObjectCount(), 154u);
    EXPECT_EQ(objects().getName(made[149]), "m49");
    EXPECT_EQ(hierarchy().getParent(c), d);
}

} // namespace game_object_manager_test

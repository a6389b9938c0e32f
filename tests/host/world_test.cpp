/*
 * Checks GameObject handles and the life of worlds reached through the EntryPoint singleton:
 * creation with increasing ids and lookup, destruction that frees components and tells registered
 * services, and per-type component storage. WorldWatcher is an IService that writes one line per
 * destroyed world into a log the test owns. WorldTest unregisters that watcher in TearDown before
 * the base fixture's teardown runs, because the watcher only points at a log that lives in the
 * test body and is gone by then.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_set>
#include <vector>

#include "game_objects_serialization/host/framework/entry_point.h"
#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/framework/service.h"
#include "game_objects_serialization/host/framework/world.h"
#include "tests/common/world_fixture.h"

namespace world_test
{

using gos_test::HeapComponent;
using gos_test::PooledComponent;
using Tarn::Kiln::EntryPoint;
using Tarn::Kiln::GameObject;
using Tarn::Kiln::NativeComponent;
using Tarn::Kiln::World;

TEST(GameObject, DefaultHandle_IsTheInvalidOneAndHandlesHashByValue)
{
    EXPECT_EQ(GameObject(), GameObject::INVALID_GAME_OBJECT);
    EXPECT_TRUE(GameObject::INVALID_GAME_OBJECT.isNull());
    EXPECT_EQ(GameObject::INVALID_GAME_OBJECT.getWorldId(), GameObject::INVALID_WORLD_ID);
    EXPECT_TRUE(GameObject::INVALID_UUID.isNil());

    // The fourth handle repeats the first, so a size of 3 shows that equal handles hash and
    // compare alike while a change in the first or last argument makes a different handle.
    const std::unordered_set<GameObject> handles{GameObject(1, 0, 0), GameObject(1, 0, 1), GameObject(2, 0, 0),
                                                 GameObject(1, 0, 0)};
    EXPECT_EQ(handles.size(), 3u);
    EXPECT_FALSE(GameObject(1, 0, 0).isNull());
    // The text form lists the three constructor arguments in the order they were given.
    EXPECT_EQ(GameObject(3, 7, 2).toString(), "GameObject(3, 7, 2)");
}

/// Records, for each world it hears of, whether the world could still be found.
class WorldWatcher : public Tarn::Kiln::IService
{
public:
    explicit WorldWatcher(std::vector<std::string>* log) : m_log(log) {}
    void onWorldDestroyed(int worldId) override
    {
        // The world is looked up while the service is being told of its destruction; the destroy
        // test expects " gone", so the world must already be unfindable when services hear of it.
        m_log->push_back(std::to_string(worldId) +
                         (EntryPoint::instance().findValidWorld(worldId) ? " still found" : " gone"));
    }

private:
    // Not owned: the log must outlive the watcher, or the watcher must be unregistered first.
    std::vector<std::string>* m_log;
};

class WorldTest : public gos_test::WorldFixture
{
protected:
    void TearDown() override
    {
        EntryPoint::instance().unregisterService(typeid(WorldWatcher));
        WorldFixture::TearDown();
    }
};

TEST_F(WorldTest, CreateWorld_GivesIncreasingIdsFoundThroughTheEntryPoint)
{
    World& second = EntryPoint::instance().createWorld("second");
    EXPECT_GT(second.getId(), world().getId());
    EXPECT_EQ(second.getName(), "second");
    EXPECT_EQ(EntryPoint::instance().findValidWorld(world().getId()), &world());
    EXPECT_EQ(EntryPoint::instance().findValidWorld(second.getId()), &second);
    EXPECT_EQ(EntryPoint::instance().findValidWorld(GameObject::INVALID_WORLD_ID), nullptr);
    // Ids come back in creation order, and only these two, so the fixture is expected to hold
    // exactly one world.
    EXPECT_EQ(EntryPoint::instance().worldIds(), (std::vector<int>{world().getId(), second.getId()}));

    const GameObject go = Tarn::Kiln::createGameObject(second.getId(), "Crate");
    EXPECT_EQ(go.getWorldId(), second.getId());
    EXPECT_EQ(Tarn::Kiln::getGameObjectManager(go), &second.getGameObjectManager());
    EXPECT_TRUE(second.getGameObjectManager().isGameObjectValid(go));
    EXPECT_EQ(second.getGameObjectManager().getName(go), "Crate");
    EXPECT_EQ(Tarn::Kiln::getHierarchyManager(second.getId()), &second.getHierarchyManager());
    // An invalid handle yields a null manager instead of failing.
    EXPECT_EQ(Tarn::Kiln::getGameObjectManager(GameObject::INVALID_GAME_OBJECT), nullptr);
}

TEST_F(WorldTest, DestroyWorld_InvalidatesItsHandlesFreesItsComponentsAndTellsServices)
{
    std::vector<std::string> log;
    EntryPoint::instance().registerService(typeid(WorldWatcher), std::make_unique<WorldWatcher>(&log));
    World& doomed = EntryPoint::instance().createWorld("doomed");
    const int id = doomed.getId();
    const GameObject go = doomed.getGameObjectManager().createGameObject("Crate");
    // Both components write their destruction into the fixture's calls log, which the checks below
    // read.
    doomed.addPooledComponent<PooledComponent>(go, PooledComponent::Config{"p", &calls});
    doomed.getGameObjectManager().addComponent(go, Tarn::Kiln::ComponentOwner(new HeapComponent("h", &calls)),
                                               NativeComponent<HeapComponent>::getType());

    // Found just before it goes (the lookup keeps its last answer): not found once it has gone.
    ASSERT_EQ(EntryPoint::instance().findValidWorld(id), &doomed);
    ASSERT_TRUE(EntryPoint::instance().destroyWorld(id));
    // Destroying the world destroys the heap component before the pooled one, and each exactly
    // once.
    EXPECT_EQ(calls, (gos_test::ComponentLog{"destroy h", "destroy p"}));
    // No pooled instance is left alive once its world has gone.
    EXPECT_EQ(PooledComponent::live, 0);
    EXPECT_EQ(log, (std::vector<std::string>{std::to_string(id) + " gone"}));

    EXPECT_EQ(EntryPoint::instance().findValidWorld(id), nullptr);
    EXPECT_EQ(Tarn::Kiln::getGameObjectManager(go), nullptr);
    EXPECT_EQ(Tarn::Kiln::getHierarchyManager(id), nullptr);
    // Creating an object in a destroyed world gives back the invalid handle.
    EXPECT_EQ(Tarn::Kiln::createGameObject(id, "Late"), GameObject::INVALID_GAME_OBJECT);
    // A second destroy of the same id reports failure.
    EXPECT_FALSE(EntryPoint::instance().destroyWorld(id));
    // A later world never reuses the id, so the old handle names nothing there either.
    EXPECT_NE(EntryPoint::instance().createWorld("later").getId(), id);
    // Creating the later world sends no further message to the watcher.
    EXPECT_EQ(log.size(), 1u);
    // The fixture's world is untouched.
    EXPECT_EQ(EntryPoint::instance().findValidWorld(world().getId()), &world());
}

TEST_F(WorldTest, GetStorage_MakesOneEmptyStoragePerTypeOnFirstUse)
{
    const unsigned short pooled = NativeComponent<PooledComponent>::getType();
    EXPECT_EQ(world().findStorage(pooled), nullptr);
    // No storage exists before the first getStorage call for a type.
    EXPECT_TRUE(world().storageTypes().empty());

    auto& storage = world().getStorage<PooledComponent>();
    // A second call returns the same storage, not a new one.
    EXPECT_EQ(&world().getStorage<PooledComponent>(), &storage);
    EXPECT_EQ(world().findStorage(pooled), &storage);
    EXPECT_EQ(world().storageTypes(), (std::vector<unsigned short>{pooled}));
    // A fresh storage's pool has no blocks yet.
    EXPECT_EQ(storage.getPool().getBlockCount(), 0u);
    EXPECT_EQ(storage.getPool().getBlockSize(), 32u);
    // No listener is attached to a new storage.
    EXPECT_EQ(storage.getListener(), nullptr);

    // Storages are per world.
    World& other = EntryPoint::instance().createWorld("other");
    EXPECT_NE(&other.getStorage<PooledComponent>(), &storage);
}

} // namespace world_test

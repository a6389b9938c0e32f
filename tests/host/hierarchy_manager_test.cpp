/*
 * Tests the world's hierarchy manager, which links game objects into parent-and-child trees. The
 * fixture builds on the shared world fixture. It creates four game objects and chains three of
 * them. Each test then reparents, detaches, destroys or tries to link objects, and checks parents,
 * ordered child lists and top-most parents through the hierarchy accessor. Refused links are
 * checked through a message capture, which records the warnings setParent emits while the capture
 * exists. Destruction goes through the object manager, so the tests also show the hierarchy
 * reacting when game objects leave the world.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_objects_serialization/host/framework/hierarchy_manager.h"
#include "tests/common/message_capture.h"
#include "tests/common/world_fixture.h"

namespace hierarchy_manager_test
{

using Tarn::Kiln::GameObject;
using Objects = std::vector<GameObject>;

/// root ← child ← grandChild, and a separate game object `loose`.
class HierarchyManagerTest : public gos_test::WorldFixture
{
protected:
    // The base fixture must run first so that objects() and hierarchy() are usable. The ASSERTs
    // stop the test early when the chain cannot be built, because every test relies on root ←
    // child ← grandChild.
    void SetUp() override
    {
        WorldFixture::SetUp();
        root = objects().createGameObject("Root");
        child = objects().createGameObject("Child");
        grandChild = objects().createGameObject("GrandChild");
        loose = objects().createGameObject("Loose");
        ASSERT_TRUE(hierarchy().setParent(child, root));
        ASSERT_TRUE(hierarchy().setParent(grandChild, child));
    }

    // Handles filled in by SetUp. `loose` starts with no parent and no children.
    GameObject root, child, grandChild, loose;
};

TEST_F(HierarchyManagerTest, Chain_ReportsParentsChildrenAndTopMostParent)
{
    EXPECT_EQ(hierarchy().getParent(grandChild), child);
    EXPECT_EQ(hierarchy().getParent(child), root);
    // A top-level object's parent is the invalid handle, not itself; getTopMostParent below
    // answers differently.
    EXPECT_EQ(hierarchy().getParent(root), GameObject::INVALID_GAME_OBJECT);
    EXPECT_EQ(hierarchy().getChildren(root), (Objects{child}));
    EXPECT_TRUE(hierarchy().getChildren(grandChild).empty());

    EXPECT_EQ(hierarchy().getTopMostParent(grandChild), root);
    EXPECT_EQ(hierarchy().getTopMostParent(child), root);
    // A top-level game object is its own top-most parent.
    EXPECT_EQ(hierarchy().getTopMostParent(root), root);
    EXPECT_EQ(hierarchy().getTopMostParent(loose), loose);
    // The invalid handle maps to itself rather than being refused.
    EXPECT_EQ(hierarchy().getTopMostParent(GameObject::INVALID_GAME_OBJECT), GameObject::INVALID_GAME_OBJECT);
}

TEST_F(HierarchyManagerTest, Reparent_MovesTheChildAndDetachLeavesItTopLevel)
{
    ASSERT_TRUE(hierarchy().setParent(loose, root));
    ASSERT_TRUE(hierarchy().setParent(child, loose));
    // Moving child under loose takes it out of root's list, so root keeps only loose. grandChild
    // moves along with child, so its chain now runs grandChild → child → loose → root and still
    // ends at root.
    EXPECT_EQ(hierarchy().getChildren(root), (Objects{loose}));
    EXPECT_EQ(hierarchy().getChildren(loose), (Objects{child}));
    EXPECT_EQ(hierarchy().getTopMostParent(grandChild), root);

    // Passing the invalid handle as the parent detaches child. grandChild's chain then ends at
    // child.
    ASSERT_TRUE(hierarchy().setParent(child, GameObject::INVALID_GAME_OBJECT));
    EXPECT_EQ(hierarchy().getParent(child), GameObject::INVALID_GAME_OBJECT);
    EXPECT_TRUE(hierarchy().getChildren(loose).empty());
    EXPECT_EQ(hierarchy().getTopMostParent(grandChild), child);
}

TEST_F(HierarchyManagerTest, LinkFormingCycle_IsRefusedWithWarning)
{
    // The capture collects the warnings of both refused calls, in call order.
    gos_test::MessageCapture capture;
    // Making root a child of its own grandchild would close the loop root → grandChild → child →
    // root. Making an object its own parent is the one-link case of the same refusal.
    EXPECT_FALSE(hierarchy().setParent(root, grandChild));
    EXPECT_FALSE(hierarchy().setParent(loose, loose));
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "4||HierarchyManager::setParent(): Cannot make 'GrandChild' " + grandChild.toString() +
                      " the parent of 'Root' " + root.toString() + ": the link would form a cycle.",
                  "4||HierarchyManager::setParent(): Cannot make 'Loose' " + loose.toString() +
                      " the parent of 'Loose' " + loose.toString() + ": the link would form a cycle.",
              }));
    // Refused links leave every existing link as it was.
    EXPECT_EQ(hierarchy().getParent(root), GameObject::INVALID_GAME_OBJECT);
    EXPECT_EQ(hierarchy().getParent(loose), GameObject::INVALID_GAME_OBJECT);
    EXPECT_EQ(hierarchy().getTopMostParent(grandChild), root);
}

TEST_F(HierarchyManagerTest, GameObjectsNotLiveInThisWorld_AreRefused)
{
    // A second world. `stranger` is live there but not in the world under test.
    Tarn::Kiln::World& other = Tarn::Kiln::EntryPoint::instance().createWorld("other");
    const GameObject stranger = other.getGameObjectManager().createGameObject("Stranger");
    // `gone` is destroyed at once, so its handle no longer names a live object.
    const GameObject gone = objects().createGameObject("Gone");
    objects().destroyGameObject(gone);

    gos_test::MessageCapture capture;
    EXPECT_FALSE(hierarchy().setParent(loose, stranger));
    EXPECT_FALSE(hierarchy().setParent(gone, root));
    EXPECT_FALSE(hierarchy().setParent(GameObject::INVALID_GAME_OBJECT, root));
    // Each refused call gives one warning, including the call with the invalid handle. Only the
    // second warning is checked word for word. The destroyed object's name shows as empty there.
    ASSERT_EQ(capture.messages().size(), 3u);
    EXPECT_EQ(capture.lines()[1], "4||HierarchyManager::setParent(): Cannot make 'Root' " + root.toString() +
                                      " the parent of '' " + gone.toString() +
                                      ": not a live game object of this world.");
    EXPECT_EQ(hierarchy().getParent(loose), GameObject::INVALID_GAME_OBJECT);
    EXPECT_EQ(hierarchy().getChildren(root), (Objects{child}));
}

TEST_F(HierarchyManagerTest, DestroyedGameObject_LeavesTheHierarchy)
{
    // loose is also put under child, so destroying child orphans two objects.
    ASSERT_TRUE(hierarchy().setParent(loose, child));
    // Destroying child must unlink it from root and unlink both of its children.
    objects().destroyGameObject(child);

    // The children become top-level; the parent forgets it.
    EXPECT_TRUE(hierarchy().getChildren(root).empty());
    EXPECT_EQ(hierarchy().getParent(grandChild), GameObject::INVALID_GAME_OBJECT);
    EXPECT_EQ(hierarchy().getParent(loose), GameObject::INVALID_GAME_OBJECT);
    EXPECT_EQ(hierarchy().getTopMostParent(grandChild), grandChild);
    EXPECT_TRUE(hierarchy().getChildren(child).empty());

    // A new game object in the destroyed one's slot starts without links.
    const GameObject reused = objects().createGameObject("Reused");
    // The new object takes the destroyed one's index, which is checked here. The test therefore
    // shows that links stored for that slot are gone.
    ASSERT_EQ(reused.getIndex(), child.getIndex());
    EXPECT_TRUE(hierarchy().getChildren(reused).empty());
    EXPECT_EQ(hierarchy().getParent(reused), GameObject::INVALID_GAME_OBJECT);
}

TEST_F(HierarchyManagerTest, Children_KeepTheirOrderWhenOthersLeaveFromAnyPlace)
{
    // Five children, A to E, are attached under loose in creation order.
    Objects children;
    for (const char* name : {"A", "B", "C", "D", "E"})
    {
        children.push_back(objects().createGameObject(name));
        ASSERT_TRUE(hierarchy().setParent(children.back(), loose));
    }
    EXPECT_EQ(hierarchy().getChildren(loose), children);

    // Leaving from the middle, the front and the back; re-attaching goes to the end.
    ASSERT_TRUE(hierarchy().setParent(children[2], GameObject::INVALID_GAME_OBJECT));
    ASSERT_TRUE(hierarchy().setParent(children[0], root));
    objects().destroyGameObject(children[4]);
    EXPECT_EQ(hierarchy().getChildren(loose), (Objects{children[1], children[3]}));
    // Re-attached children go to the end in attach order, which gives B, D, C, A.
    ASSERT_TRUE(hierarchy().setParent(children[2], loose));
    ASSERT_TRUE(hierarchy().setParent(children[0], loose));
    EXPECT_EQ(hierarchy().getChildren(loose), (Objects{children[1], children[3], children[2], children[0]}));
    EXPECT_EQ(hierarchy().getChildren(root), (Objects{child}));
    // Each listed child must report loose as its parent, so the child lists and the parent links
    // agree.
    for (GameObject each : hierarchy().getChildren(loose))
    {
        EXPECT_EQ(hierarchy().getParent(each), loose);
    }
}

} // namespace hierarchy_manager_test

#pragma once

#include <string>
#include <vector>

#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/gos_host_export.h"
#include "game_objects_serialization/host/smart_pointer.h"

namespace Tarn::Kiln
{

class GameObjectManager;

/// @brief The parent links of one world's game objects. Links never form a cycle and only join
/// live game objects of the world; a destroyed game object leaves the hierarchy (its children
/// become top-level game objects).
///
/// Used on the world's thread.
class GOS_HOST_API HierarchyManager : private Tarn::NonCopyable
{
public:
    /// `gameObjects` is the manager of the same world; it must outlive this one.
    explicit HierarchyManager(const GameObjectManager& gameObjects);

    /// Makes `parent` the parent of `child`, moving it from its former parent if it had one;
    /// INVALID_GAME_OBJECT as the parent detaches the child. Refused with a warning, changing
    /// nothing, when either game object is not a live game object of this world, or when the
    /// link would form a cycle (the parent is the child itself or one of its descendants).
    bool setParent(GameObject child, GameObject parent);
    /// The parent, or INVALID_GAME_OBJECT for a top-level or invalid game object.
    GameObject getParent(GameObject gameObject) const;
    /// The top-most ancestor: the last game object reached by following parents. A top-level
    /// game object is its own top-most parent; an invalid handle gives INVALID_GAME_OBJECT.
    GameObject getTopMostParent(GameObject gameObject) const;
    /// The children in the order they were attached.
    std::vector<GameObject> getChildren(GameObject gameObject) const;

    /// Makes room for the links of game objects in slots below `slots`, so that linking them moves
    /// no node; the nodes still grow at least twofold, as for the game object manager's slots.
    void reserveNodes(size_t slots);

    /// Drops every link of a game object that is going away: it leaves its parent, and its
    /// children become top-level.
    void removeGameObject(GameObject gameObject);

private:
    bool refuse(const char* reason, GameObject child, GameObject parent) const;
    void detach(GameObject child);
    std::string describe(GameObject gameObject) const;

    /// The links of the game object in one slot of the world's game object manager. Children form
    /// a list through their sibling indexes, in the order they were attached, so that attaching
    /// and detaching allocate nothing and a lookup is an index, not a hash.
    struct Node
    {
        /// The game object these links belong to; a node whose handle is not the one asked about
        /// (another generation of the slot, or a slot never linked) holds no links for it.
        GameObject self;
        GameObject parent;
        GameObject::Index firstChild = GameObject::INVALID_INDEX;
        GameObject::Index lastChild = GameObject::INVALID_INDEX;
        GameObject::Index previousSibling = GameObject::INVALID_INDEX;
        GameObject::Index nextSibling = GameObject::INVALID_INDEX;
    };

    const Node* nodeOf(GameObject gameObject) const noexcept;
    Node& makeNode(GameObject gameObject);

    const GameObjectManager& m_gameObjects;
    std::vector<Node> m_nodes;
};

} // namespace Tarn::Kiln

#pragma once

#include <string>
#include <unordered_map>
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

    /// Drops every link of a game object that is going away: it leaves its parent, and its
    /// children become top-level.
    void removeGameObject(GameObject gameObject);

private:
    bool refuse(const char* reason, GameObject child, GameObject parent) const;
    void detach(GameObject child);
    std::string describe(GameObject gameObject) const;

    const GameObjectManager& m_gameObjects;
    std::unordered_map<GameObject, GameObject> m_parents;
    std::unordered_map<GameObject, std::vector<GameObject>> m_children;
};

} // namespace Tarn::Kiln

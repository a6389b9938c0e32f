#include "game_objects_serialization/host/framework/hierarchy_manager.h"

#include <algorithm>

#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/framework/game_object_manager.h"

namespace Tarn::Kiln
{

HierarchyManager::HierarchyManager(const GameObjectManager& gameObjects) : m_gameObjects(gameObjects) {}

std::string HierarchyManager::describe(GameObject gameObject) const
{
    return "'" + m_gameObjects.getName(gameObject) + "' " + gameObject.toString();
}

bool HierarchyManager::refuse(const char* reason, GameObject child, GameObject parent) const
{
    logWarning("HierarchyManager::setParent(): Cannot make %s the parent of %s: %s.", describe(parent).c_str(),
               describe(child).c_str(), reason);
    return false;
}

bool HierarchyManager::setParent(GameObject child, GameObject parent)
{
    if (!m_gameObjects.isGameObjectValid(child) ||
        (parent != GameObject::INVALID_GAME_OBJECT && !m_gameObjects.isGameObjectValid(parent)))
    {
        return refuse("not a live game object of this world", child, parent);
    }
    for (GameObject ancestor = parent; ancestor != GameObject::INVALID_GAME_OBJECT; ancestor = getParent(ancestor))
    {
        if (ancestor == child)
        {
            return refuse("the link would form a cycle", child, parent);
        }
    }
    detach(child);
    if (parent != GameObject::INVALID_GAME_OBJECT)
    {
        m_parents.emplace(child, parent);
        m_children[parent].push_back(child);
    }
    return true;
}

void HierarchyManager::detach(GameObject child)
{
    const auto link = m_parents.find(child);
    if (link == m_parents.end())
    {
        return;
    }
    const auto siblings = m_children.find(link->second);
    siblings->second.erase(std::find(siblings->second.begin(), siblings->second.end(), child));
    if (siblings->second.empty())
    {
        m_children.erase(siblings);
    }
    m_parents.erase(link);
}

GameObject HierarchyManager::getParent(GameObject gameObject) const
{
    const auto link = m_parents.find(gameObject);
    return link == m_parents.end() ? GameObject::INVALID_GAME_OBJECT : link->second;
}

GameObject HierarchyManager::getTopMostParent(GameObject gameObject) const
{
    if (!m_gameObjects.isGameObjectValid(gameObject))
    {
        return GameObject::INVALID_GAME_OBJECT;
    }
    GameObject top = gameObject;
    for (GameObject parent = getParent(top); parent != GameObject::INVALID_GAME_OBJECT; parent = getParent(top))
    {
        top = parent;
    }
    return top;
}

std::vector<GameObject> HierarchyManager::getChildren(GameObject gameObject) const
{
    const auto children = m_children.find(gameObject);
    return children == m_children.end() ? std::vector<GameObject>() : children->second;
}

void HierarchyManager::removeGameObject(GameObject gameObject)
{
    detach(gameObject);
    const auto children = m_children.find(gameObject);
    if (children == m_children.end())
    {
        return;
    }
    for (GameObject child : children->second)
    {
        m_parents.erase(child);
    }
    m_children.erase(children);
}

} // namespace Tarn::Kiln

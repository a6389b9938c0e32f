/*
 * Stores parent links in a node vector indexed like the game object manager's slots, with each
 * parent's children kept as a doubly linked list of slot indexes. setParent checks liveness
 * through the game object manager, rejects cycles, detaches the child and appends it to the
 * parent's list; removeGameObject unlinks a node and orphans its children. A node counts only
 * while its stored handle equals the one asked about, so a stale generation in a reused slot reads
 * as unlinked.
 */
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

const HierarchyManager::Node* HierarchyManager::nodeOf(GameObject gameObject) const noexcept
{
    const GameObject::Index index = gameObject.getIndex();
    // Comparing the stored handle rejects other generations of the slot; the null check keeps
    // INVALID_GAME_OBJECT from matching a never-used node, whose self is also null.
    if (index >= m_nodes.size() || m_nodes[index].self != gameObject || gameObject.isNull())
    {
        return nullptr;
    }
    return &m_nodes[index];
}

void HierarchyManager::reserveNodes(size_t slots)
{
    if (slots > m_nodes.capacity())
    {
        m_nodes.reserve(std::max(slots, 2 * m_nodes.capacity()));
    }
}

HierarchyManager::Node& HierarchyManager::makeNode(GameObject gameObject)
{
    const GameObject::Index index = gameObject.getIndex();
    if (index >= m_nodes.size())
    {
        // Resizing fills the gap with empty nodes: linking a game object in slot 7 when there are
        // 3 nodes creates nodes 3 to 7.
        m_nodes.resize(static_cast<size_t>(index) + 1);
    }
    if (m_nodes[index].self != gameObject)
    {
        // The slot's earlier game object normally left when it went (the world calls
        // removeGameObject); one still linked is unlinked now so that no list runs through the slot.
        if (!m_nodes[index].self.isNull())
        {
            removeGameObject(m_nodes[index].self);
        }
        m_nodes[index].self = gameObject;
    }
    return m_nodes[index];
}

bool HierarchyManager::setParent(GameObject child, GameObject parent)
{
    if (!m_gameObjects.isGameObjectValid(child) ||
        (parent != GameObject::INVALID_GAME_OBJECT && !m_gameObjects.isGameObjectValid(parent)))
    {
        return refuse("not a live game object of this world", child, parent);
    }
    // A link forms a cycle when the parent is the child or below it. A child without children of
    // its own (every game object as a prefab places it, top down) has nothing below it: asking
    // that first keeps placing a deep hierarchy from walking up from every parent to the root.
    const Node* existing = nodeOf(child);
    const bool childHasChildren = existing && existing->firstChild != GameObject::INVALID_INDEX;
    if (parent == child)
    {
        return refuse("the link would form a cycle", child, parent);
    }
    // The walk follows getParent up from the parent to a top-level game object; meeting the child
    // on the way means the parent is below it. A child with no children starts the loop at
    // INVALID_GAME_OBJECT, so it runs zero times.
    for (GameObject ancestor = childHasChildren ? parent : GameObject::INVALID_GAME_OBJECT;
         ancestor != GameObject::INVALID_GAME_OBJECT; ancestor = getParent(ancestor))
    {
        if (ancestor == child)
        {
            return refuse("the link would form a cycle", child, parent);
        }
    }
    // Detaching first means re-parenting a child to its current parent moves it to the end of the
    // sibling list.
    detach(child);
    if (parent == GameObject::INVALID_GAME_OBJECT)
    {
        return true;
    }
    // Both nodes are made before either is held: making one may move the other.
    makeNode(child);
    makeNode(parent);
    Node& childNode = m_nodes[child.getIndex()];
    Node& parentNode = m_nodes[parent.getIndex()];
    childNode.parent = parent;
    // Appending at lastChild keeps attach order: attaching C to a parent with children A then B
    // sets B's next to C and C's previous to B.
    childNode.previousSibling = parentNode.lastChild;
    childNode.nextSibling = GameObject::INVALID_INDEX;
    if (parentNode.lastChild != GameObject::INVALID_INDEX)
    {
        m_nodes[parentNode.lastChild].nextSibling = child.getIndex();
    }
    else
    {
        parentNode.firstChild = child.getIndex();
    }
    parentNode.lastChild = child.getIndex();
    return true;
}

void HierarchyManager::detach(GameObject child)
{
    const Node* found = nodeOf(child);
    if (!found || found->parent.isNull())
    {
        return;
    }
    // The parent's node is reached by index alone: removeGameObject clears each child's parent
    // link before emptying a parent's node, so a set parent still has its node here.
    Node& node = m_nodes[child.getIndex()];
    Node& parentNode = m_nodes[node.parent.getIndex()];
    if (node.previousSibling != GameObject::INVALID_INDEX)
    {
        m_nodes[node.previousSibling].nextSibling = node.nextSibling;
    }
    else
    {
        parentNode.firstChild = node.nextSibling;
    }
    if (node.nextSibling != GameObject::INVALID_INDEX)
    {
        m_nodes[node.nextSibling].previousSibling = node.previousSibling;
    }
    else
    {
        parentNode.lastChild = node.previousSibling;
    }
    node.parent = GameObject::INVALID_GAME_OBJECT;
    node.previousSibling = GameObject::INVALID_INDEX;
    node.nextSibling = GameObject::INVALID_INDEX;
}

GameObject HierarchyManager::getParent(GameObject gameObject) const
{
    const Node* node = nodeOf(gameObject);
    return node ? node->parent : GameObject::INVALID_GAME_OBJECT;
}

GameObject HierarchyManager::getTopMostParent(GameObject gameObject) const
{
    if (!m_gameObjects.isGameObjectValid(gameObject))
    {
        return GameObject::INVALID_GAME_OBJECT;
    }
    GameObject top = gameObject;
    // Each step asks getParent from the current top and stops at a game object with no parent;
    // links never form a cycle, so the walk ends.
    for (GameObject parent = getParent(top); parent != GameObject::INVALID_GAME_OBJECT; parent = getParent(top))
    {
        top = parent;
    }
    return top;
}

std::vector<GameObject> HierarchyManager::getChildren(GameObject gameObject) const
{
    std::vector<GameObject> children;
    const Node* node = nodeOf(gameObject);
    for (GameObject::Index child = node ? node->firstChild : GameObject::INVALID_INDEX;
         child != GameObject::INVALID_INDEX; child = m_nodes[child].nextSibling)
    {
        children.push_back(m_nodes[child].self);
    }
    return children;
}

void HierarchyManager::removeGameObject(GameObject gameObject)
{
    if (!nodeOf(gameObject))
    {
        return;
    }
    // Detaching first patches this node's siblings while its own sibling links are still intact.
    detach(gameObject);
    GameObject::Index child = m_nodes[gameObject.getIndex()].firstChild;
    while (child != GameObject::INVALID_INDEX)
    {
        Node& childNode = m_nodes[child];
        // The next index is read before the child's links are cleared, which would lose it.
        child = childNode.nextSibling;
        childNode.parent = GameObject::INVALID_GAME_OBJECT;
        childNode.previousSibling = GameObject::INVALID_INDEX;
        childNode.nextSibling = GameObject::INVALID_INDEX;
    }
    // Resetting the node clears self too, so no handle finds links in this slot until makeNode
    // sets self again.
    m_nodes[gameObject.getIndex()] = Node{};
}

} // namespace Tarn::Kiln

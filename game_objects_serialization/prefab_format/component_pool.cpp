/*
 * Keeps a list of ComponentItem objects in step with the "component" children of one pool section.
 * The constructor gathers an item for each existing child, addComponent and removeComponent change
 * the section and the list together, and clear empties both. The pool's type and version are read
 * from or written to the pool's own tags at each call, never cached. copyTo rebuilds a target pool
 * from this one, reading the source's tags before the target is cleared.
 */
#include "game_objects_serialization/prefab_format/component_pool.h"

#include <string_view>
#include <utility>

#include "game_objects_serialization/prefab_format/detail/pool_items.h"

#include "game_objects_serialization/prefab_format/prefab_format.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"

namespace Tarn::Kiln
{

using namespace PrefabTags;

ComponentPool::ComponentPool(SmartPointer<DataSection> section) : PrefabFormatItem(std::move(section))
{
    // m_items starts empty here, so item i stands on the i-th "component" child in document order.
    detail::gatherPoolItems(*m_data, COMPONENT_TAG, m_items);
}

ComponentPool::~ComponentPool() = default;

ComponentItem* ComponentPool::addComponent(size_t gameObjectIndex)
{
    ComponentItem* item = detail::appendPoolItem(*m_data, COMPONENT_TAG, m_items);
    item->setGameObjectIndex(gameObjectIndex);
    return item;
}

bool ComponentPool::removeComponent(size_t index)
{
    return detail::removePoolItem(*m_data, index, m_items);
}

std::string ComponentPool::getComponentType() const
{
    return m_data->readString(TYPE_TAG);
}

void ComponentPool::setComponentType(const std::string& type)
{
    m_data->writeString(TYPE_TAG, type);
}

unsigned int ComponentPool::getComponentVersion() const
{
    return m_data->readUInt(VERSION_TAG, PrefabFormat::DEFAULT_COMPONENT_VERSION);
}

void ComponentPool::setComponentVersion(unsigned int version)
{
    m_data->writeUInt(VERSION_TAG, version);
}

void ComponentPool::clear()
{
    // This also deletes "type" and "version", so a cleared pool reads type "" and the default
    // version until they are set again.
    m_data->delChildren();
    m_items.clear();
}

void ComponentPool::copyTo(ComponentPool& target) const
{
    // Clearing the target first would empty the source too.
    if (&target == this)
    {
        return;
    }
    // Read before the target is cleared, in case both pools stand on one section (the component
    // sections stay readable once removed: the items hold them).
    const std::string type = getComponentType();
    const unsigned int version = getComponentVersion();
    target.clear();
    target.setComponentType(type);
    target.setComponentVersion(version);
    for (const std::unique_ptr<ComponentItem>& item : m_items)
    {
        // addComponent appends a fresh child to the target and sets its objectIndex first, so the
        // target's items follow the source's order one for one.
        item->copyTo(*target.addComponent(item->getGameObjectIndex()));
    }
}

} // namespace Tarn::Kiln

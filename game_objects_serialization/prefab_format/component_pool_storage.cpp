/*
 * Mirrors the "ComponentPool" children of a components section with ComponentPool objects. They
 * are built in document order at construction and kept in step by createComponentPool and clear.
 * findComponentPool scans linearly and returns the first match, so when types repeat the earliest
 * pool wins. copyTo clears the target and recreates each pool there in order.
 */
#include "game_objects_serialization/prefab_format/component_pool_storage.h"

#include <string_view>
#include <utility>

#include "game_objects_serialization/prefab_format/detail/pool_items.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"

namespace Tarn::Kiln
{

using namespace PrefabTags;

ComponentPoolStorage::ComponentPoolStorage(SmartPointer<DataSection> section) : PrefabFormatItem(std::move(section))
{
    detail::gatherPoolItems(*m_data, COMPONENT_POOL_TAG, m_items);
}

ComponentPoolStorage::~ComponentPoolStorage() = default;

ComponentPool* ComponentPoolStorage::createComponentPool(const std::string& type)
{
    ComponentPool* pool = detail::appendPoolItem(*m_data, COMPONENT_POOL_TAG, m_items);
    pool->setComponentType(type);
    return pool;
}

ComponentPool* ComponentPoolStorage::findComponentPool(const std::string& type) const
{
    for (const std::unique_ptr<ComponentPool>& pool : m_items)
    {
        if (pool->getComponentType() == type)
        {
            return pool.get();
        }
    }
    return nullptr;
}

void ComponentPoolStorage::clear()
{
    m_data->delChildren();
    m_items.clear();
}

void ComponentPoolStorage::copyTo(ComponentPoolStorage& target) const
{
    // Clearing the target first would empty the source too.
    if (&target == this)
    {
        return;
    }
    target.clear();
    for (const std::unique_ptr<ComponentPool>& pool : m_items)
    {
        // createComponentPool writes the type, and ComponentPool::copyTo then writes it again
        // along with the version and every item.
        pool->copyTo(*target.createComponentPool(pool->getComponentType()));
    }
}

} // namespace Tarn::Kiln

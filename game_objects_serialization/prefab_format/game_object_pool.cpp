#include "game_objects_serialization/prefab_format/game_object_pool.h"

#include <string_view>
#include <utility>

#include "game_objects_serialization/prefab_format/detail/pool_items.h"
#include "game_objects_serialization/prefab_format/prefab_tags.h"

namespace Tarn::Kiln
{

using namespace PrefabTags;

GameObjectPool::GameObjectPool(SmartPointer<DataSection> section) : PrefabFormatItem(std::move(section))
{
    detail::gatherPoolItems(*m_data, GAME_OBJECT_TAG, m_items);
}

GameObjectPool::~GameObjectPool() = default;

GameObjectData* GameObjectPool::addGameObject(const SmartPointer<GameObjectDescriptor>& descriptor)
{
    GameObjectData* entry = detail::appendPoolItem(*m_data, GAME_OBJECT_TAG, m_items);
    entry->setDescriptor(descriptor);
    return entry;
}

SmartPointer<GameObjectDescriptor> GameObjectPool::getDescriptor(size_t index) const
{
    return gameObjectData(index)->getDescriptor();
}

bool GameObjectPool::removeGameObject(size_t index)
{
    return detail::removePoolItem(*m_data, index, m_items);
}

void GameObjectPool::clear()
{
    m_data->delChildren();
    m_items.clear();
}

void GameObjectPool::copyTo(GameObjectPool& target) const
{
    // Clearing the target first would empty the source too.
    if (&target == this)
    {
        return;
    }
    target.clear();
    // The entries keep their sections alive, so they stay readable even when the target stands on
    // the same section and clearing it detached them.
    for (const std::unique_ptr<GameObjectData>& entry : m_items)
    {
        entry->copyTo(*target.addGameObject(nullptr));
    }
}

} // namespace Tarn::Kiln

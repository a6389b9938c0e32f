/*
 * Implements registration and lookup of component type ids over a vector indexed by id. Every
 * public method takes the mutex, and findLocked is the unlocked scan they share, so registerType
 * can look up and append under one lock; two threads registering the same type therefore get the
 * same id.
 */
#include "game_objects_serialization/host/framework/component_types.h"

#include "game_objects_serialization/host/debug_message.h"

namespace Tarn::Kiln
{

unsigned short ComponentTypeRegistry::findLocked(size_t hash, std::string_view name) const
{
    for (size_t id = 0; id < m_types.size(); ++id)
    {
        // The name settles any clash between different types that share a hash.
        if (m_types[id].hash == hash && m_types[id].name == name)
        {
            return static_cast<unsigned short>(id);
        }
    }
    return INVALID_TYPE_ID;
}

unsigned short ComponentTypeRegistry::registerType(size_t hash, std::string_view name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const unsigned short known = findLocked(hash, name);
    if (known != INVALID_TYPE_ID)
    {
        return known;
    }
    // Ids run from 0 to MAX_TYPES-1 (1023), so INVALID_TYPE_ID never names a real type.
    if (!TARN_CRITICAL_ASSERT(m_types.size() < MAX_TYPES, "game_objects_serialization/host/framework/component_types"))
    {
        return INVALID_TYPE_ID;
    }
    m_types.push_back(Entry{hash, std::string(name)});
    return static_cast<unsigned short>(m_types.size() - 1);
}

unsigned short ComponentTypeRegistry::find(size_t hash, std::string_view name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return findLocked(hash, name);
}

std::string ComponentTypeRegistry::typeName(unsigned short id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return id < m_types.size() ? m_types[id].name : std::string();
}

size_t ComponentTypeRegistry::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_types.size();
}

} // namespace Tarn::Kiln

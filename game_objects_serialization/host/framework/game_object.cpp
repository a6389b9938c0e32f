/*
 * Gives the game object handle its constant-initialised sentinel values, a hash over all three
 * fields and a readable text form.
 */
#include "game_objects_serialization/host/framework/game_object.h"

#include <boost/container_hash/hash.hpp>

namespace Tarn::Kiln
{

// Constant-initialised: usable from other libraries' static initialisers.
constinit const GameObject GameObject::INVALID_GAME_OBJECT{};
constinit const Uuid GameObject::INVALID_UUID{};

size_t GameObject::hash() const noexcept
{
    // Equal handles hash equally because operator== compares exactly these three fields.
    size_t seed = 0;
    boost::hash_combine(seed, m_worldId);
    boost::hash_combine(seed, m_index);
    boost::hash_combine(seed, m_generation);
    return seed;
}

std::string GameObject::toString() const
{
    return "GameObject(" + std::to_string(m_worldId) + ", " + std::to_string(m_index) + ", " +
           std::to_string(m_generation) + ")";
}

} // namespace Tarn::Kiln

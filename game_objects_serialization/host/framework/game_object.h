#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "game_objects_serialization/host/gos_host_export.h"
#include "game_objects_serialization/host/uuid.h"

namespace Tarn::Kiln
{

/// @brief The positions of a game object's seven state flags. Positions 1 and 3 are the user
/// flags a game object description carries; the others are kept by the framework.
enum class EGameObjectState : uint8_t
{
    /// The game object is live in its world: its components are activated.
    ACTIVE = 0,
    /// The game object does not move; user flag.
    STATIC = 1,
    /// The game object is being destroyed and only waits for the end of the frame.
    PENDING_DESTROY = 2,
    /// The game object starts inactive; user flag.
    INACTIVE_BY_DEFAULT = 3,
    /// The game object's components have been created and activated at least once.
    INITIALIZED = 4,
    /// The game object is made at run time and never saved.
    TRANSIENT = 5,
    /// The game object is mirrored over the network.
    REPLICATED = 6,
};

/// Number of state flag positions.
inline constexpr size_t GAME_OBJECT_STATE_COUNT = 7;

/// @brief Value handle of a live game object: its world, its slot in the world and the slot's
/// generation. A slot's generation changes when its game object is destroyed, so every handle to
/// a destroyed game object stays invalid even after the slot is reused; a handle also turns
/// invalid with its world. Whether a handle is valid is asked of the world's game object manager.
///
/// A default-constructed handle is INVALID_GAME_OBJECT.
class GOS_HOST_API GameObject
{
public:
    using Index = uint32_t;
    using Generation = uint32_t;

    static constexpr int INVALID_WORLD_ID = -1;
    static constexpr Index INVALID_INDEX = ~Index{0};

    /// The handle that names no game object.
    static const GameObject INVALID_GAME_OBJECT;
    /// The uuid that names no game object: the nil uuid, which is also what a link without a
    /// target holds and what a freshly constructed Uuid is.
    static const Uuid INVALID_UUID;

    constexpr GameObject() noexcept = default;
    constexpr GameObject(int worldId, Index index, Generation generation) noexcept
        : m_worldId(worldId), m_index(index), m_generation(generation)
    {
    }

    constexpr int getWorldId() const noexcept { return m_worldId; }
    constexpr Index getIndex() const noexcept { return m_index; }
    constexpr Generation getGeneration() const noexcept { return m_generation; }

    /// True for INVALID_GAME_OBJECT. A handle that is not null may still name a game object that
    /// is gone; only the game object manager knows.
    constexpr bool isNull() const noexcept { return *this == GameObject(); }

    constexpr bool operator==(const GameObject& other) const noexcept = default;

    size_t hash() const noexcept;
    /// "GameObject(world, index, generation)", for messages and test output.
    std::string toString() const;

private:
    int m_worldId = INVALID_WORLD_ID;
    Index m_index = INVALID_INDEX;
    Generation m_generation = 0;
};

} // namespace Tarn::Kiln

template <>
struct std::hash<Tarn::Kiln::GameObject>
{
    size_t operator()(const Tarn::Kiln::GameObject& gameObject) const noexcept { return gameObject.hash(); }
};

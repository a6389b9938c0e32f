#pragma once

#include <cstddef>
#include <unordered_map>

#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/host/uuid.h"

namespace Tarn
{

class GameObjectDescriptor;

namespace Kiln
{
class World;
} // namespace Kiln

namespace detail
{

/// @brief The game objects of one instance by prefab entry, for resolving links without combining
/// uuids. Handed down only while the created objects map holds exactly the instance's game
/// objects, keyed by `Uuid::combine(instance uuid, entry uuid)`, one key per entry: then the game
/// object a link's uuid names is the one of the entry that has that uuid now.
struct InstanceEntries
{
    /// Entry index by prefab uuid, as the prefab was loaded; checked against the entry's uuid now.
    const std::unordered_map<Uuid, size_t>* indexByUuid = nullptr;
    /// Entry order, `count` of each.
    const SmartPointer<GameObjectDescriptor>* descriptors = nullptr;
    const Kiln::GameObject* objects = nullptr;
    size_t count = 0;
};

/// @brief What making each component of an instance reads again and again, found once for the
/// instance rather than once or more per component.
struct CreationContext
{
    /// The world whose id the game objects carry; null when there is no such world.
    Kiln::World* world = nullptr;
    /// Null: links are found through the created objects map alone.
    const InstanceEntries* entries = nullptr;
};

} // namespace detail
} // namespace Tarn

#pragma once

#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "game_objects_serialization/descriptors/component_descriptor.h"
#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/host/uuid.h"

namespace Tarn
{

class GameObjectOverrideRecords;
class PrefabInstance;

namespace Kiln
{
class GameObjectManager;
} // namespace Kiln

/// @brief One game object as data: its uuid, name, user state flags and the ordered list of its
/// component descriptors. It holds no live object: one descriptor makes any number of game
/// objects, each call being given the instance's uuid, created game objects and overrides.
///
/// Used on one thread at a time: createComponents leaves every component descriptor set up with
/// the overrides of the instance it made last.
class GOS_API GameObjectDescriptor : public SafeReferenceCount, private NonCopyable
{
public:
    /// Bit N: a component descriptor of type id N is listed. Type ids stay below 1024.
    using ComponentMask = std::bitset<1024>;
    /// The seven state flag positions of Kiln::EGameObjectState.
    using StateFlags = std::bitset<Kiln::GAME_OBJECT_STATE_COUNT>;
    using Components = std::vector<SmartPointer<IComponentDescriptor>>;

    /// The flags a descriptor carries: static (1) and inactive by default (3). The other positions
    /// are the framework's own.
    static constexpr StateFlags USER_FLAGS_MASK{0x0A};
    static constexpr StateFlags DEFAULT_USER_FLAGS{};
    /// The default name of a game object, for callers; a new descriptor's name is empty.
    /// Constant-initialised, so static initialisers anywhere may read it.
    static constexpr std::string_view DEFAULT_NAME = "Game Object";

    /// A fresh uuid, an empty name, no flags, no components.
    GameObjectDescriptor();
    /// Takes the components and the name (the source is left with none, and a clear mask); copies
    /// the uuid and the flags.
    GameObjectDescriptor(GameObjectDescriptor&& other) noexcept;
    GameObjectDescriptor& operator=(GameObjectDescriptor&& other) noexcept;
    ~GameObjectDescriptor() override;

    const Uuid& getUuid() const { return m_uuid; }
    void setUuid(const Uuid& uuid) { m_uuid = uuid; }
    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

    const StateFlags& getFlags() const { return m_flags; }
    /// Keeps only the user flags of `flags`.
    void setFlags(const StateFlags& flags) { m_flags = flags & USER_FLAGS_MASK; }
    bool isStatic() const { return m_flags.test(STATIC_POSITION); }
    void setStatic(bool value) { m_flags.set(STATIC_POSITION, value); }
    bool isInactiveByDefault() const { return m_flags.test(INACTIVE_BY_DEFAULT_POSITION); }
    void setInactiveByDefault(bool value) { m_flags.set(INACTIVE_BY_DEFAULT_POSITION, value); }

    /// In the order added, which is the order of creation.
    const Components& getComponents() const { return m_components; }
    /// Appends the descriptor (a second one of a listed type too) and sets its type's mask bit;
    /// returns it. An empty pointer is kept in the list and skipped when creating.
    IComponentDescriptor* addComponent(const SmartPointer<IComponentDescriptor>& descriptor);
    /// Makes room for `count` components in all, for a loader that knows how many it will add.
    void reserveComponents(size_t count) { m_components.reserve(count); }
    /// Removes the first descriptor of the type and clears the type's mask bit; nothing when the
    /// bit is clear.
    void removeComponent(unsigned short typeId);
    /// Removes that very descriptor; nothing when it is not listed.
    void removeComponent(IComponentDescriptor* descriptor);

    /// The first descriptor with that serialized type name (byte for byte), or null.
    IComponentDescriptor* findComponent(const std::string& name) const;
    /// The first descriptor of that type id, or null (at once when the mask bit is clear).
    IComponentDescriptor* findComponent(unsigned short typeId) const;
    bool hasComponent(const std::string& name) const { return findComponent(name) != nullptr; }
    /// The mask bit of the type.
    bool hasComponent(unsigned short typeId) const
    {
        return typeId < m_componentMask.size() && m_componentMask.test(typeId);
    }
    /// Whether every type of `required` is listed; true for an empty set.
    bool hasComponents(const ComponentMask& required) const { return (m_componentMask & required) == required; }

    /// A new, empty game object named after the descriptor in the world `worldId`.
    Kiln::GameObject createGameObject(int worldId) const;
    /// Creates, or updates, each listed component on `gameObject`, in list order: every component
    /// descriptor first restores its prefab values and applies its record of `overrides` (when
    /// given), then resolves its links for `instanceUuid` through `createdObjects`. An invalid game
    /// object stops it with an error; a component type that `overrides` names but the descriptor
    /// lacks is reported as a warning.
    void createComponents(Kiln::GameObject gameObject, const Uuid& instanceUuid,
                          const CreatedObjectsMap& createdObjects, const GameObjectOverrideRecords* overrides) const;
    /// Sets the user flags that the descriptor holds on `gameObject`; never clears a flag.
    void updateStateFlags(Kiln::GameObject gameObject) const;

private:
    friend class PrefabInstance;

    /// createComponents with the world found once for all the game objects of an instance.
    void createComponents(Kiln::GameObject gameObject, const Uuid& instanceUuid,
                          const CreatedObjectsMap& createdObjects, const GameObjectOverrideRecords* overrides,
                          const detail::CreationContext& context) const;
    /// updateStateFlags with the game object's manager found by the caller (null: none).
    void updateStateFlags(Kiln::GameObject gameObject, Kiln::GameObjectManager* manager) const;

    static constexpr size_t STATIC_POSITION = static_cast<size_t>(Kiln::EGameObjectState::STATIC);
    static constexpr size_t INACTIVE_BY_DEFAULT_POSITION =
        static_cast<size_t>(Kiln::EGameObjectState::INACTIVE_BY_DEFAULT);

    void setMaskBit(unsigned short typeId, bool value);
    void eraseComponent(Components::iterator position);

    ComponentMask m_componentMask;
    Components m_components;
    Uuid m_uuid;
    std::string m_name;
    StateFlags m_flags;
};

} // namespace Tarn

#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "game_objects_serialization/descriptors/component_descriptor.h"
#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/host/uuid.h"
#include "game_objects_serialization/override_records/override_records.h"
#include "game_objects_serialization/prefab/prefab.h"

namespace Tarn
{

namespace detail
{
class UuidIndex;
} // namespace detail

/// @brief One placed instance of a prefab: its uuid, its live game objects keyed by their prefab
/// uuids, and its overrides, kept as the instance is edited so that they can be written at any
/// time. Made by Prefab::instantiate.
///
/// The instance owns nothing of the world: letting it go leaves its game objects live (destroy()
/// removes them). Its game objects are told apart from those of other instances of the same
/// prefab by `Uuid::combine(instance uuid, prefab uuid)`, the key links are resolved by. Every edit
/// goes through the prefab's shared component descriptors, each set up with this instance's
/// overrides first, and is written into the live component at once. Movable, not copyable; used on
/// the thread that uses its prefab.
class GOS_API PrefabInstance
{
public:
    /// Live game objects by the uuid of the prefab entry they were made from.
    using GameObjects = std::unordered_map<Uuid, Kiln::GameObject>;
    /// Edits a component's configuration through its reflected view.
    using ConfigEdit = std::function<void(lumo::ReflectedObject& config)>;

    /// An instance of nothing: no prefab, no game objects.
    PrefabInstance() = default;
    PrefabInstance(PrefabInstance&& other) noexcept;
    PrefabInstance& operator=(PrefabInstance&& other) noexcept;
    PrefabInstance(const PrefabInstance&) = delete;
    PrefabInstance& operator=(const PrefabInstance&) = delete;
    ~PrefabInstance();

    const Uuid& getUuid() const { return m_uuid; }
    const SmartPointer<const Prefab>& getPrefab() const { return m_prefab; }
    int getWorldId() const { return m_worldId; }
    /// The game object given to instantiate as the parent of the instance's top game objects.
    Kiln::GameObject getParent() const { return m_parent; }

    /// Every live game object of the instance by its prefab uuid.
    const GameObjects& getGameObjects() const;
    /// The live game object made from the prefab entry with that uuid; INVALID_GAME_OBJECT when
    /// the prefab has none.
    Kiln::GameObject getGameObject(const Uuid& prefabUuid) const;
    /// The live game object of the prefab entry at `index` (entry order); INVALID_GAME_OBJECT past
    /// the entries.
    Kiln::GameObject getGameObjectAt(size_t index) const;
    /// The live game objects by `Uuid::combine(instance uuid, prefab uuid)`, as links find them.
    const CreatedObjectsMap& getCreatedObjects() const;

    /// The instance's overrides as they stand after its edits: what to write for the instance
    /// (OverrideRecords::serialize). An empty set when it has none.
    const OverrideRecords& getOverrides() const;

    /// Sets the configuration of the component `componentType` of the game object `prefabUuid` up
    /// as this instance has it, lets `edit` change it, keeps every property that then differs
    /// from the prefab (or that the instance already overrode) as the instance's overrides, and
    /// replaces the live component by one made from the result. False, with a warning, when the
    /// instance has no such game object or component.
    bool editComponent(const Uuid& prefabUuid, const std::string& componentType, const ConfigEdit& edit);
    /// editComponent setting one property; false also when the configuration has no property of
    /// that name or refuses the value.
    bool setProperty(const Uuid& prefabUuid, const std::string& componentType, const std::string& property,
                     const stel::Variant& value);
    /// Takes one property out of the instance's overrides, so that the live component gets the
    /// prefab's value again. False, with a warning, as editComponent; true (changing nothing) when
    /// the property was not overridden.
    bool revertProperty(const Uuid& prefabUuid, const std::string& componentType, const std::string& property);
    /// Takes every override of the instance away: its live components get the prefab's values.
    void revertAll();
    /// Replaces the instance's overrides by `overrides` (shared, not copied; null for none) and
    /// updates every live component.
    void setOverrides(const SmartPointer<const OverrideRecords>& overrides);

    /// Makes the live components again from the prefab's descriptors and the instance's
    /// overrides, after either changed: each component the descriptors list is updated (or
    /// created), state flags set again, top game objects put back under the parent.
    void update();
    /// Moves the instance over to `prefab` (a prefab reloaded after a change, say), matching game
    /// objects by prefab uuid: a game object the new prefab no longer has is destroyed, one it adds
    /// is created (and activated unless inactive by default), a live component whose type its game
    /// object no longer lists is removed; then update(). A null prefab changes nothing.
    void update(const SmartPointer<const Prefab>& prefab);
    /// Destroys every live game object of the instance; the instance is then empty of game objects
    /// (its prefab, uuid and overrides stay, so it can be written, or placed again by update()).
    void destroy();

private:
    friend class Prefab;

    PrefabInstance(SmartPointer<const Prefab> prefab, int worldId, const Uuid& uuid,
                   SmartPointer<const OverrideRecords> overrides, Kiln::GameObject parent);

    /// Creates a live game object for every entry that has none yet (all of them at first) and
    /// notes every entry's uuid, which both maps are made from; returns the entry indexes of those
    /// made.
    std::vector<size_t> createMissingGameObjects();
    /// createComponents and updateStateFlags for every entry, then the parent. Leaves in
    /// `toActivate` (entry indexes in ascending order, those just made) only the entries that are not
    /// inactive by default, told from the flags as updateStateFlags reads them: read again once every
    /// component is made, the descriptors of a big prefab are back in memory by then.
    void setUpComponents(std::vector<size_t>& toActivate);
    /// m_byPrefabUuid, built from m_entryUuids and m_objects when it is not yet.
    const GameObjects& byPrefabUuid() const;
    /// m_created, likewise.
    const CreatedObjectsMap& createdObjects() const;
    /// Whether no two entries' uuids combine with the instance's uuid into the same key (and so
    /// no two entries share a uuid).
    bool entriesCombineApart() const;
    /// Puts every game object of the instance that has no parent under m_parent, when given.
    void attachToParent();
    /// Activates the game objects of the entries `indexes`, in that order.
    void activate(const std::vector<size_t>& indexes);
    /// The descriptor of the component, with its position; null (with a warning naming `what`)
    /// when the instance has no such game object or component.
    IComponentDescriptor* findComponent(const Uuid& prefabUuid, const std::string& componentType, const char* what,
                                        size_t& index) const;
    /// The instance's overrides, copied first when they are still shared with the caller.
    OverrideRecords& ownOverrides();
    /// Sets the component descriptor up with the instance's record and replaces the live component.
    void updateComponent(size_t index, IComponentDescriptor& descriptor);

    SmartPointer<const Prefab> m_prefab;
    int m_worldId = Kiln::GameObject::INVALID_WORLD_ID;
    Uuid m_uuid;
    /// Shared with the caller until the first edit; from then on the instance's own copy, which
    /// m_editableOverrides points at too.
    SmartPointer<const OverrideRecords> m_overrides;
    SmartPointer<OverrideRecords> m_editableOverrides;
    Kiln::GameObject m_parent;
    /// In entry order of the prefab.
    std::vector<Kiln::GameObject> m_objects;
    /// The entries' uuids as they were when their game objects were placed, in entry order: what
    /// m_byPrefabUuid and m_created are keyed by. Placing an instance reads neither map when its
    /// entries' uuids combine into keys of their own (links then find their game object by entry),
    /// so each map is built the first time something reads it.
    std::vector<Uuid> m_entryUuids;
    mutable GameObjects m_byPrefabUuid;
    mutable bool m_byPrefabUuidMade = true;
    /// Whether a caller was given the map, and so may hold it.
    mutable bool m_byPrefabUuidHandedOut = false;
    mutable CreatedObjectsMap m_created;
    mutable bool m_createdMade = true;
    mutable bool m_createdHandedOut = false;
};

} // namespace Tarn

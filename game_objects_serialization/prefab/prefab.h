#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "game_objects_serialization/descriptors/game_object_descriptor.h"
#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/host/uuid.h"
#include "game_objects_serialization/prefab_format/property_item.h"

namespace Tarn
{

namespace Kiln
{
class World;
class PrefabFormat;
} // namespace Kiln

class OverrideRecords;
class PrefabInstance;
namespace detail
{
class UuidIndex;
} // namespace detail

/// @brief How Prefab::load names the prefab in its reports and whom else it tells.
struct PrefabLoadOptions
{
    /// Opens every report; a load from a file uses the file's path when this is empty.
    std::string name;
    /// Receives every problem too (its own context is not used: reports carry their place); null
    /// for none.
    const Kiln::DeseriralizeErrorHandler* handler = nullptr;
    /// Whether each component descriptor stores its configuration as the prefab's values at once.
    /// A load that only reads and checks (a validator, a viewer) can leave it out and save the
    /// time and memory of a second form of every value: the first instantiate() stores them then,
    /// from the configurations as the load left them. Until then the descriptors have no prefab
    /// values, so a caller that works on them directly (revert, getOverrides) loads with them.
    bool storePrefabValues = true;
};

/// @brief A prefab read once and instantiated any number of times: one game object descriptor per
/// "GameObject" entry, in entry order, each holding a component descriptor per component entry
/// whose configuration was read and stored as the prefab's values.
///
/// Nothing of it changes after the load except the working state that every instantiation sets up
/// in the component descriptors (the values of the instance made or edited last): instances of one
/// prefab are made and edited on one thread at a time. Shared through SmartPointer; every instance
/// holds its prefab.
class GOS_API Prefab : public SafeReferenceCount, private NonCopyable
{
public:
    using GameObjects = std::vector<SmartPointer<GameObjectDescriptor>>;
    static constexpr size_t NOT_FOUND = static_cast<size_t>(-1);

    /// What a load gives: the prefab (null when the input is no prefab, `error` then says why) and
    /// every problem met while reading it, one line each, in document order.
    struct LoadResult
    {
        SmartPointer<const Prefab> prefab;
        std::string error;
        std::vector<std::string> problems;

        explicit operator bool() const { return static_cast<bool>(prefab); }
    };

    /// Reads the prefab file at `path` (taken as given: relative paths from the working directory).
    static LoadResult load(const std::string& path, const PrefabLoadOptions& options = {});
    /// Reads a prefab section already open; `options.name` names it in reports.
    ///
    /// The load goes as a game's does: a component whose type is not registered, or whose
    /// "objectIndex" is beyond the game objects, is left out; a configuration property its type
    /// lacks is skipped. Each such problem is reported as a warning through the message facility
    /// and to `options.handler`; a section that is not a prefab (it needs both "GameObjects" and
    /// "components") is an error, reported the same way, and gives no prefab.
    static LoadResult load(const SmartPointer<DataSection>& section, const PrefabLoadOptions& options = {});
    /// Reads a prefab document already built over its section, as the load of the section does:
    /// a caller that walks the document itself too (a checker, an editor) builds it once.
    static LoadResult load(const Kiln::PrefabFormat& document, const PrefabLoadOptions& options = {});

    /// The name reports use: the path of the file, or the name the caller gave.
    const std::string& getName() const { return m_name; }
    const GameObjects& getGameObjects() const { return m_gameObjects; }
    /// The entry index of the first game object with that uuid, or NOT_FOUND.
    size_t findGameObject(const Uuid& uuid) const;
    /// "game object 'NAME' (UUID)" for the entry, the uuid as the file holds it.
    const std::string& getGameObjectLabel(size_t index) const { return m_labels[index]; }

    /// Places an instance in `world`: every game object first, so that links to any of them
    /// resolve, then each one's components (prefab values, the instance's record of `overrides`
    /// applied, links resolved for `instanceUuid`), its state flags, and, when `parent` is given,
    /// the instance's top game objects (those the prefab puts under no other) below it; last, every
    /// game object that is not inactive by default is activated. `overrides` is shared, not copied,
    /// until the instance is edited.
    PrefabInstance instantiate(Kiln::World& world, const Uuid& instanceUuid,
                               const SmartPointer<const OverrideRecords>& overrides = nullptr,
                               Kiln::GameObject parent = Kiln::GameObject()) const;

    ~Prefab() override;

private:
    friend class PrefabInstance;

    Prefab();

    /// The entries' positions by uuid for an instance whose entries' uuids (in entry order) are
    /// `uuids`; null when they are not the uuids the entries had at the load (a descriptor's uuid
    /// changed since), which the index holds.
    const detail::UuidIndex* entryIndex(const std::vector<Uuid>& uuids) const;

    std::string m_name;
    GameObjects m_gameObjects;
    std::vector<std::string> m_labels;
    /// Entry index of the first game object with each uuid, as the uuids were at the load: updates
    /// and edits of an instance look game objects up by uuid, once per object, and an instance
    /// resolves its links by entry through it. Made once with the prefab: made for each instance,
    /// the table of a big prefab (about fifty bytes per entry, filled at random) cost every
    /// instance its fill and its cache misses again.
    std::unique_ptr<detail::UuidIndex> m_indexByUuid;
    /// The entries' uuids at the load, in entry order.
    std::vector<Uuid> m_loadedUuids;
    /// False until the prefab values are stored, when the load left them out.
    mutable bool m_valuesStored = true;
    /// False until every descriptor's prefab values are derived, before the first instance.
    mutable bool m_valuesPrepared = false;
};

} // namespace Tarn

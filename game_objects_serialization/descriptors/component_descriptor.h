#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "game_objects_serialization/descriptors/value_provenance.h"
#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/flags.h"
#include "game_objects_serialization/host/framework/component.h"
#include "game_objects_serialization/host/framework/component_option.h"
#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/host/uuid.h"

namespace Tarn
{

namespace Kiln
{
class HierarchyManager;
class ILinkConfig;
class PropertyItem;
class World;
} // namespace Kiln

class ComponentOverrideRecords;
class GameObjectDescriptor;

namespace detail
{
class PrefabValues;
class OverrideCache;
struct CreationContext;
} // namespace detail

/// The game objects made so far for the prefab instances being created, keyed by
/// `Uuid::combine(instanceUuid, prefab-local uuid)` (or by the uuid itself for direct links).
using CreatedObjectsMap = std::unordered_map<Uuid, Kiln::GameObject>;

/// @brief One component of a game object as data: its type, its configuration as a reflected
/// object, where this instance is to be created, and the prefab's values of the configuration so
/// that edits can be reverted and turned into override records. Made by the component library's
/// factories and shared through SmartPointer; used on one thread at a time.
///
/// The descriptor is reflected through its lumo::Object base (getStaticMetaObject()): the
/// editor's view shows the type name and the three instance options.
class GOS_API IComponentDescriptor : public lumo::Object, public SafeReferenceCount
{
public:
    /// Category of a type registered without one. Constant-initialised, so static initialisers in
    /// any translation unit (type registrations) may read it.
    static constexpr std::string_view DEFAULT_CATEGORY = "Common";

    explicit IComponentDescriptor(quor::Flags<Kiln::ComponentOption> options);
    /// Copies the instance options and the prefab values; the copy shares the prefab value
    /// sections, which are never changed in place. Reference count and reflection data start
    /// fresh.
    IComponentDescriptor(const IComponentDescriptor& other);
    IComponentDescriptor& operator=(const IComponentDescriptor& other);
    ~IComponentDescriptor() override;

    /// The meta object "Tarn::IComponentDescriptor", registered while the library is loaded.
    static const lumo::MetaObject& getStaticMetaObject();

    /// The type's serialized name.
    virtual const std::string& getName() const = 0;
    /// "components/" followed by the name.
    virtual const std::string& getPath() const = 0;
    virtual const std::string& getCategory() const = 0;
    virtual unsigned short getTypeID() const = 0;
    /// Removes the live component of this type from the game object, if it has one.
    virtual void destroyComponent(Kiln::GameObject gameObject) = 0;
    /// Loading in the background; nothing by default, and the library never calls it.
    virtual void backgroundLoad() {}
    /// A view of the descriptor's own configuration: setting properties through it changes the
    /// descriptor.
    virtual lumo::ReflectedObject getConfig() = 0;
    /// The meta object registered for the component type itself (not its configuration); null
    /// when there is none.
    virtual const lumo::MetaObject* getComponentMetaObject() const = 0;

    quor::Flags<Kiln::ComponentOption> getInstanceOptions() const { return m_instanceOptions; }
    void setInstanceOptions(quor::Flags<Kiln::ComponentOption> options) { m_instanceOptions = options; }

    /// Whether components with these options are read from data at all: client or editor.
    static bool needToDeserialize(const quor::Flags<Kiln::ComponentOption>& options);

    /// When this instance is to be created in the editor: resolves the configuration's links for
    /// `instanceUuid` through `createdObjects`, then makes the live component. Null otherwise, or
    /// when the component could not be made.
    Kiln::IComponent* createComponent(Kiln::GameObject gameObject, const Uuid& instanceUuid,
                                      const CreatedObjectsMap& createdObjects);
    /// Replaces the game object's component of this type by one made from the configuration; an
    /// instance that no longer asks to be created loses its component (null).
    Kiln::IComponent* updateComponent(Kiln::GameObject gameObject, const Uuid& instanceUuid,
                                      const CreatedObjectsMap& createdObjects);

    /// Takes the snapshot of the prefab values: one "root" section per serializable property
    /// (every property but methods and those annotated Meta::NonSerializable). A configuration
    /// that can be copied is kept as one copy, and what restoring and comparing read is derived
    /// from it the first time either is asked for (see preparePrefabValues).
    void storePrefabProperties();
    /// Derives now what restoring and comparing the stored prefab values read, which is otherwise
    /// derived the first time they are used; nothing when it is done or nothing is stored. What it
    /// makes lies where memory is handed out at the time: a prefab prepares all its descriptors
    /// before its first instance, so that their values do not end up among that instance's
    /// live components.
    void preparePrefabValues() const;
    /// Sets every serializable property that has a prefab value back to it; the others keep
    /// their values.
    void restorePrefabProperties();
    /// restorePrefabProperties(), the properties restored noted as reverted (see getOverrides).
    void revertFromPrefab();
    /// Sets one serializable property back to its prefab value, noted as reverted (see
    /// getOverrides); nothing when it has none.
    void revertValueFromPrefab(const std::string& propertyName);
    /// Restores the prefab values, then applies `records` (when not null). A property the
    /// configuration lacks is reported as a warning and skipped; methods and non-serializable
    /// properties are skipped silently.
    void setupOverrides(const ComponentOverrideRecords* records);
    /// The properties whose current value differs from the prefab value, or that `previous`
    /// already overrides (unless reverted since the last setupOverrides or storePrefabProperties:
    /// the user took the override back); a record named after the type. "XmlData" and properties
    /// without a prefab value are never overrides.
    ComponentOverrideRecords getOverrides(const ComponentOverrideRecords* previous);
    /// Where the value the configuration now holds for the serializable property `propertyName`
    /// comes from, for an instance set up with `overrides` (null: none) and perhaps edited since:
    /// an override when `overrides` holds the property (unless reverted since, as getOverrides
    /// tells) or the value differs from the prefab's, noting when it is the prefab's value after
    /// all; else the prefab when its value differs from the type's default, else the default.
    /// Top-level properties only: a nested value comes from where the property holding it does.
    /// Makes a configuration of the type afresh (from the component library) to compare with, and
    /// reports nothing; Unknown where there is nothing to tell.
    ValueProvenance getValueProvenance(const std::string& propertyName, const ComponentOverrideRecords* overrides);

    /// What keeps the configuration from being read and written: its own type, or the type of a
    /// member or collection element reached from it (named with its path, elements as "[]"), that
    /// has no registered meta object and no text conversion either. Empty when nothing does. A
    /// configuration type without data members needs no meta object. May add and remove one
    /// element of an empty collection to learn its element type.
    std::string missingMetaObject();

protected:
    bool needToCreate() const { return m_instanceOptions.has(Kiln::ComponentOption::CREATE_IN_EDITOR); }

    /// Copy a configuration object into a new one, and into another. A descriptor whose
    /// configuration can be copied whole (ComponentDescriptor<T>) hands them over, so that restoring
    /// copies from a snapshot what would otherwise be read back from the sections: the whole
    /// configuration when every property is a data member restored in full, else its nested objects
    /// and collections that are.
    using ConfigCopier = std::shared_ptr<const void> (*)(const void* config);
    using ConfigAssigner = void (*)(void* config, const void* from);
    void setConfigCopiers(ConfigCopier copier, ConfigAssigner assigner)
    {
        m_copyConfig = copier;
        m_assignConfig = assigner;
    }
    /// The native type of the configuration, and whether it holds any data: a configuration that
    /// holds data but has no meta object is reported where it is used, never read or written.
    void setConfigType(const std::type_info& type, bool holdsData)
    {
        m_configType = &type;
        m_configHoldsData = holdsData;
    }

    /// Makes the live component from the configuration and adds it to the game object.
    virtual Kiln::IComponent* doCreateComponent(Kiln::GameObject gameObject) = 0;
    /// The same, the game object's world already found by the caller; by default the world is
    /// looked up again.
    virtual Kiln::IComponent* doCreateComponentIn(Kiln::GameObject gameObject, Kiln::World& world);
    /// Resolves links, then replaces the game object's component of this type by a new one made
    /// from the configuration.
    virtual Kiln::IComponent* doUpdateComponent(Kiln::GameObject gameObject, const Uuid& instanceUuid,
                                                const CreatedObjectsMap& createdObjects) = 0;

    /// Writes into every link of the configuration the live game object it names for this
    /// instance.
    void resolveLinks(Kiln::GameObject gameObject, const Uuid& instanceUuid, const CreatedObjectsMap& createdObjects);
    /// Resolves every link of `object` and of the reflected objects nested in it, to any depth.
    void resolveLinksRecursively(Kiln::GameObject gameObject, lumo::ReflectedObject& object, const Uuid& instanceUuid,
                                 const CreatedObjectsMap& createdObjects);

private:
    friend class GameObjectDescriptor;

    // What the public calls of the same names do, for a caller that holds the configuration's view
    // (getConfig) already and has found the world once for many components: an instance asks for
    // both for every component it makes.
    void restorePrefabProperties(const lumo::ReflectedObject& config);
    void setupOverrides(const ComponentOverrideRecords* records, const lumo::ReflectedObject& config);
    Kiln::IComponent* createComponent(Kiln::GameObject gameObject, const Uuid& instanceUuid,
                                      const CreatedObjectsMap& createdObjects, const lumo::ReflectedObject& config,
                                      const detail::CreationContext& context);
    /// `context` null: the world is looked up for the game object.
    void resolveLinksIn(Kiln::GameObject gameObject, const Uuid& instanceUuid, const CreatedObjectsMap& createdObjects,
                        const lumo::ReflectedObject& config, const detail::CreationContext* context);

    /// What restoring the prefab values reads, taken from them the first time and kept here: every
    /// component of every instance restores, and a configuration restored whole then reads its
    /// snapshot without a visit to the values object, another line of memory per component that a
    /// big prefab's instance finds cold. Dropped (`known` false) whenever the values are replaced.
    struct RestorePlan
    {
        /// The snapshot copied whole by `assign`; null when the values are restored one by one.
        const void* snapshot = nullptr;
        ConfigAssigner assign = nullptr;
        bool known = false;
        /// Nothing to restore: no prefab values, or none stored.
        bool empty = true;
    };
    /// The plan restoring follows, taken from the prefab values when not known yet.
    const RestorePlan& restorePlan();
    /// Forgets the plan and what was noted reverted, for prefab values just replaced (or dropped):
    /// copies of other values bring what was noted reverted in them (`revertedNoted`).
    void valuesReplaced(bool revertedNoted)
    {
        m_restorePlan = {};
        m_revertedNoted = revertedNoted;
    }

    /// Sets the configuration up from the configuration kept for `records`, when they are in the
    /// state it was kept for; false (nothing changed) otherwise.
    bool applyKeptOverrides(const ComponentOverrideRecords& records, const lumo::ReflectedObject& config);
    /// Configurations with at most this many fixed properties have their link positions kept.
    static constexpr size_t MAX_LINK_POSITIONS = 64;
    struct LinkPositions;
    /// The positions among `meta`'s fixed properties (at most MAX_LINK_POSITIONS) of those that can
    /// hold a link, as the prefab values tell them apart; made once per meta object and prefab
    /// values, then kept.
    const LinkPositions& linkPositions(const lumo::MetaObject& meta,
                                       const std::vector<std::shared_ptr<lumo::MetaProperty>>& fixed);
    /// Resolves `link`, the member link at `position` among the fixed properties, and keeps the
    /// entry it was found at (see LinkEntry).
    void resolveMemberLink(Kiln::GameObject gameObject, Kiln::ILinkConfig& link, size_t position,
                           const std::string& name, Kiln::HierarchyManager* hierarchy, const Uuid& instanceUuid,
                           const CreatedObjectsMap& createdObjects, const detail::CreationContext* context);
    /// Resolves the links of the value of the property `name` (the value itself or nested in it).
    void resolvePropertyLinks(Kiln::GameObject gameObject, const stel::Variant& value, const std::string& name,
                              Kiln::HierarchyManager* hierarchy, const Uuid& instanceUuid,
                              const CreatedObjectsMap& createdObjects,
                              const detail::CreationContext* context = nullptr);
    /// False when `config` is not a reflected object (the configuration type has no meta object):
    /// reported as an error naming the operation unless the configuration holds no data.
    bool configReflected(const lumo::ReflectedObject& config, const char* operation) const;

    quor::Flags<Kiln::ComponentOption> m_instanceOptions;
    /// Null until the values are stored (or when the configuration could not be read then).
    std::unique_ptr<detail::PrefabValues> m_prefabValues;
    /// Null until overrides are applied over a configuration restored whole. Belongs to this
    /// descriptor's own configuration: never copied, and dropped with the prefab values.
    std::unique_ptr<detail::OverrideCache> m_overrideCache;
    /// See RestorePlan.
    RestorePlan m_restorePlan;
    /// What linkPositions answers for the meta object and registrations' generation beside it
    /// (null: not made yet). Dropped whenever the prefab values are replaced: which properties can
    /// hold no link depends on them.
    struct LinkPositions
    {
        const lumo::MetaObject* meta = nullptr;
        uint64_t generation = 0;
        /// As bits, those that can hold a link.
        uint64_t positions = 0;
        /// Among them, the data members that are links to a game object: reached by address, with
        /// no variant made for them.
        uint64_t memberLinks = 0;
    };
    LinkPositions m_linkPositions;
    /// The entry at which the member link at `position` was last found, in the index of a
    /// prefab's entries whose contents are `serial`. An instance resolves the same links of the
    /// same prefab again and again: while the link names the uuid that entry has, it is found
    /// again there by a comparison rather than by a search of the index, whose table a big
    /// prefab's instance finds cold at every link. Kept for one link of the configuration, the
    /// one that first reached an entry; never for a marker's uuid.
    struct LinkEntry
    {
        uint64_t serial = 0;
        uint32_t entry = 0;
        uint32_t position = UINT32_MAX;
    };
    LinkEntry m_linkEntry;
    ConfigCopier m_copyConfig = nullptr;
    ConfigAssigner m_assignConfig = nullptr;
    const std::type_info* m_configType = nullptr;
    bool m_configHoldsData = true;
    /// Something was noted reverted in the prefab values since the last setup: only then has the
    /// next setup anything to forget there.
    bool m_revertedNoted = false;
};

} // namespace Tarn

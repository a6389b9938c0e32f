#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
class PropertyItem;
}

class ComponentOverrideRecords;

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
    /// (every property but methods and those annotated Meta::NonSerializable).
    void storePrefabProperties();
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
    /// One property's prefab value: its "root" section and the item that writes it back, built
    /// once when the value is stored, so that restoring (done for every instance created) reads no
    /// section. Shared by copies of the descriptor and never changed.
    struct PrefabValue
    {
        std::string name;
        /// The property the value was taken from, and its position in the configuration then.
        std::shared_ptr<lumo::MetaProperty> property;
        size_t index = 0;
        SmartPointer<DataSection> section;
        std::shared_ptr<const Kiln::PropertyItem> item;
        /// A plain value of a data member, already converted from the section's text to the
        /// member's type (empty when that does not apply).
        stel::Variant converted;
        /// A link's target uuid, already parsed from the section's text.
        std::optional<Uuid> link;
        /// A nested object or collection that restoring sets in every part from its section, so
        /// that the result does not depend on what the property held before: restored by a copy
        /// from the configuration snapshot.
        bool fromSnapshot = false;
        /// The property's type can hold no link (a plain value, or a nested object or non-empty
        /// collection of plain values): resolving links passes it by.
        bool linkFree = false;
    };

    /// The configuration as setupOverrides leaves it for one state of one override record, so that
    /// the next instance made with the record unchanged is set up by one copy. Kept only where
    /// restoring is one copy too (m_restoreWhole), and only once the same record state has come
    /// twice in a row: a record seen once costs no copy.
    struct AppliedOverrides
    {
        /// One entry of the record, in the record's order: the property name, the value section's
        /// change stamp (0 for an empty value) and whether the configuration lacks the property.
        struct Entry
        {
            std::string name;
            uint64_t stamp = 0;
            bool missing = false;
            bool operator==(const Entry&) const = default;
        };
        std::vector<Entry> entries;
        const lumo::MetaObject* meta = nullptr;
        /// Null until the record state has come twice.
        std::shared_ptr<const void> config;
    };

    /// One override value as applying its section left the property, so that another instance
    /// whose record holds the section in the same state gets the value by one assignment instead
    /// of reading and converting the section again. Kept only where restoring is one copy of the
    /// prefab configuration (m_restoreWhole): the result then depends on nothing but the section
    /// and the prefab values. Keyed by the section's change stamp, which no other state of any tree
    /// ever has; a section met for the first time is only noted (value and holder empty), its value
    /// is kept the second time.
    struct ConvertedOverride
    {
        const DataSection* section = nullptr;
        std::shared_ptr<lumo::MetaProperty> property;
        /// A plain value (held by value); empty when the value is a member of `holder`.
        stel::Variant value;
        /// A configuration holding the value, for values that a variant only refers to.
        std::shared_ptr<const void> holder;
    };
    /// Converted overrides kept at most; when full, all are dropped and kept anew.
    static constexpr size_t MAX_CONVERTED_OVERRIDES = 64;

    /// Sets `property` from the value kept for `section` in its present state; false (nothing
    /// changed) when none is kept.
    bool applyConvertedOverride(uint64_t stamp, const SmartPointer<DataSection>& section,
                                lumo::BoundProperty& property) const;

    /// Sets the configuration up from the kept overrides when `records` is the state they were
    /// kept for; false (nothing changed) otherwise.
    bool applyKeptOverrides(const ComponentOverrideRecords& records);
    /// Remembers the record state just applied to `config` (every value section's changes
    /// tracked); keeps the configuration itself when the same state was applied the time before.
    void keepAppliedOverrides(std::vector<AppliedOverrides::Entry> entries, const ComponentOverrideRecords& records,
                              const lumo::ReflectedObject& config);

    PrefabValue makePrefabValue(const lumo::BoundProperty& property, size_t index) const;
    const PrefabValue* findPrefabValue(const std::string& name) const;
    /// Sets `property` from its stored value.
    void restoreProperty(const PrefabValue& value, lumo::BoundProperty& property) const;
    /// Resolves the links of one property's value (the value itself or nested in it).
    void resolvePropertyLinks(Kiln::GameObject gameObject, const lumo::BoundProperty& property,
                              Kiln::HierarchyManager* hierarchy, const Uuid& instanceUuid,
                              const CreatedObjectsMap& createdObjects);
    /// Restores by the stored positions; false (having restored nothing) when the configuration's
    /// properties are no longer the ones the values were taken from.
    bool restoreByPosition(const lumo::ReflectedObject& config) const;
    /// Whether restoring sets every part of the configuration: each property is a method (no
    /// state) or a serializable data member whose stored value is restored in full.
    bool restorableWhole(const lumo::ReflectedObject& config) const;
    /// False when `config` is not a reflected object (the configuration type has no meta object):
    /// reported as an error naming the operation unless the configuration holds no data.
    bool configReflected(const lumo::ReflectedObject& config, const char* operation) const;

    quor::Flags<Kiln::ComponentOption> m_instanceOptions;
    /// The prefab values in property order, and their positions by property name.
    std::vector<PrefabValue> m_prefabValues;
    std::unordered_map<std::string, size_t> m_prefabProperties;
    /// The properties reverted to their prefab values since the configuration was last set up for
    /// an instance: no longer overrides merely because an earlier record held them.
    std::unordered_set<std::string> m_revertedProperties;
    /// The configuration as restoring leaves it, taken when the values are stored (when some value
    /// is restored from it and the descriptor can copy its configuration). Never changed; shared
    /// by copies of the descriptor.
    std::shared_ptr<const void> m_prefabConfig;
    /// Restoring is one copy of m_prefabConfig into the configuration.
    bool m_restoreWhole = false;
    ConfigCopier m_copyConfig = nullptr;
    ConfigAssigner m_assignConfig = nullptr;
    const std::type_info* m_configType = nullptr;
    bool m_configHoldsData = true;
    /// Belongs to this descriptor's own configuration: never copied.
    AppliedOverrides m_appliedOverrides;
    /// By the value section's change stamp. Derived from the prefab values: dropped with them, and
    /// never copied.
    std::unordered_map<uint64_t, ConvertedOverride> m_convertedOverrides;
};

} // namespace Tarn

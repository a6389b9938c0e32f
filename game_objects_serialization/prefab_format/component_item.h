#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/flags.h"
#include "game_objects_serialization/host/framework/component_option.h"
#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/prefab_format/prefab_format_item.h"
#include "game_objects_serialization/prefab_format/property_item.h"

namespace Tarn::Kiln
{

/// @brief One component written as a data section: the index of its game object entry
/// ("objectIndex"), its instance options ("flags") and its configuration, one PropertyItem per
/// child of "config" (children written here are tagged "property" and carry "name").
///
/// This is the one reader and writer of component configurations: the prefab document holds one
/// per "component" section, and serializeProperties / deserializeProperties make one over any
/// component section. The section must not be null.
///
/// The property items are gathered when something first asks for them (any call below that lists,
/// finds, adds, removes, visits or copies them), over "config" as it stands then: a document with
/// many components that is only read (a load of descriptors) builds no item per property.
/// constructConfig on an item whose properties were never gathered reads "config" as it stands,
/// with the same result and reports. Data nested too deep is reported once per item, by whichever
/// of these walks meets it first. Like its section's tree, an item is used by one thread at a
/// time, its const calls included.
class GOS_API ComponentItem : public PrefabFormatItem
{
public:
    /// Its property items, gathered at first use, are one over every child of the first "config"
    /// child, whatever its tag.
    explicit ComponentItem(SmartPointer<DataSection> section);
    ~ComponentItem() override;

    /// "objectIndex" (default 0), stored as a 32-bit unsigned number.
    size_t getGameObjectIndex() const;
    void setGameObjectIndex(size_t index);
    /// "flags" (default 0), the options' numeric value, unmasked.
    quor::Flags<ComponentOption> getInstanceOptions() const;
    void setInstanceOptions(quor::Flags<ComponentOption> options);

    /// Appends a "property" child named `name` to "config" (created when absent) and an empty
    /// property item over it. No check for an existing property of that name.
    virtual PropertyItem* addConfigProperty(const std::string& name);
    /// The configuration properties in order; `index` below propertiesCount().
    PropertyItem* getProperty(size_t index) const { return properties()[index].get(); }
    size_t propertiesCount() const { return properties().size(); }
    /// Removes the configuration property at `index` and its section; false when `index` is not
    /// below the count.
    bool removeConfigProperty(size_t index);
    /// The first configuration property whose "name" is exactly `name`; null when none is.
    PropertyItem* findProperty(const std::string& name) const;
    /// Calls `visitor` with each configuration property, in order, followed by that property's
    /// direct sub-items. An empty visitor does nothing.
    void iterateConfigProperties(std::function<void(PropertyItem*)>& visitor);
    /// The same, for a visitor passed as the other visitors of the library take theirs (a lambda
    /// passed directly).
    void iterateConfigProperties(const std::function<void(PropertyItem*)>& visitor);
    /// One configuration property or sub-property as visitConfig meets it.
    struct ConfigEntry
    {
        /// The property's section.
        SmartPointer<DataSection> section;
        /// Its type, as its item holds it (PropertyItem::getType).
        PropertyItem::PropertyType type = PropertyItem::PropertyType::Simple;
        /// The entry it is a sub-property or element of; null for a configuration property.
        const ConfigEntry* parent = nullptr;
        /// Its place among its parent's sub-items, or among the configuration properties.
        size_t index = 0;
    };
    /// Returns whether to visit the sub-properties of the entry.
    using ConfigVisitor = std::function<bool(const ConfigEntry&)>;
    /// Calls `visit` with each configuration property in order and, where it returns true, with
    /// that property's sub-items after it, depth first: what iterating the items and their sub-items
    /// meets, without building any. While the items were never gathered the sections are read as
    /// they stand, under the same nesting limit (reported once per item, as every walk here).
    void visitConfig(const ConfigVisitor& visit) const;
    /// Empties "config" (the empty child stays) and destroys the configuration properties.
    void clearConfig();
    /// clearConfig(), then removes every child of the component's section.
    void clear();

    /// Sets `object`'s properties from the configuration, each by its name; nested levels are
    /// set without a handler. A configured name that `object` lacks is reported to `handler`
    /// (when not null) and skipped; properties the configuration lacks keep their values.
    void constructConfig(lumo::ReflectedObject& object, const DeseriralizeErrorHandler* handler);
    /// Goes through the configuration as gathering its items would, setting nothing and building
    /// nothing: for a component that is not read (its type unknown), so that data nested too deep
    /// is reported as for the others.
    void passOverConfig() const;
    /// Appends every serializable property of `object` (all but methods and properties annotated
    /// Meta::NonSerializable), in declaration order, to the configuration. The existing
    /// configuration is kept: clear it first to rewrite it.
    virtual void setConfig(const lumo::ReflectedObject& object);

    /// Makes `target` hold exactly this item's "objectIndex", "flags" and configuration (deep
    /// copies). Copying an item into itself changes nothing.
    void copyTo(ComponentItem& target) const;

private:
    using Properties = std::vector<std::unique_ptr<PropertyItem>>;

    /// The property items, gathered first when they were not.
    Properties& properties() const { return m_gathered ? m_properties : gatherProperties(); }
    Properties& gatherProperties() const;
    /// Reads "config" as it stands into `object` (the items were never gathered).
    void constructConfigFromSections(lumo::ReflectedObject& object, const DeseriralizeErrorHandler* handler) const;

    mutable Properties m_properties;
    /// Whether m_properties lists the configuration; until then it is empty.
    mutable bool m_gathered = false;
    /// Whether a walk of the configuration has already met (and reported) what is nested too deep.
    mutable bool m_nestingWalked = false;
};

} // namespace Tarn::Kiln

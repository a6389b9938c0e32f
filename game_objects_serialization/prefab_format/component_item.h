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
class GOS_API ComponentItem : public PrefabFormatItem
{
public:
    /// Builds a property item over every child of the first "config" child, whatever its tag.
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
    PropertyItem* getProperty(size_t index) const { return m_properties[index].get(); }
    size_t propertiesCount() const { return m_properties.size(); }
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
    /// Empties "config" (the empty child stays) and destroys the configuration properties.
    void clearConfig();
    /// clearConfig(), then removes every child of the component's section.
    void clear();

    /// Sets `object`'s properties from the configuration, each by its name; nested levels are
    /// set without a handler. A configured name that `object` lacks is reported to `handler`
    /// (when not null) and skipped; properties the configuration lacks keep their values.
    void constructConfig(lumo::ReflectedObject& object, const DeseriralizeErrorHandler* handler);
    /// Appends every serializable property of `object` (all but methods and properties annotated
    /// Meta::NonSerializable), in declaration order, to the configuration. The existing
    /// configuration is kept: clear it first to rewrite it.
    virtual void setConfig(const lumo::ReflectedObject& object);

    /// Makes `target` hold exactly this item's "objectIndex", "flags" and configuration (deep
    /// copies). Copying an item into itself changes nothing.
    void copyTo(ComponentItem& target) const;

private:
    std::vector<std::unique_ptr<PropertyItem>> m_properties;
};

} // namespace Tarn::Kiln

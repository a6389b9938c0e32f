#pragma once

// Internal to the library: the catalogue entry's implementation, its property items and the
// passes that gather a component type's members into them. Not exported: tests reach them by
// linking the library's objects into the test program (game_objects_serialization_testing).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/prefab_format/prefab_format_item.h"
#include "game_objects_serialization/prefab_format/property_item.h"
#include "game_objects_serialization/xml_serialize_components.h"

namespace Tarn
{
class IComponentDescriptor;
class SectionTextWriter;
} // namespace Tarn

namespace SerializeXML
{

/// @brief A member description of the catalogue: a property item whose object and collection
/// values carry type names and asset kinds, whose collections carry an element type entry
/// ("item_type"), and whose events carry their arguments parsed from the signature text.
class VsePropertyItem : public Tarn::Kiln::PropertyItem
{
public:
    /// Where a run of nested entries goes (see addSubItem).
    using Container = Tarn::SmartPointer<Tarn::DataSection>;

    /// Reads the section as a property item; a collection's "item_type" entry, when present, is
    /// appended after the elements as a plain item of type ItemType.
    explicit VsePropertyItem(Tarn::SmartPointer<Tarn::DataSection> section);
    ~VsePropertyItem() override;

    /// Adds a nested entry: a "property" under "object" for an Object item; an "item_type"
    /// (`elementType`) or "item" under "collection" for a Collection item. Null for other types.
    VsePropertyItem* addSubItem(bool elementType);
    /// The same for a run of nested entries: `container` (empty at first) keeps the container
    /// section between the calls, so that it is looked up once. The item's type must not change
    /// during the run.
    VsePropertyItem* addSubItem(bool elementType, Tarn::SmartPointer<Tarn::DataSection>& container);
    /// Adds an "args" entry named "arg#<number of sub-items>" with `typeText` as its type;
    /// nothing for an empty text.
    void addEventArgument(const std::string& typeText);
    /// Adds one argument per comma-separated piece of the parenthesised part of `signature`
    /// (parentheses inside are dropped, pieces are not trimmed); that part runs from the first "("
    /// that a ")" follows on the same line to the last ")" of that line. Linear in the text's length.
    void parseEventSignature(const std::string& signature);
    /// The same for one argument of a run sharing `container`.
    void addEventArgument(std::string_view typeText, Tarn::SmartPointer<Tarn::DataSection>& container);
    /// Writes the live value of `property` into the item's new section (the description passes
    /// call it on the items they add).
    using PropertyItem::setNewValue;
    /// Room for `count` more sub-items.
    void reserveSubItems(size_t count) { m_subItems.reserve(m_subItems.size() + count); }

    /// The kind of a live value, as setValue would detect it.
    static PropertyType detectValueType(const stel::Variant& value) { return detectType(value); }

    /// Appends a child holding `value` to the item's section. For writing an item's description:
    /// the section must lack that child (a second one would be appended, not overwritten).
    void appendText(std::string_view tag, std::string_view value) { m_data->appendString(tag, value); }
    void appendBool(std::string_view tag, bool value) { m_data->appendBool(tag, value); }
    /// Appends "isAsset" (true) and "assetType" for an asset; nothing otherwise. For an item whose
    /// section lacks both.
    void appendAsset(bool asset, std::string_view assetType);

protected:
    void setObjectValue(const lumo::BoundProperty& property) override;
    void setCollectionValue(const lumo::BoundProperty& property) override;

private:
    friend class VseComponentItem::Impl;
    /// An item over a section just appended: nothing to read. Null for a null section.
    static std::unique_ptr<VsePropertyItem> overNewSection(Tarn::SmartPointer<Tarn::DataSection> section);
    VsePropertyItem(Tarn::SmartPointer<Tarn::DataSection> section, NewSection);

    /// Appends a `childTag` section to `container` (the `containerTag` child, opened or created on
    /// first use and kept for the next appends) and a sub-item over it.
    VsePropertyItem* appendChild(Tarn::SmartPointer<Tarn::DataSection>& container, std::string_view containerTag,
                                 std::string_view childTag);
};

/// @brief The catalogue entry behind a VseComponentItem: a "component" section and its four
/// groups of member descriptions, each item a VsePropertyItem.
class VseComponentItem::Impl : public Tarn::Kiln::PrefabFormatItem
{
public:
    using Items = std::vector<std::unique_ptr<Tarn::Kiln::PropertyItem>>;

    /// Reads "config", "properties", "events" and "methods" of `section`.
    explicit Impl(Tarn::SmartPointer<Tarn::DataSection> section);
    /// Marks a section that holds none of the four groups yet (one the gathering passes are to fill).
    struct NewSection
    {
    };
    /// An entry over such a section: nothing to read.
    Impl(Tarn::SmartPointer<Tarn::DataSection> section, NewSection);
    ~Impl() override;

    // Each appends a new section to its group (created when missing), names it and returns its
    // item: "property" under "config", "property" under "properties", "method" under "methods",
    // "property" under "events".
    virtual VsePropertyItem* addConfigProperty(const std::string& name);
    VsePropertyItem* addProperty(const std::string& name);
    VsePropertyItem* addMethod(const std::string& name);
    VsePropertyItem* addEvent(const std::string& name);

    /// The configuration pass: one entry with its value per field of `config`.
    void gatherConfig(const lumo::ReflectedObject& config);
    /// The properties-and-methods pass over the component type's meta object; a type without
    /// one (a script-defined type) is described from `object`, the reflected descriptor.
    void gatherMembers(const lumo::MetaObject* metaObject, const lumo::ReflectedObject& object);
    /// The events pass; nothing for a type without a meta object.
    void gatherEvents(const lumo::MetaObject* metaObject, const lumo::ReflectedObject& object);

    const Items& config() const { return m_config; }
    const Items& props() const { return m_props; }
    const Items& events() const { return m_events; }
    const Items& methods() const { return m_methods; }

    /// Room for `count` more configuration entries.
    void reserveConfig(size_t count) { m_config.reserve(m_config.size() + count); }

private:
    VsePropertyItem* addEntry(Items& items, Tarn::SmartPointer<Tarn::DataSection>& group, std::string_view groupTag,
                              std::string_view entryTag, const std::string& name);

    // Destroyed in reverse order: methods, events, properties, configuration, then the section.
    Items m_config;
    Items m_props;
    Items m_events;
    Items m_methods;
    // Each group's section once an entry was added to it, so later entries append without a lookup.
    Tarn::SmartPointer<Tarn::DataSection> m_configGroup;
    Tarn::SmartPointer<Tarn::DataSection> m_propsGroup;
    Tarn::SmartPointer<Tarn::DataSection> m_eventsGroup;
    Tarn::SmartPointer<Tarn::DataSection> m_methodsGroup;
};

/// Describes the component type of `descriptor` into `entry` (the configuration, members and
/// events passes, in this order).
void describeEntry(VseComponentItem::Impl& entry, Tarn::IComponentDescriptor& descriptor);

/// Writes the same description as text straight into the element `writer` opened last, without
/// items or sections: the text the tree of describeEntry renders, the groups `depth` levels below
/// the rendered top, with the same warnings for values a section refuses. False when the text would
/// differ from the tree's (a description nested deeper than the text form indents); the caller then
/// describes the type through the tree instead.
bool writeEntryText(Tarn::SectionTextWriter& writer, unsigned depth, Tarn::IComponentDescriptor& descriptor);

} // namespace SerializeXML

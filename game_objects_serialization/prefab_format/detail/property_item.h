#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/prefab_format/component_item.h"
#include "game_objects_serialization/prefab_format/property_item.h"

namespace Tarn::Kiln
{
class ILinkConfig;
}

// Pieces the property and component items share; internal to the library.
namespace Tarn::Kiln::detail
{

/// Whether a member of an object is written to a configuration: methods and members annotated
/// Meta::NonSerializable are not.
bool isSerializableProperty(const lumo::BoundProperty& property);

/// Tells `handler` that the data names a property `name` that `object` lacks.
void reportMissingProperty(const DeseriralizeErrorHandler& handler, std::string_view name,
                           const lumo::ReflectedObject& object);

/// The place of the value being read into a live property, and where a value that does not convert
/// there is reported (ValueConversionFailure).
struct ValueRead
{
    /// See ValueConversionFailure::component. Viewed, not copied: it outlives the read (a type's or
    /// a descriptor's name), and only a report makes a string of it.
    std::string_view component;
    /// The path of the property now read (ValueConversionFailure::property).
    std::string path;
    /// Its reportConversion, when set, receives each failure; may be null.
    const DeseriralizeErrorHandler* handler = nullptr;
    /// Counts the failures reported through this read and the reads below it; may be null.
    size_t* failures = nullptr;
    /// The section of the property now read, set by the reader; its place in the text goes into
    /// the reports. May be null.
    const DataSection* section = nullptr;

    /// The read whose member or element this one reads; null for a property read on its own. The
    /// component and the path are then the parent's, the member's name or the element's index
    /// after it, put together only when a report needs them: a value that converts costs no text.
    const ValueRead* parent = nullptr;
    /// The member's name (it outlives this read), when the read is of a member.
    std::string_view memberName{};
    /// The element's index, when the read is of an element.
    std::optional<size_t> elementIndex{};

    /// Reports that `text` does not convert to the type of `property` (at `path`): a warning
    /// through the message facility, then the handler's reportConversion.
    void conversionFailed(const std::string& text, const lumo::BoundProperty& property);
    /// The read of a member or an element of the value now read; valid while this read is.
    ValueRead member(std::string_view name) const
    {
        ValueRead read{{}, {}, handler, failures};
        read.parent = this;
        read.memberName = name;
        return read;
    }
    ValueRead element(size_t index) const
    {
        ValueRead read{{}, {}, handler, failures};
        read.parent = this;
        read.elementIndex = index;
        return read;
    }
    /// The component read, and the path of the property now read within it.
    std::string_view fullComponent() const { return parent ? parent->fullComponent() : component; }
    std::string fullPath() const;
};

// What PropertyItem::setValue writes for a live value, for writers that need the text without
// the item.

/// The type PropertyItem::setValue gives a property holding `value`.
PropertyItem::PropertyType writtenType(const stel::Variant& value);
/// The text setValue writes as the "value" of the plain value `value`: a string as it is, anything
/// else converted to one (empty when it does not convert). A converted text is kept in `scratch`.
std::string_view plainValueText(const stel::Variant& value, std::string& scratch);
/// The one child setValue writes for a plain value or a link: its tag ("value" or "link") and text.
struct WrittenLeaf
{
    std::string_view tag;
    std::string_view text;
};
/// The leaf setValue writes for `value`, of the type `type` (writtenType's answer); nothing for
/// other types, and for a link type holding no link. A text made for it is kept in `scratch`.
std::optional<WrittenLeaf> writtenLeaf(const stel::Variant& value, PropertyItem::PropertyType type,
                                       std::string& scratch);

// One reader writes a property section into a live property; it reads either an item tree or a
// section as it stands, and PropertyItem::setupProperty is setupItem at the property's own place.

/// `item`.setupProperty(property, handler) at the place `read` names.
bool setupItem(const PropertyItem& item, lumo::BoundProperty& property, const DeseriralizeErrorHandler* handler,
               ValueRead& read);

/// Writes `section` (not null) into the live `property` as PropertyItem(section).setupProperty(
/// property, nullptr) would, with the same result, value and reports, without building the item
/// tree: children are read where the items would have been gathered. A report comes when its
/// children are met, not before any value is set.
bool setupPropertyFromSection(const SmartPointer<DataSection>& section, lumo::BoundProperty& property);
/// The same at the place `read` names.
bool setupPropertyFromSection(const SmartPointer<DataSection>& section, lumo::BoundProperty& property, ValueRead& read);

/// Goes through `section` (not null) as building a PropertyItem over it would, setting nothing:
/// only data nested too deep is reported, as the item would have reported it.
void passOverSection(const SmartPointer<DataSection>& section);

/// Calls `visit` with `section` (not null) as the entry of the item PropertyItem(section) would be,
/// below `parent` at `index`, then, where `visit` returns true, with the sub-items that item would
/// gather, depth first. Returns whether `visit` returned true for every entry.
bool visitSectionEntries(const SmartPointer<DataSection>& section, const ComponentItem::ConfigEntry* parent,
                         size_t index, const ComponentItem::ConfigVisitor& visit);
/// The same over `item` and the sub-items it holds.
bool visitItemEntries(const PropertyItem& item, const ComponentItem::ConfigEntry* parent, size_t index,
                      const ComponentItem::ConfigVisitor& visit);

/// One walk of a component's configuration (a read, a gather of its items or a pass over it): its
/// properties are the outermost level whatever walk runs on the thread, and the report of data
/// nested too deep is left out when `nestingReported` (an earlier walk of the same configuration
/// made it). Restores the thread's state when it ends.
class ConfigurationWalk
{
public:
    explicit ConfigurationWalk(bool nestingReported) noexcept;
    ~ConfigurationWalk();
    ConfigurationWalk(const ConfigurationWalk&) = delete;
    ConfigurationWalk& operator=(const ConfigurationWalk&) = delete;

private:
    size_t m_depth;
    bool m_nestingReported;
};

} // namespace Tarn::Kiln::detail

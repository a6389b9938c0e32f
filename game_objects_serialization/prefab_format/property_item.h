#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/prefab_format/prefab_format_item.h"

namespace Tarn::Kiln
{

/// @brief A value of the data that does not convert to the type of the property it is read into.
/// The property keeps the value it had.
///
/// Texts convert as the data-section layer reads them: numbers as the whole text (surrounding
/// spaces, tabs and line breaks aside) in range of the property's type, "120.0" being no integer;
/// bools from "true", "false", "1" or "0" exactly (white space aside). A plain value read into a
/// nested object or a collection, and an object or collection read into a plain value, do not
/// convert either; neither does link text that is not a uuid.
struct ValueConversionFailure
{
    /// The component type's name where the reader knows it (descriptors), otherwise the reflected
    /// type name of the configuration being read; empty for a single property read on its own.
    std::string component;
    /// The property's path below the component: members joined by ".", elements as "[index]", as
    /// in "waypoints[2].x".
    std::string property;
    /// The text as the data holds it; "<object>" or "<collection>" for a nested object or
    /// collection in the data.
    std::string text;
    /// The pretty name of the property's type ("Tarn::Uuid" for a link, whose text is its
    /// target's uuid).
    std::string expectedType;
    /// Where the property's section stands in the text it was parsed from, when it was.
    DataSection::TextPosition position{};
};

/// @brief Where a caller learns of configuration properties that the data names but the object
/// being read lacks, and of values that do not convert. Supplied by the caller and only read here.
struct DeseriralizeErrorHandler
{
    /// Opens every report, e.g. the path or name of what is being loaded.
    std::string context;
    /// The caller's own data; never read by this library.
    void* userData = nullptr;
    /// Receives each report of a missing property; must be set whenever the handler is passed (an
    /// empty one throws std::bad_function_call at the first report).
    std::function<void(const std::string&)> report;
    /// Receives each value that does not convert, at any nesting level; optional. Without it, each
    /// such value is reported as a warning through the message facility (as it is when no handler
    /// is given at all).
    std::function<void(const ValueConversionFailure&)> reportConversion = nullptr;
};

/// @brief One reflected property written as a data section: a plain value, a link to another game
/// object, a nested object with named sub-properties, a collection of elements, an event with its
/// arguments, or a method.
///
/// Section layout (every tag optional): "name", "isAsset" (present only when true), and one value
/// child: "value" (text), "link" (target uuid text), "object" (a "property" child per
/// sub-property), "collection" (an "item" child per element), "event" (an "args" child per
/// argument) or "method". The catalogue also writes "propertyType", "assetType" and "readOnly".
///
/// The item classifies a section or a live value (PropertyType), writes a live property into its
/// section (setValue) and writes its section back into a live property (setupProperty). The
/// section must not be null.
class GOS_API PropertyItem : public PrefabFormatItem
{
public:
    /// The item's kind; the numbers are part of the format.
    enum class PropertyType : int
    {
        Simple = 0,
        Object = 1,
        Collection = 2,
        Link = 3,
        Event = 4,
        /// The element type entry of a collection in the component catalogue; set only by the
        /// catalogue, never derived from a section or a value.
        ItemType = 5,
        Method = 6,
    };

    /// Sub-items nested deeper than this below the item being built are not read (an error is
    /// reported), so hostile data cannot exhaust the stack.
    static constexpr size_t MAX_NESTING_DEPTH = 128;

    /// Detects the type from the section and gathers the sub-items of that type.
    explicit PropertyItem(SmartPointer<DataSection> section);
    ~PropertyItem() override;

    /// `index` must be below subItemsCount().
    PropertyItem* getSubItem(size_t index) const { return m_subItems[index].get(); }
    size_t subItemsCount() const { return m_subItems.size(); }

    /// Appends an empty sub-item: an "item" under "collection" for a Collection, a "property"
    /// under "object" for an Object (the container is created when absent). Null for other types.
    PropertyItem* addSubItem();
    /// Destroys the sub-item at `index` (below the count); the section is not changed.
    void removeProperty(size_t index);
    /// Removes every child of the section and destroys all sub-items; the type stays.
    void clear();
    /// Makes `target`'s section a deep copy of this one, then rebuilds `target` from it.
    void copyTo(PropertyItem& target) const;
    /// Re-detects the type from the section; sub-items are left as they are.
    void reDetectType();

    // Editing operations: each changes the section and the sub-items together, so that a document
    // built anew over the section holds what this item holds.
    /// Removes the sub-item at `index` and its section. False when `index` is not below the count.
    bool removeSubItem(size_t index);
    /// Moves the sub-item at `from` (and its section) so that it ends up at `to`; both below the
    /// count. False, and nothing changes, otherwise.
    bool moveSubItem(size_t from, size_t to);
    /// addSubItem(), then moved to `index` (at most the count). Null where addSubItem gives null.
    PropertyItem* insertSubItem(size_t index);
    /// Removes every sub-item and every child of the value's container, keeping the container, so
    /// that an emptied collection stays a collection (and an emptied object an object). For other
    /// types nothing changes.
    void clearSubItems();
    /// Makes this item a plain value holding `text`: any other value child goes with its
    /// sub-items; "name", "isAsset" and the catalogue's tags stay.
    void setSimpleValue(const std::string& text);
    /// Makes this item a link to the game object with `uuidText`, in the same way.
    void setLinkValue(const std::string& uuidText);
    /// Makes this item hold the value of `source`, a property section such as an override value:
    /// its value child is replaced by a deep copy of the source's, in the same way.
    void setValueFrom(const SmartPointer<DataSection>& source);

    /// The in-memory type only; the section is not touched.
    PropertyType getType() const { return m_type; }
    void setType(PropertyType type) { m_type = type; }

    // Tag accessors: each reads or writes its tag at the time of the call.
    std::string getPropertyName() const;
    void setPropertyName(const std::string& name);
    std::string getSimpleValue() const;
    std::string getLinkValue() const;
    std::string getPropertyType() const;
    void setPropertyType(const std::string& type);
    std::string getAssetType() const;
    void setAssetType(const std::string& type);
    bool isAsset() const;
    /// True writes "isAsset"; false deletes it.
    void setIsAsset(bool value);
    /// True means read-only.
    bool getAccess() const;
    void setAccess(bool readOnly);

    /// Writes the live `property` into this item: its type, then its value, link, sub-properties or
    /// elements. What the item held before as a value is replaced (a value child of another kind
    /// goes, a container of the same kind is emptied and refilled), so that a filled item ends up
    /// as a new one would; "name", "isAsset" and the catalogue's tags stay.
    void setValue(const lumo::BoundProperty& property);
    /// Writes this item into the live `property`. Plain values are set from their text (a text
    /// that does not convert leaves the property unchanged and is reported, see
    /// ValueConversionFailure); objects are set in place, property
    /// by property; collections are rebuilt element by element (an element that cannot be set up
    /// is dropped); links get their target uuid. False when an object sub-property has no
    /// counterpart in the live object; each such miss is reported to `handler` when it is not
    /// null (nested levels never report).
    bool setupProperty(lumo::BoundProperty& property, const DeseriralizeErrorHandler* handler) const;

protected:
    /// Marks a section just appended by the caller: it holds no children, so there is no type to
    /// detect and nothing to gather.
    struct NewSection
    {
    };
    /// An item over a new, empty section: Simple, without sub-items.
    PropertyItem(SmartPointer<DataSection> section, NewSection);
    /// setValue for an item whose section holds none of the value children ("value", "link",
    /// "object", "collection"), such as one just made: the value is appended without a lookup.
    void setNewValue(const lumo::BoundProperty& property);

    /// Writes the sub-properties of a reflected object value (base: every non-method,
    /// serializable member, named, with "isAsset" when the member is an asset path).
    virtual void setObjectValue(const lumo::BoundProperty& property);
    /// Writes the elements of a collection value (base: one unnamed item per element).
    virtual void setCollectionValue(const lumo::BoundProperty& property);

    /// The type given by the first of "value", "object", "collection", "link", "event", "method"
    /// that the section holds; Simple when it holds none.
    PropertyType detectType() const;
    /// The type of a live value: Simple for values that are not reflected objects, then
    /// Collection, Link, Event or Object.
    static PropertyType detectType(const stel::Variant& value);

    /// Re-detects the type and gathers the sub-items of that type after those already held.
    void initFromDataSection();
    /// Append an item for each "property" child of "object", "item" child of "collection" or
    /// "args" child of "event", when that container exists. Nothing is cleared first.
    void gatherObjectSubProperties();
    void gatherCollectionItems();
    void gatherEventProperties();

    std::vector<std::unique_ptr<PropertyItem>> m_subItems;
    PropertyType m_type = PropertyType::Simple;

private:
    /// Detects the type and returns the value child that decided it (null for Simple).
    PropertyType detectTypeAndContainer(SmartPointer<DataSection>& container) const;
    void writeValue(const lumo::BoundProperty& property, bool newSection);
    /// Gathers the sub-items of the current type from `container`, the type's value child.
    void gatherByType(const SmartPointer<DataSection>& container);
    void gatherChildren(const SmartPointer<DataSection>& container, std::string_view tag);
    /// Appends a `tag` child to `container` and an empty sub-item over it.
    PropertyItem* appendSubItem(DataSection& container, std::string_view tag);
    /// Removes every value child but the first of `kept`'s tag, empties that one when it is a
    /// container, and destroys the sub-items: what is left takes a value of type `kept` as a new
    /// item would.
    void dropValueExcept(PropertyType kept);
    /// The container of the sub-items of the present type (null when the type has none or the
    /// section lacks it).
    SmartPointer<DataSection> subItemsContainer() const;
};

/// @brief True when the property's annotations hold Meta::View::Path or Meta::View::ImagePath.
GOS_API bool propertyIsAsset(const lumo::BoundProperty& property);

} // namespace Tarn::Kiln

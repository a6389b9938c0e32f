#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game_objects_serialization/host/gos_host_export.h"
#include "game_objects_serialization/host/reflection/annotations.h"
#include "game_objects_serialization/host/reflection/meta_object.h"
#include "game_objects_serialization/host/reflection/variant.h"

namespace lumo
{

/// @brief A property bag for types that have no meta object (types defined by scripts): named
/// properties holding any variant (numbers, texts, nested std::shared_ptr<DynamicObject>, pointers
/// or shared pointers to link objects, std::function events...), each with its own annotations and
/// has-setter flag, and methods with a signature list. Properties keep their insertion order and
/// can be added and removed at run time.
///
/// Reflect it through a variant holding a std::shared_ptr<DynamicObject> (or a pointer): the view
/// is in place. Property values of in-place types (collections, reflected classes) are handed out
/// as pointers into the bag, so they are edited in place too. Setting a property converts the new
/// value to the type the property holds (an empty property takes any value).
class GOS_HOST_API DynamicObject
{
public:
    using Method = std::function<stel::Variant(const std::vector<stel::Variant>& args)>;

    explicit DynamicObject(std::string typeName = std::string(), Annotations annotations = Annotations());
    /// Copies every property and its value (nested shared objects stay shared).
    DynamicObject(const DynamicObject& other);
    DynamicObject& operator=(const DynamicObject& other);
    DynamicObject(DynamicObject&&) noexcept;
    DynamicObject& operator=(DynamicObject&&) noexcept;
    ~DynamicObject();

    const std::string& typeName() const noexcept { return m_typeName; }
    void setTypeName(std::string typeName) { m_typeName = std::move(typeName); }
    const Annotations& annotations() const noexcept { return m_annotations; }
    void setAnnotations(Annotations annotations) { m_annotations = std::move(annotations); }

    /// Adds a property holding `value`. False when `name` is empty or already taken.
    bool addProperty(std::string name, stel::Variant value, Annotations annotations = Annotations(),
                     bool hasSetter = true);
    /// Adds a method: `signature` lists pretty type names, the return type first.
    bool addMethod(std::string name, std::vector<std::string> signature, Method method,
                   Annotations annotations = Annotations());
    bool removeProperty(std::string_view name);
    bool removePropertyAt(size_t index);
    void clear();

    size_t propertyCount() const noexcept { return m_properties.size(); }
    /// The property at `index`; null past the end.
    std::shared_ptr<MetaProperty> propertyAt(size_t index) const;
    /// Index of the property named `name`; npos when there is none.
    size_t findProperty(std::string_view name) const noexcept;

    /// The value of the property named `name` (as MetaProperty::get hands it out); empty when
    /// there is none.
    stel::Variant value(std::string_view name) const;
    /// Sets the property named `name` as BoundProperty::set does.
    bool setValue(std::string_view name, const stel::Variant& value);

    /// The meta object through which every dynamic object is reflected.
    static const MetaObject& metaObject();

private:
    std::vector<std::shared_ptr<MetaProperty>> m_properties;
    std::string m_typeName;
    Annotations m_annotations;
};

} // namespace lumo

#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "game_objects_serialization/host/gos_host_export.h"
#include "game_objects_serialization/host/reflection/annotations.h"
#include "game_objects_serialization/host/reflection/base_classes.h"
#include "game_objects_serialization/host/reflection/meta_object.h"
#include "game_objects_serialization/host/reflection/variant.h"

namespace lumo
{

class BoundProperty;

/// @brief A view of one object through its meta object.
///
/// Made from a variant: a pointer (or shared pointer) to a reflected object views that object in
/// place; a value is copied and the view owns the copy; a pointer to a class derived from
/// lumo::Object is viewed through the object's own meta object. Reflected objects are instances of
/// registered types (or of an unregistered class with a registered base), collections
/// (std::vector), events (std::function) and dynamic objects; anything else (numbers, strings,
/// uuids, null pointers) gives an invalid view. Copying a view copies the view, never the object.
/// An invalid view answers every query harmlessly (no properties, empty annotations, false).
class GOS_HOST_API ReflectedObject
{
public:
    ReflectedObject() noexcept = default;
    explicit ReflectedObject(const stel::Variant& value);
    /// An in-place view of the property's value; its annotations are the value's class
    /// annotations merged with the property's own (the property's win).
    explicit ReflectedObject(const BoundProperty& property);
    /// A view of `instance` through `meta`; `owner`, when given, keeps the instance alive.
    ReflectedObject(const MetaObject* meta, void* instance, std::shared_ptr<void> owner = nullptr);

    bool isValid() const noexcept { return m_meta != nullptr; }
    const MetaObject* metaObject() const noexcept { return m_meta; }
    /// The address of the viewed object; null for an invalid view.
    void* instance() const noexcept { return m_instance; }
    /// The native type of the viewed object (its dynamic type for lumo::Object instances);
    /// typeid(void) for an invalid view.
    const std::type_info& type() const noexcept { return *m_type; }
    /// The reflected type name: the meta object's name, or a dynamic object's own type name; ""
    /// for an invalid view.
    const std::string& typeName() const;

    std::vector<BoundProperty> properties() const;
    size_t propertyCount() const;
    /// The property at `index`; an invalid property past the end.
    BoundProperty propertyAt(size_t index) const;
    /// The first property named `name`; an invalid property when there is none.
    BoundProperty findPropertyByName(std::string_view name) const;
    /// The same property, for a reader that meets the properties in their declaration order (as
    /// written data holds them): the lookup tries `next` first and, on a find, moves it past the
    /// property found. Start it at 0; any value gives the same answer, only slower when wrong.
    BoundProperty findPropertyByName(std::string_view name, size_t& next) const;

    /// Collections: appends an element (default, or converted from a non-empty `value`; `key` is
    /// not used). Dynamic objects: adds a property named `key` (a text) holding `value`. Returns
    /// the new property, invalid when the object takes no new properties or refuses this one.
    BoundProperty addProperty(const stel::Variant& key, const stel::Variant& value);
    /// Collections whose elements convert from text without a variant: appends an element set from
    /// `text`, as addProperty(empty, empty) and the new element's setText(text) would, without a
    /// bound property made for it. A Refused text leaves the element appended with its default
    /// value (the last property). NotDirect, and nothing done, for other objects.
    stel::TextConversion addPropertyFromText(std::string_view text);
    /// Collections: makes room for `count` elements in all before they are added one by one.
    /// Nothing for other objects.
    void reserveProperties(size_t count);
    /// Removes the property named `key` (a text; elements are named by their index: "0", "1"...).
    bool removeProperty(const stel::Variant& key);
    bool removePropertyAt(size_t index);
    bool clearProperties();

    /// The class annotations, merged with those of the property the view was made from.
    Annotations annotations() const;

    /// The viewed object as a T: the meta object's type or one of its registered bases, or, for
    /// an object viewed through its lumo::Object base, any class dynamic_cast reaches. Null when
    /// the object is not a T.
    template <class T>
    T* as() const noexcept
    {
        if (!m_meta)
        {
            return nullptr;
        }
        if constexpr (std::is_polymorphic_v<T> && std::is_base_of_v<Object, T>)
        {
            if (m_object)
            {
                return dynamic_cast<T*>(m_object);
            }
        }
        void* pointer = nullptr;
        return upcast(m_instance, m_meta->type(), typeid(T), pointer) ? static_cast<T*>(pointer) : nullptr;
    }

private:
    friend class BoundProperty;

    const MetaObject* m_meta = nullptr;
    void* m_instance = nullptr;
    const std::type_info* m_type = &typeid(void);
    Object* m_object = nullptr;
    std::shared_ptr<void> m_owner;
    Annotations m_propertyAnnotations;
};

/// @brief A meta property bound to an object. A default-constructed one is invalid: it has no
/// name, gets an empty variant and refuses every set.
class GOS_HOST_API BoundProperty
{
public:
    BoundProperty() noexcept = default;
    BoundProperty(ReflectedObject object, std::shared_ptr<MetaProperty> property) noexcept;

    bool isValid() const noexcept { return m_property != nullptr && m_object.isValid(); }
    /// The property's name; "" when invalid.
    const std::string& name() const noexcept;
    /// The value (see MetaProperty::get); empty when invalid.
    stel::Variant get() const;
    /// Sets the value, converting `value` to the property's type; false when invalid, read-only
    /// or not convertible (the value is then unchanged). A setter that takes a stel::Variant
    /// converts by itself and may throw stel::BadCast.
    bool set(const stel::Variant& value, int setterFlags = 0) const;
    /// Sets the value from `text` as set(stel::Variant(std::string(text)), setterFlags) would, with
    /// the same result and value, without the string and the variant (MetaProperty::setText):
    /// Converted or Refused (false from set). NotDirect, and nothing done, where the property's
    /// type needs the variant: call set.
    stel::TextConversion setText(std::string_view text, int setterFlags = 0) const;
    bool isMethod() const noexcept { return m_property && m_property->isMethod(); }
    bool hasSetter() const noexcept { return m_property && m_property->hasSetter(); }
    /// The property's own annotations.
    const Annotations& annotations() const noexcept;
    /// The pretty name of the property's type; "" when invalid.
    const std::string& propertyType() const noexcept;
    TypeInfo typeInfo() const noexcept { return m_property ? m_property->typeInfo() : TypeInfo(); }
    const std::shared_ptr<MetaProperty>& metaProperty() const noexcept { return m_property; }
    /// The object the property belongs to.
    const ReflectedObject& object() const noexcept { return m_object; }
    /// Calls a method or event; throws stel::BadCast when the property is not callable or the
    /// arguments do not cast.
    stel::Variant invoke(const std::vector<stel::Variant>& args) const;

private:
    ReflectedObject m_object;
    std::shared_ptr<MetaProperty> m_property;
};

} // namespace lumo

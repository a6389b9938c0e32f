#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "game_objects_serialization/host/gos_host_export.h"
#include "game_objects_serialization/host/reflection/variant.h"
#include "game_objects_serialization/host/uuid.h"

namespace lumo
{

class BoundProperty;

/// @brief A set of annotation values, at most one per annotation type, keyed by the pretty name of
/// the type (stel::MetaType::name), e.g. "Meta::NonSerializable". Copies share their storage, so
/// passing a set around is cheap; a change copies it first.
class GOS_HOST_API Annotations
{
public:
    Annotations() noexcept = default;
    /// Annotation values; an Annotations set among them is merged in, so `Annotations{set}` copies.
    Annotations(std::initializer_list<stel::Variant> values);
    explicit Annotations(std::vector<stel::Variant> values);

    /// Whether an annotation of the type named `typeName` is present.
    bool contain(std::string_view typeName) const noexcept { return find(typeName) != nullptr; }
    /// The annotation of the type named `typeName`; null when absent.
    const stel::Variant* find(std::string_view typeName) const noexcept;
    /// The annotation of type `type`; null when absent.
    const stel::Variant* find(const std::type_info& type) const noexcept;

    template <class A>
    bool contain() const noexcept
    {
        return find(typeid(A)) != nullptr;
    }
    /// The annotation of type A; null when absent.
    template <class A>
    const A* get() const noexcept
    {
        const stel::Variant* value = find(typeid(A));
        return value ? value->tryGet<A>() : nullptr;
    }

    /// Adds `value`, replacing an annotation of the same type; a variant holding an Annotations
    /// set merges that set in.
    void add(stel::Variant value);
    /// Merges `other` in; where both hold an annotation of one type, `other`'s wins.
    Annotations& operator+=(const Annotations& other);

    size_t size() const noexcept { return m_entries ? m_entries->size() : 0; }
    bool empty() const noexcept { return size() == 0; }
    /// The annotation at `index` (below size()), in insertion order.
    const stel::Variant& at(size_t index) const { return (*m_entries)[index].value; }
    /// The type name of the annotation at `index`.
    const std::string& typeNameAt(size_t index) const { return *(*m_entries)[index].typeName; }

private:
    struct Entry
    {
        stel::Variant value;
        const std::string* typeName;
    };
    std::vector<Entry>& mutableEntries();

    std::shared_ptr<const std::vector<Entry>> m_entries;
};

} // namespace lumo

/// Annotation types. Marker annotations are empty; the others hold a function of the bound
/// property they annotate (call them like functions: `(*annotations.get<Meta::Visible>())(property)`).
namespace Meta
{

/// The property is never written to a configuration.
struct NonSerializable
{
};
/// The member is hidden from the visual script editor's catalogue.
struct NonVSE
{
};
/// The object is a collection: its properties are its elements.
struct Collection
{
};
/// The value is an event.
struct EventProp
{
};
/// Whether the property is read-only in the editor.
struct ReadOnly : std::function<bool(const lumo::BoundProperty&)>
{
    using function::function;
};
/// The editor's visibility flags of the property (0: hidden).
struct Visible : std::function<int(const lumo::BoundProperty&)>
{
    using function::function;
};
/// File patterns offered for an asset path property.
struct FilesFilter : std::function<std::vector<std::string>(const lumo::BoundProperty&)>
{
    using function::function;
};

namespace View
{
/// The value is the path of an asset file.
struct Path
{
};
/// The value is the path of an image file.
struct ImagePath
{
};
/// The editor shows the value as a combo box.
struct ComboBox
{
};
} // namespace View

namespace Option
{
/// The (display name, value) pairs of a combo box.
struct Map : std::function<std::vector<std::pair<std::string, Tarn::Uuid>>(const lumo::BoundProperty&)>
{
    using function::function;
};
} // namespace Option

namespace Label
{
/// The display text of the value.
struct Text : std::function<std::string(const lumo::BoundProperty&)>
{
    using function::function;
};
} // namespace Label

} // namespace Meta

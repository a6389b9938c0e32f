#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "game_objects_serialization/host/gos_host_export.h"
#include "game_objects_serialization/host/reflection/object.h"
#include "game_objects_serialization/host/uuid.h"

namespace stel
{

/// @brief The reflection layer's cast error: a variant could not be cast or converted to the type
/// asked for. what() is "cast error".
class GOS_HOST_API BadCast : public std::bad_cast
{
public:
    BadCast() noexcept = default;
    ~BadCast() override;
    const char* what() const noexcept override;
};

class Variant;

/// @brief What came of setting a value straight from its text, without a variant in between.
enum class TextConversion : uint8_t
{
    /// The text converted and the value was set.
    Converted,
    /// The text does not convert (or the value was refused); the value is unchanged.
    Refused,
    /// Nothing was done: the value's type is not one whose conversion from text is decided
    /// without a variant. Set it from a variant holding the text instead.
    NotDirect,
};

/// @brief Whether reflection hands out values of T by value (true) or views them in place through
/// a pointer (false). Scalars, strings, uuids, shared pointers and variants are values; every
/// other class (reflected classes, collections, events, links) is viewed in place. Specialise it
/// as true for a small user class that converts to and from text and should travel by value.
template <class T>
struct IsValueType : std::bool_constant<!std::is_class_v<T>>
{
};
template <>
struct IsValueType<std::string> : std::true_type
{
};
template <>
struct IsValueType<Tarn::Uuid> : std::true_type
{
};
template <class T>
struct IsValueType<std::shared_ptr<T>> : std::true_type
{
};
template <>
struct IsValueType<Variant> : std::true_type
{
};

namespace detail
{

/// Built-in kinds the converter knows; an enumeration has the kind of its underlying type.
enum class ScalarKind : uint8_t
{
    None,
    Bool,
    Char,
    SignedChar,
    UnsignedChar,
    Short,
    UnsignedShort,
    Int,
    UnsignedInt,
    Long,
    UnsignedLong,
    LongLong,
    UnsignedLongLong,
    Float,
    Double,
    String,
    Uuid,
};

struct VariantOps;

/// Type-erased operations of a std::vector<T>; `collection` is the address of the vector.
struct CollectionOps
{
    const VariantOps* element;
    size_t (*size)(const void* collection) noexcept;
    /// Element `index` (below size): by value or, for in-place types, as a pointer into the vector.
    Variant (*get)(void* collection, size_t index);
    bool (*set)(void* collection, size_t index, const Variant& value);
    /// Appends a default element; null when the element type has no default constructor.
    void (*append)(void* collection);
    void (*erase)(void* collection, size_t index);
    void (*clear)(void* collection) noexcept;
    /// Makes room for `count` elements in all, so that appending up to them moves nothing.
    void (*reserve)(void* collection, size_t count);
    /// Sets element `index` (below size) from a text as `set` does from a variant holding it;
    /// null when the element type does not convert from text without a variant (kTextDirect).
    TextConversion (*setText)(void* collection, size_t index, std::string_view text);
};

/// Operations of one held type. One constant table per type (and per shared library); tables are
/// compared by the type_info they carry, never by address.
struct VariantOps
{
    const std::type_info* type;
    ScalarKind kind;
    bool isEnum;
    /// The type is a std::function: reflected as an event.
    bool isFunction;
    /// The type is a std::shared_ptr.
    bool isShared;
    /// T* or std::shared_ptr<T>: typeid(T); null for other types.
    const std::type_info* pointee;
    /// Ops of the pointee type; null for other types.
    const VariantOps* pointeeOps;
    // Storage operations (on the variant's storage, not the value); null for types a variant
    // cannot hold (abstract or not copyable).
    void (*copy)(void* destination, const void* source);
    void (*move)(void* destination, void* source) noexcept;
    void (*destroy)(void* storage) noexcept;
    void* (*data)(const void* storage) noexcept;
    // Value operations (on the address of a value).
    /// Copy-assignment; null when the type is not copy-assignable.
    void (*assign)(void* target, const void* source);
    /// A variant pointing at the value, for in-place types; null for value types.
    Variant (*reference)(void* value);
    /// The pointee address of a pointer or shared pointer.
    void* (*pointer)(const void* value) noexcept;
    /// Owner of the pointee of a shared pointer.
    std::shared_ptr<void> (*owner)(const void* value);
    /// The lumo::Object base of the pointee; null when the pointee does not derive from it.
    lumo::Object* (*object)(const void* value) noexcept;
    const CollectionOps* collection;
};

template <class T>
struct IsSharedPtr : std::false_type
{
};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type
{
};
template <class T>
struct IsStdFunction : std::false_type
{
};
template <class S>
struct IsStdFunction<std::function<S>> : std::true_type
{
};
template <class T>
struct IsStdVector : std::false_type
{
};
template <class E, class A>
struct IsStdVector<std::vector<E, A>> : std::true_type
{
};

template <class T>
constexpr ScalarKind scalarKindOf()
{
    if constexpr (std::is_enum_v<T>)
        return scalarKindOf<std::underlying_type_t<T>>();
    else if constexpr (std::is_same_v<T, bool>)
        return ScalarKind::Bool;
    else if constexpr (std::is_same_v<T, char>)
        return ScalarKind::Char;
    else if constexpr (std::is_same_v<T, signed char>)
        return ScalarKind::SignedChar;
    else if constexpr (std::is_same_v<T, unsigned char>)
        return ScalarKind::UnsignedChar;
    else if constexpr (std::is_same_v<T, short>)
        return ScalarKind::Short;
    else if constexpr (std::is_same_v<T, unsigned short>)
        return ScalarKind::UnsignedShort;
    else if constexpr (std::is_same_v<T, int>)
        return ScalarKind::Int;
    else if constexpr (std::is_same_v<T, unsigned int>)
        return ScalarKind::UnsignedInt;
    else if constexpr (std::is_same_v<T, long>)
        return ScalarKind::Long;
    else if constexpr (std::is_same_v<T, unsigned long>)
        return ScalarKind::UnsignedLong;
    else if constexpr (std::is_same_v<T, long long>)
        return ScalarKind::LongLong;
    else if constexpr (std::is_same_v<T, unsigned long long>)
        return ScalarKind::UnsignedLongLong;
    else if constexpr (std::is_same_v<T, float>)
        return ScalarKind::Float;
    else if constexpr (std::is_same_v<T, double>)
        return ScalarKind::Double;
    else if constexpr (std::is_same_v<T, std::string>)
        return ScalarKind::String;
    else if constexpr (std::is_same_v<T, Tarn::Uuid>)
        return ScalarKind::Uuid;
    else
        return ScalarKind::None;
}

inline constexpr size_t kInlineSize = 32;
inline constexpr size_t kInlineAlign = alignof(std::max_align_t);

template <class T>
inline constexpr bool kHoldable =
    std::is_object_v<T> && !std::is_abstract_v<T> && !std::is_array_v<T> && std::is_copy_constructible_v<T>;

template <class T>
inline constexpr bool kStoredInline = sizeof(T) <= kInlineSize &&
                                      alignof(T) <= kInlineAlign&& std::is_nothrow_move_constructible_v<T>;

template <class T>
struct OpsOf;

template <class T>
constexpr const VariantOps* opsOf() noexcept
{
    return &OpsOf<std::remove_cv_t<T>>::value;
}

template <class T>
struct PointerTraits
{
    using Pointee = void;
};
template <class P>
requires std::is_object_v<P>
struct PointerTraits<P*>
{
    using Pointee = std::remove_cv_t<P>;
    static P* get(const void* value) noexcept { return *static_cast<P* const*>(value); }
};
template <class P>
struct PointerTraits<std::shared_ptr<P>>
{
    using Pointee = std::remove_cv_t<P>;
    static P* get(const void* value) noexcept { return static_cast<const std::shared_ptr<P>*>(value)->get(); }
};

template <class T>
struct CollectionOpsOf
{
    static constexpr const CollectionOps* value = nullptr;
};

/// The operations table of T. Each operation is instantiated only for the types it applies to,
/// so tables exist for abstract classes and other types a variant never holds (pointees).
template <class T>
struct OpsOf
{
    using Pointee = typename PointerTraits<T>::Pointee;
    static constexpr bool kPointerLike = !std::is_void_v<Pointee>;

    struct Storage
    {
        static void copy(void* destination, const void* source)
        {
            if constexpr (kStoredInline<T>)
                ::new (destination) T(*static_cast<const T*>(source));
            else
                *static_cast<T**>(destination) = new T(**static_cast<T* const*>(source));
        }
        static void move(void* destination, void* source) noexcept
        {
            if constexpr (kStoredInline<T>)
            {
                T* from = static_cast<T*>(source);
                ::new (destination) T(std::move(*from));
                from->~T();
            }
            else
            {
                *static_cast<T**>(destination) = *static_cast<T**>(source);
            }
        }
        static void destroy(void* storage) noexcept
        {
            if constexpr (kStoredInline<T>)
                static_cast<T*>(storage)->~T();
            else
                delete *static_cast<T**>(storage);
        }
        static void* data(const void* storage) noexcept
        {
            if constexpr (kStoredInline<T>)
                return const_cast<void*>(storage);
            else
                return *static_cast<T* const*>(storage);
        }
        static void assign(void* target, const void* source)
        {
            *static_cast<T*>(target) = *static_cast<const T*>(source);
        }
    };

    struct Pointer
    {
        static void* pointer(const void* value) noexcept
        {
            return const_cast<void*>(static_cast<const void*>(PointerTraits<T>::get(value)));
        }
        static std::shared_ptr<void> owner(const void* value)
        {
            return std::shared_ptr<void>(*static_cast<const T*>(value), pointer(value));
        }
        static lumo::Object* object(const void* value) noexcept
        {
            return static_cast<lumo::Object*>(const_cast<Pointee*>(PointerTraits<T>::get(value)));
        }
    };

    static Variant reference(void* value);

    static constexpr VariantOps make()
    {
        VariantOps ops{};
        ops.type = &typeid(T);
        ops.kind = scalarKindOf<T>();
        ops.isEnum = std::is_enum_v<T>;
        ops.isFunction = IsStdFunction<T>::value;
        ops.isShared = IsSharedPtr<T>::value;
        if constexpr (kHoldable<T>)
        {
            ops.copy = &Storage::copy;
            ops.move = &Storage::move;
            ops.destroy = &Storage::destroy;
            ops.data = &Storage::data;
            if constexpr (std::is_copy_assignable_v<T>) ops.assign = &Storage::assign;
        }
        if constexpr (std::is_object_v<T> && !IsValueType<T>::value) ops.reference = &reference;
        if constexpr (kPointerLike)
        {
            ops.pointee = &typeid(Pointee);
            ops.pointeeOps = opsOf<Pointee>();
            ops.pointer = &Pointer::pointer;
            if constexpr (IsSharedPtr<T>::value) ops.owner = &Pointer::owner;
            if constexpr (std::is_convertible_v<Pointee*, lumo::Object*>) ops.object = &Pointer::object;
        }
        ops.collection = CollectionOpsOf<T>::value;
        return ops;
    }

    static constexpr VariantOps value = make();
};

/// Whether a text converts into a T by the converter's built-in rule alone: strings, uuids and
/// plain scalars. Registered converters are never asked about these when the source is a
/// std::string (an enumeration may have one, so enumerations are not among them).
template <class T>
inline constexpr bool kTextDirect = scalarKindOf<T>() != ScalarKind::None && !std::is_enum_v<T>;

/// Converts `text` into the value at `target`, whose type `targetOps` describes, exactly as
/// converting a variant holding std::string(text) would (the same accepted texts, white space rule
/// and range checks), without making the string or the variant. `target` is written only when the
/// text converts. NotDirect, and nothing done, for types other than kTextDirect ones.
GOS_HOST_API TextConversion convertText(const VariantOps& targetOps, void* target, std::string_view text);

/// Converts `source` into the value at `target`, whose type `targetOps` describes: exact copies,
/// built-in scalar conversions, registered converters, then the pointee of a pointer source.
/// `target` is written only on success.
GOS_HOST_API bool convertInto(const VariantOps& targetOps, void* target, const Variant& source);

template <class T>
struct StoredType
{
    using Type = std::decay_t<T>;
};
template <>
struct StoredType<const char*>
{
    using Type = std::string;
};
template <>
struct StoredType<char*>
{
    using Type = std::string;
};

} // namespace detail

/// @brief A type-erased value: any copyable value, a pointer (T*) or a shared pointer
/// (std::shared_ptr<T>). Values up to 32 bytes that move without throwing (numbers, strings,
/// uuids, pointers, vectors, functions) are stored inline, larger ones on the heap. A text literal
/// is held as a std::string.
class GOS_HOST_API Variant
{
public:
    Variant() noexcept = default;
    Variant(const Variant& other)
    {
        if (other.m_ops)
        {
            other.m_ops->copy(m_storage, other.m_storage);
            m_ops = other.m_ops;
        }
    }
    Variant(Variant&& other) noexcept { takeFrom(other); }
    template <class T, std::enable_if_t<!std::is_same_v<std::decay_t<T>, Variant>, int> = 0>
    Variant(T&& value)
    {
        emplace<typename detail::StoredType<std::decay_t<T>>::Type>(std::forward<T>(value));
    }
    ~Variant() { reset(); }

    Variant& operator=(const Variant& other)
    {
        if (this != &other)
        {
            Variant copy(other);
            reset();
            takeFrom(copy);
        }
        return *this;
    }
    Variant& operator=(Variant&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            takeFrom(other);
        }
        return *this;
    }

    template <class T, class... Args>
    T& emplace(Args&&... args)
    {
        static_assert(detail::kHoldable<T>, "a variant holds copyable, non-abstract object types");
        reset();
        void* address = m_storage;
        if constexpr (detail::kStoredInline<T>)
            ::new (address) T(std::forward<Args>(args)...);
        else
            *static_cast<T**>(address) = new T(std::forward<Args>(args)...);
        m_ops = detail::opsOf<T>();
        return *static_cast<T*>(m_ops->data(m_storage));
    }

    void reset() noexcept
    {
        if (m_ops)
        {
            m_ops->destroy(m_storage);
            m_ops = nullptr;
        }
    }

    bool isEmpty() const noexcept { return m_ops == nullptr; }
    /// The held type; typeid(void) when empty.
    const std::type_info& type() const noexcept { return m_ops ? *m_ops->type : typeid(void); }

    /// The held value when it is exactly a T; null otherwise.
    template <class T>
    T* tryGet() noexcept
    {
        return holds<T>() ? static_cast<T*>(m_ops->data(m_storage)) : nullptr;
    }
    template <class T>
    const T* tryGet() const noexcept
    {
        return holds<T>() ? static_cast<const T*>(m_ops->data(m_storage)) : nullptr;
    }

    /// The value as a T: an exact copy; for T = P*, the held pointer (or the pointer of a held
    /// shared pointer) cast to a registered base class, or down and across through lumo::Object;
    /// for T = std::shared_ptr<P>, a held shared pointer cast the same way; otherwise a conversion
    /// by VariantConverter. Empty when none applies.
    template <class T>
    std::optional<T> tryCast() const;
    /// tryCast, throwing BadCast when the cast is impossible.
    template <class T>
    T cast() const
    {
        std::optional<T> result = tryCast<T>();
        if (!result)
        {
            throw BadCast();
        }
        return std::move(*result);
    }
    template <class T>
    bool canCast() const
    {
        return tryCast<T>().has_value();
    }

    /// Address of the held value; null when empty.
    void* data() const noexcept { return m_ops ? m_ops->data(m_storage) : nullptr; }
    /// True for a held pointer or shared pointer.
    bool isPointer() const noexcept { return m_ops && m_ops->pointee; }
    /// The pointee type of a held pointer or shared pointer; null otherwise.
    const std::type_info* pointeeType() const noexcept { return m_ops ? m_ops->pointee : nullptr; }
    /// The pointee address of a held pointer or shared pointer; null otherwise.
    void* rawPointer() const noexcept { return isPointer() ? m_ops->pointer(data()) : nullptr; }
    /// Shares ownership of the pointee of a held shared pointer; empty otherwise.
    std::shared_ptr<void> sharedOwner() const { return m_ops && m_ops->owner ? m_ops->owner(data()) : nullptr; }
    /// The lumo::Object base of the pointee; null when there is none.
    lumo::Object* object() const noexcept { return m_ops && m_ops->object ? m_ops->object(data()) : nullptr; }
    /// The pointee as a `target`: the same type, lumo::Object, or a registered base class. `out`
    /// is set (possibly to null, for a null pointer) when the pointer converts.
    bool pointerAs(const std::type_info& target, void*& out) const noexcept;

    const detail::VariantOps* ops() const noexcept { return m_ops; }

private:
    template <class T>
    bool holds() const noexcept
    {
        return m_ops && (m_ops == detail::opsOf<T>() || *m_ops->type == typeid(T));
    }
    void takeFrom(Variant& other) noexcept
    {
        if (other.m_ops)
        {
            other.m_ops->move(m_storage, other.m_storage);
            m_ops = std::exchange(other.m_ops, nullptr);
        }
    }

    alignas(detail::kInlineAlign) unsigned char m_storage[detail::kInlineSize];
    const detail::VariantOps* m_ops = nullptr;
};

/// @brief Converts values between types. The target's current type selects the wanted type.
///
/// Built in: every integer width, float, double, bool, std::string and Tarn::Uuid to and from
/// std::string (decimal integers, shortest round-trip floats, "true"/"false", canonical uuid
/// text; out-of-range values and trailing characters fail), arithmetic to arithmetic (failing when
/// the value is out of range or, into an integer, not a whole number), bool to and from
/// arithmetic, enumerations as their underlying number. Registered converters take precedence
/// for the types they name. A pointer source converts as its pointee when nothing else applies.
class GOS_HOST_API VariantConverter
{
public:
    /// Converts `source` to the type `target` holds and stores it there. Returns false and leaves
    /// `target` unchanged when `target` is empty or no conversion applies.
    static bool convert(Variant& target, const Variant& source);

    /// Registers a converter from From to To (replacing an earlier one for that pair). The
    /// function receives a copy of the target's value and its result is stored only when it
    /// returns true.
    template <class From, class To>
    static void registerConverter(std::function<bool(const From&, To&)> function)
    {
        registerErased(typeid(From), typeid(To),
                       [function = std::move(function)](const void* from, void* to)
                       {
                           To result = *static_cast<const To*>(to);
                           if (!function(*static_cast<const From*>(from), result))
                           {
                               return false;
                           }
                           *static_cast<To*>(to) = std::move(result);
                           return true;
                       });
    }
    template <class From, class To>
    static void unregisterConverter()
    {
        unregisterErased(typeid(From), typeid(To));
    }

private:
    using ErasedConverter = std::function<bool(const void* from, void* to)>;
    static void registerErased(const std::type_info& from, const std::type_info& to, ErasedConverter function);
    static void unregisterErased(const std::type_info& from, const std::type_info& to);
};

/// @brief The value at `value` as reflection hands it out: a copy for value types, a pointer for
/// in-place types (IsValueType).
template <class T>
Variant referenceOrValue(T& value)
{
    if constexpr (IsValueType<std::remove_cv_t<T>>::value)
        return Variant(value);
    else
        return Variant(&value);
}

/// @brief Sets `target` from `value`: an exact copy, a copy of the pointee of a pointer to T, or a
/// conversion. Returns false and leaves `target` unchanged when none applies.
template <class T>
bool assignFrom(T& target, const Variant& value)
{
    if constexpr (std::is_same_v<T, Variant>)
    {
        target = value;
        return true;
    }
    else
    {
        if (const T* exact = value.tryGet<T>())
        {
            if (exact != &target)
            {
                target = *exact;
            }
            return true;
        }
        return detail::convertInto(*detail::opsOf<T>(), &target, value);
    }
}

template <class T>
std::optional<T> Variant::tryCast() const
{
    static_assert(!std::is_reference_v<T>, "cast to a value type");
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, Variant>)
    {
        return *this;
    }
    else
    {
        if (const U* exact = tryGet<U>())
        {
            return *exact;
        }
        if constexpr (std::is_pointer_v<U>)
        {
            using P = std::remove_cv_t<std::remove_pointer_t<U>>;
            void* raw = nullptr;
            if (pointerAs(typeid(P), raw))
            {
                return static_cast<U>(raw);
            }
            if constexpr (std::is_polymorphic_v<P> && std::is_base_of_v<lumo::Object, P>)
            {
                if (lumo::Object* base = object())
                {
                    if (P* derived = dynamic_cast<P*>(base))
                    {
                        return derived;
                    }
                }
            }
            return std::nullopt;
        }
        else if constexpr (detail::IsSharedPtr<U>::value)
        {
            using P = typename U::element_type;
            void* raw = nullptr;
            if (m_ops && m_ops->isShared && pointerAs(typeid(std::remove_cv_t<P>), raw))
            {
                return U(sharedOwner(), static_cast<P*>(raw));
            }
            return std::nullopt;
        }
        else if constexpr (std::is_default_constructible_v<U> && detail::kHoldable<U>)
        {
            U result{};
            if (detail::convertInto(*detail::opsOf<U>(), &result, *this))
            {
                return result;
            }
            return std::nullopt;
        }
        else
        {
            return std::nullopt;
        }
    }
}

namespace detail
{

template <class T>
Variant OpsOf<T>::reference(void* value)
{
    return Variant(static_cast<T*>(value));
}

template <class E, class A>
struct CollectionOpsOf<std::vector<E, A>>
{
    using Vector = std::vector<E, A>;
    static Vector& vector(void* collection) { return *static_cast<Vector*>(collection); }

    static size_t size(const void* collection) noexcept { return static_cast<const Vector*>(collection)->size(); }
    static Variant get(void* collection, size_t index)
    {
        if constexpr (std::is_same_v<E, bool>)
            return Variant(static_cast<bool>(vector(collection)[index]));
        else
            return referenceOrValue(vector(collection)[index]);
    }
    static bool set(void* collection, size_t index, const Variant& value)
    {
        if constexpr (std::is_same_v<E, bool>)
        {
            bool element = vector(collection)[index];
            if (!assignFrom(element, value))
            {
                return false;
            }
            vector(collection)[index] = element;
            return true;
        }
        else
        {
            return assignFrom(vector(collection)[index], value);
        }
    }
    static void append(void* collection)
    {
        if constexpr (std::is_default_constructible_v<E>) vector(collection).emplace_back();
    }
    static void erase(void* collection, size_t index)
    {
        vector(collection).erase(vector(collection).begin() + static_cast<std::ptrdiff_t>(index));
    }
    static void clear(void* collection) noexcept { vector(collection).clear(); }
    static void reserve(void* collection, size_t count) { vector(collection).reserve(count); }
    static TextConversion setText(void* collection, size_t index, std::string_view text)
    {
        if constexpr (std::is_same_v<E, bool>)
        {
            // std::vector<bool> has no element to point at: converted into a bool, then stored.
            bool element = vector(collection)[index];
            const TextConversion result = convertText(*opsOf<bool>(), &element, text);
            if (result == TextConversion::Converted)
            {
                vector(collection)[index] = element;
            }
            return result;
        }
        else
        {
            return convertText(*opsOf<E>(), &vector(collection)[index], text);
        }
    }

    static constexpr CollectionOps ops{
        opsOf<E>(), &size,    &get, &set, std::is_default_constructible_v<E> ? &append : nullptr, &erase, &clear,
        &reserve,   kTextDirect<E> ? &setText : nullptr,
    };
    static constexpr const CollectionOps* value = &ops;
};

} // namespace detail

} // namespace stel

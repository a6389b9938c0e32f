#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <typeinfo>

#include "game_objects_serialization/host/gos_host_export.h"

namespace lumo
{

/// Converts a pointer to a derived class into a pointer to one of its bases.
using UpcastFunction = void* (*)(void* pointer) noexcept;

/// @brief Records that `base` is a direct base class of `derived` (replacing an earlier record of
/// the pair). Variant pointer casts, TypeInfo::containsType, MetaObject::cast and the lookup of a
/// meta object for an unregistered derived class follow these records, transitively.
GOS_HOST_API void registerBaseClass(const std::type_info& derived, const std::type_info& base, UpcastFunction upcast);
GOS_HOST_API void unregisterBaseClass(const std::type_info& derived, const std::type_info& base);

template <class Derived, class Base>
void registerBaseClass()
{
    static_assert(std::is_base_of_v<Base, Derived> && !std::is_same_v<Base, Derived>, "Base must be a base of Derived");
    registerBaseClass(typeid(Derived), typeid(Base),
                      [](void* pointer) noexcept -> void*
                      { return static_cast<Base*>(static_cast<Derived*>(pointer)); });
}

template <class Derived, class Base>
void unregisterBaseClass()
{
    unregisterBaseClass(typeid(Derived), typeid(Base));
}

/// @brief Changes (grows) with every registration and unregistration of a base class, and is never
/// 0: an answer about base classes found after reading it stays right while it stays the same.
GOS_HOST_API uint64_t baseClassesGeneration() noexcept;

/// @brief True when `base` is a registered base class of `derived`, directly or through other
/// registered bases. A type is not its own base.
GOS_HOST_API bool isBaseClassOf(const std::type_info& base, const std::type_info& derived);

/// @brief Converts `pointer` (an object of type `from`) to its base `to`; the same type converts
/// to itself. Returns false when `to` is not `from` or one of its registered bases.
GOS_HOST_API bool upcast(void* pointer, const std::type_info& from, const std::type_info& to, void*& out) noexcept;

/// @brief Visits the registered bases of `type`, nearest first (breadth first), each with
/// `pointer` converted to it, until `visitor` returns true. Returns whether it did.
GOS_HOST_API bool visitBaseClasses(const std::type_info& type, void* pointer,
                                   const std::function<bool(const std::type_info& base, void* basePointer)>& visitor);

} // namespace lumo

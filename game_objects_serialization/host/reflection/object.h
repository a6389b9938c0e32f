#pragma once

#include "game_objects_serialization/host/gos_host_export.h"

namespace lumo
{

class MetaObject;

/// @brief Base of classes whose instances carry their own reflection data.
///
/// A derived class's constructors set the meta object that describes the instance
/// (`setReflectionMeta`); a variant holding a pointer to any class derived from Object is then
/// reflected through that meta object, whatever the static type of the pointer. A copy starts
/// without reflection data (a sliced copy must never claim the meta object of a larger type), so
/// derived copy constructors set it again.
class GOS_HOST_API Object
{
public:
    Object() noexcept = default;
    Object(const Object&) noexcept {}
    Object& operator=(const Object&) noexcept { return *this; }
    virtual ~Object();

    /// The meta object describing this instance; null when the derived class set none.
    const MetaObject* reflectionMeta() const noexcept { return m_reflectionMeta; }

protected:
    void setReflectionMeta(const MetaObject* meta) noexcept { m_reflectionMeta = meta; }

private:
    const MetaObject* m_reflectionMeta = nullptr;
};

} // namespace lumo

/*
 * Gives the cast error its message and resolves a held pointer or shared pointer to a requested
 * type: exact pointee match first, then the lumo::Object base, otherwise lumo::upcast.
 */
#include "game_objects_serialization/host/reflection/variant.h"

#include "game_objects_serialization/host/reflection/base_classes.h"

namespace stel
{

BadCast::~BadCast() = default;

const char* BadCast::what() const noexcept
{
    return "cast error";
}

bool Variant::pointerAs(const std::type_info& target, void*& out) const noexcept
{
    if (!isPointer())
    {
        return false;
    }
    void* raw = m_ops->pointer(data());
    if (*m_ops->pointee == target)
    {
        out = raw;
        return true;
    }
    // The object hook exists only when the pointee converts to lumo::Object, so other pointees
    // fall through to lumo::upcast.
    if (m_ops->object && target == typeid(lumo::Object))
    {
        out = m_ops->object(data());
        return true;
    }
    return lumo::upcast(raw, *m_ops->pointee, target, out);
}

} // namespace stel

#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

#include "game_objects_serialization/host/gos_host_export.h"

namespace stel
{

/// @brief Names of native types as reflection shows them.
class GOS_HOST_API MetaType
{
public:
    /// The pretty name of `type` (see Utils::getTypePrettyName). The reference stays valid for the
    /// life of the process.
    static const std::string& name(const std::type_info& type);

    template <class T>
    static const std::string& name()
    {
        // One cache lookup per type and library; later calls read the local reference.
        static const std::string& cached = name(typeid(T));
        return cached;
    }
};

namespace Utils
{

/// @brief The readable, stable name of a native type: "int", "std::string",
/// "std::vector<Tarn::Uuid>", "std::function<void (int, float)>". Default template arguments
/// (allocators, character traits, standard comparators and hashers) are left out and closing
/// brackets are written together (">>"). Names are computed once per type and cached; the
/// reference stays valid for the life of the process.
GOS_HOST_API const std::string& getTypePrettyName(const std::type_info& type);

/// @brief Applies the clean-up rules of getTypePrettyName to an already demangled name.
GOS_HOST_API std::string prettifyDemangledName(std::string_view demangled);

} // namespace Utils

} // namespace stel

#pragma once

#include "game_objects_serialization/host/gos_host_export.h"

namespace Tarn::Kiln
{

/// @brief Base of the wrappers through which the script service exposes a script's parameters.
///
/// A wrapper is a reflected class that carries the parameter's real value as its reflected
/// properties; a wrapper with exactly one property stands for that property's type and value.
/// Wrapper classes record this class as their base (lumo::registerBaseClass), so that
/// `lumo::TypeInfo::containsType(typeid(IScriptParameter))` recognises them.
class GOS_HOST_API IScriptParameter
{
public:
    IScriptParameter() = default;
    IScriptParameter(const IScriptParameter&) = default;
    IScriptParameter& operator=(const IScriptParameter&) = default;
    virtual ~IScriptParameter();
};

} // namespace Tarn::Kiln

#pragma once

#include "game_objects_serialization/component_library.h"

namespace gos_test
{

/// A descriptor factory that throws `error` on every call.
template <class Error>
Tarn::ComponentRecord::Factory throwingFactory(Error error)
{
    return [error]() -> Tarn::SmartPointer<Tarn::IComponentDescriptor> { throw error; };
}

} // namespace gos_test

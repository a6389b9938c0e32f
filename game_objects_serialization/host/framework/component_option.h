#pragma once

#include <cstdint>

#include "game_objects_serialization/host/flags.h"

namespace Tarn::Kiln
{

/// @brief Where a component may be (for a type) or is to be (for one instance) created, plus how
/// tools treat its options. Bits the framework does not name are kept and copied unchanged.
enum class ComponentOption : uint32_t
{
    CREATE_ON_CLIENT = 0x01,
    CREATE_IN_EDITOR = 0x02,
    /// The type is defined by the script service; its descriptor factory goes when scripts unload.
    SCRIPT_COMPONENT = 0x04,
    /// Tools show the instance options read-only.
    LOCKED_OPTIONS = 0x08,
    CREATE_ON_SERVER = 0x20,
};

using ComponentOptions = quor::Flags<ComponentOption>;

constexpr ComponentOptions operator|(ComponentOption a, ComponentOption b) noexcept
{
    return ComponentOptions(a) | ComponentOptions(b);
}

} // namespace Tarn::Kiln

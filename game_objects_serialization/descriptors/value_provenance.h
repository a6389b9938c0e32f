#pragma once

#include <cstdint>

namespace Tarn
{

/// @brief Where the value a component's configuration holds for one property comes from, as an
/// editor shows it beside the value (see IComponentDescriptor::getValueProvenance).
struct ValueProvenance
{
    enum class Source : uint8_t
    {
        /// Not known: the configuration has no such serializable property, the property is never
        /// compared ("XmlData"), or the descriptor holds no prefab values.
        Unknown,
        /// The component type's default: the prefab's value is the one a configuration made afresh
        /// has, whether the prefab file states it or leaves it out.
        TypeDefault,
        /// The prefab: its value differs from the type's default.
        Prefab,
        /// The instance: an override record holds the property, or the value was edited away from
        /// the prefab's (what getOverrides turns into a record).
        Override,
    };

    Source source = Source::Unknown;
    /// For an override: the value is the one the prefab already has.
    bool sameAsPrefab = false;

    bool operator==(const ValueProvenance&) const = default;
};

} // namespace Tarn

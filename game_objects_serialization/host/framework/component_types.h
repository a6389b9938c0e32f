#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "game_objects_serialization/host/gos_host_export.h"

namespace Tarn::Kiln
{

/// @brief Gives each native component type a 16-bit id, in order of first registration from 0.
/// A type is known by the hash and the name of its type information, so the same type reaches
/// the same id from every shared library of the process. Thread-safe.
class GOS_HOST_API ComponentTypeRegistry
{
public:
    static constexpr size_t MAX_TYPES = 1024;
    /// The id of a type that is not registered, and of every type past the MAX_TYPES-th one.
    static constexpr unsigned short INVALID_TYPE_ID = 0xFFFF;

    ComponentTypeRegistry() = default;
    ComponentTypeRegistry(const ComponentTypeRegistry&) = delete;
    ComponentTypeRegistry& operator=(const ComponentTypeRegistry&) = delete;

    /// The id of the type, added under (hash, name) when it is new. When the registry is full a
    /// new type is not added: a critical assertion is reported and INVALID_TYPE_ID returned.
    unsigned short registerType(size_t hash, std::string_view name);
    unsigned short registerType(const std::type_index& type) { return registerType(type.hash_code(), type.name()); }

    /// The id of a registered type, or INVALID_TYPE_ID; never adds.
    unsigned short find(size_t hash, std::string_view name) const;
    unsigned short find(const std::type_index& type) const { return find(type.hash_code(), type.name()); }

    /// The name the type was registered under; empty for an unknown id.
    std::string typeName(unsigned short id) const;
    size_t count() const;

private:
    struct Entry
    {
        size_t hash;
        std::string name;
    };

    unsigned short findLocked(size_t hash, std::string_view name) const;

    mutable std::mutex m_mutex;
    // Indexed by id; at most MAX_TYPES entries, so a scan is cheap and needs no second index.
    std::vector<Entry> m_types;
};

} // namespace Tarn::Kiln

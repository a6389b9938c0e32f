/*
 * Holds a process-wide registry of direct base-class links, each with a function that converts a
 * derived pointer to that base. Queries answer by walking these links breadth first. Registration
 * and unregistration take the mutex exclusively and bump a generation counter. Lookups take it
 * shared and go through walkBases with a visitor that stops the walk by returning true.
 * visitBaseClasses collects the chain under the lock and calls the caller's visitor only after
 * releasing it.
 */
#include "game_objects_serialization/host/reflection/base_classes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace lumo
{

namespace
{

struct BaseRecord
{
    const std::type_info* base;
    UpcastFunction upcast;
};

struct BaseRegistry
{
    mutable std::shared_mutex mutex;
    std::unordered_map<std::type_index, std::vector<BaseRecord>> bases;
    // Starts at 1 and is only ever incremented, which keeps it away from 0.
    std::atomic<uint64_t> generation{1};
};

BaseRegistry& registry()
{
    // A function-local static is built once, on first use, with thread-safe initialisation.
    static BaseRegistry instance;
    return instance;
}

// Class hierarchies are shallow; the bound keeps the walk free of allocations and also stops a
// cycle of bogus records.
constexpr size_t kMaxVisited = 64;

/// Breadth-first walk over the registered bases of `type`; the caller holds the lock.
template <class Visitor>
bool walkBases(const BaseRegistry& reg, const std::type_info& type, void* pointer, Visitor&& visitor)
{
    // Each slot pairs a type with the pointer converted to it; the pointers stay null when the
    // caller passed null.
    std::array<std::pair<const std::type_info*, void*>, kMaxVisited> queue;
    size_t head = 0;
    size_t tail = 0;
    queue[tail++] = {&type, pointer};
    while (head < tail)
    {
        auto [current, currentPointer] = queue[head++];
        auto it = reg.bases.find(std::type_index(*current));
        if (it == reg.bases.end())
        {
            continue;
        }
        for (const BaseRecord& record : it->second)
        {
            // A null start pointer stays null, so isBaseClassOf walks types alone without calling
            // any upcast function.
            void* basePointer = currentPointer ? record.upcast(currentPointer) : nullptr;
            if (visitor(*record.base, basePointer))
            {
                return true;
            }
            // Once 64 entries have been queued, further bases are still offered to the visitor but
            // are not expanded. A cycle A to B to A therefore fills the queue, and the walk ends
            // when the queue drains.
            if (tail < kMaxVisited)
            {
                queue[tail++] = {record.base, basePointer};
            }
        }
    }
    return false;
}

} // namespace

void registerBaseClass(const std::type_info& derived, const std::type_info& base, UpcastFunction upcast)
{
    BaseRegistry& reg = registry();
    std::unique_lock lock(reg.mutex);
    // Bumped even when only an existing upcast function is replaced, since pointer conversions may
    // then differ.
    reg.generation.fetch_add(1, std::memory_order_release);
    std::vector<BaseRecord>& records = reg.bases[std::type_index(derived)];
    for (BaseRecord& record : records)
    {
        // Registering the same pair again replaces its upcast function instead of adding a
        // duplicate record.
        if (*record.base == base)
        {
            record.upcast = upcast;
            return;
        }
    }
    records.push_back({&base, upcast});
}

void unregisterBaseClass(const std::type_info& derived, const std::type_info& base)
{
    BaseRegistry& reg = registry();
    std::unique_lock lock(reg.mutex);
    reg.generation.fetch_add(1, std::memory_order_release);
    auto it = reg.bases.find(std::type_index(derived));
    if (it == reg.bases.end())
    {
        return;
    }
    std::erase_if(it->second, [&](const BaseRecord& record) { return *record.base == base; });
    // Dropping an emptied entry makes later lookups of the derived type a plain miss.
    if (it->second.empty())
    {
        reg.bases.erase(it);
    }
}

uint64_t baseClassesGeneration() noexcept
{
    return registry().generation.load(std::memory_order_acquire);
}

bool isBaseClassOf(const std::type_info& base, const std::type_info& derived)
{
    const BaseRegistry& reg = registry();
    std::shared_lock lock(reg.mutex);
    return walkBases(reg, derived, nullptr, [&](const std::type_info& candidate, void*) { return candidate == base; });
}

bool upcast(void* pointer, const std::type_info& from, const std::type_info& to, void*& out) noexcept
{
    // Identical types are answered without taking the lock.
    if (from == to)
    {
        out = pointer;
        return true;
    }
    const BaseRegistry& reg = registry();
    std::shared_lock lock(reg.mutex);
    return walkBases(reg, from, pointer,
                     [&](const std::type_info& candidate, void* basePointer)
                     {
                         if (candidate != to)
                         {
                             return false;
                         }
                         out = basePointer;
                         return true;
                     });
}

bool visitBaseClasses(const std::type_info& type, void* pointer,
                      const std::function<bool(const std::type_info& base, void* basePointer)>& visitor)
{
    // Copy the chain first: the visitor may look up other registries (or register) while it runs.
    std::vector<std::pair<const std::type_info*, void*>> chain;
    {
        const BaseRegistry& reg = registry();
        std::shared_lock lock(reg.mutex);
        // Collects the whole chain: this visitor returns false, so walkBases never stops early.
        walkBases(reg, type, pointer,
                  [&](const std::type_info& base, void* basePointer)
                  {
                      chain.emplace_back(&base, basePointer);
                      return false;
                  });
    }
    // Runs without the lock, in the breadth-first order collected above.
    for (const auto& [base, basePointer] : chain)
    {
        if (visitor(*base, basePointer))
        {
            return true;
        }
    }
    return false;
}

} // namespace lumo

#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "game_objects_serialization/host/framework/multi_block_pool.h"

namespace Tarn::Kiln
{

/// @brief A world's storage of the live components of one type, as the world keeps it in its
/// map of storages keyed by component type.
class GOS_HOST_API ComponentStorageBase
{
public:
    virtual ~ComponentStorageBase();
    /// Calls `function` with the address of every ACTIVE component (an object of the storage's
    /// component type), in pool order.
    virtual void forEach(const std::function<void(void*)>& function) = 0;
    /// The storage's statistics text.
    virtual std::string statistics() const = 0;
};

namespace detail
{
inline constexpr const char* COMPONENT_STORAGE_SOURCE = "game_objects_serialization/host/framework/component_storage";
}

/// @brief The pooled storage of components of type T in blocks of `BlockSize` elements.
///
/// createData builds an INACTIVE component; the host activates and deactivates it (through the
/// storage or its owning block) and gives it back with freeData. The listener, if any, hears of
/// each creation and activation (added) and each deactivation and destruction (removed).
template <class T, size_t BlockSize>
class GenericComponentStorage : public ComponentStorageBase
{
    static_assert(BlockSize > 0, "a block holds at least one component");

public:
    using Listener = IComponentStorageListener<T>;

    GenericComponentStorage() : m_pool(BlockSize) {}

    ~GenericComponentStorage() override
    {
        // The blocks report their own leaks as they go; this names the storage's share.
        if (!m_pool.empty())
        {
            reportAssertionFailure(
                (std::string("empty()\nActive components still exist!\n") + detail::POOL_LEAK_SENTENCE).c_str(),
                detail::COMPONENT_STORAGE_SOURCE, __LINE__);
        }
    }

    GenericComponentStorage(const GenericComponentStorage&) = delete;
    GenericComponentStorage& operator=(const GenericComponentStorage&) = delete;

    /// Builds a component from `args` (its configuration) in the pool and tells the listener.
    /// The component is INACTIVE; null only after a critical assertion.
    template <class... Args>
    T* createData(Args&&... args)
    {
        T* component = m_pool.allocate(std::forward<Args>(args)...);
        if (component && m_pool.getListener())
        {
            m_pool.getListener()->componentAdded(component);
        }
        return component;
    }

    /// Tells the listener and frees the component in its owning block (queued while deferred).
    void freeData(T* component)
    {
        BlockPool<T>* block = owningBlock(component);
        if (!block)
        {
            return;
        }
        if (m_pool.getListener())
        {
            m_pool.getListener()->componentRemoved(component);
        }
        block->deallocate(component);
    }

    void activate(T* component)
    {
        if (BlockPool<T>* block = owningBlock(component))
        {
            block->activate(component);
        }
    }

    void deactivate(T* component)
    {
        if (BlockPool<T>* block = owningBlock(component))
        {
            block->deactivate(component);
        }
    }

    /// Defers deactivations and frees across the whole storage until the matching lowerDeferral.
    void raiseDeferral() { m_pool.raiseDeferral(); }
    void lowerDeferral() { m_pool.lowerDeferral(); }

    Listener* getListener() const noexcept { return m_pool.getListener(); }
    void setListener(Listener* listener) noexcept { m_pool.setListener(listener); }

    /// Calls `function(T&)` with every ACTIVE component; the storage is deferred meanwhile.
    template <class Function>
    void forEachComponent(Function&& function)
    {
        m_pool.forEach(std::forward<Function>(function));
    }

    void forEach(const std::function<void(void*)>& function) override
    {
        m_pool.forEach([&function](T& component) { function(&component); });
    }

    std::string statistics() const override { return m_pool.statistics(); }

    const MultiBlockPool<T>& getPool() const noexcept { return m_pool; }

private:
    static BlockPool<T>* owningBlock(T* component)
    {
        if (!TARN_CRITICAL_ASSERT(component != nullptr, detail::COMPONENT_STORAGE_SOURCE))
        {
            return nullptr;
        }
        BlockPool<T>* block = component->getOwningBlock();
        return TARN_CRITICAL_ASSERT(block != nullptr, detail::COMPONENT_STORAGE_SOURCE) ? block : nullptr;
    }

    MultiBlockPool<T> m_pool;
};

/// @brief The storage a world keeps for component type T: blocks of 32 components.
template <class T>
class ComponentStorage : public GenericComponentStorage<T, 32>
{
};

} // namespace Tarn::Kiln

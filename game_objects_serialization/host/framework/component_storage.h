#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "game_objects_serialization/host/framework/component.h"
#include "game_objects_serialization/host/framework/multi_block_pool.h"

namespace Tarn::Kiln
{

/// @brief A world's storage of the live components of one type, as the world keeps it in its
/// map of storages keyed by component type.
class GOS_HOST_API ComponentStorageBase
{
public:
    virtual ~ComponentStorageBase();
    /// Calls `function` with every ACTIVE component, in pool order.
    virtual void forEach(const std::function<void(IComponent*)>& function) = 0;
    /// The storage's statistics text.
    virtual std::string statistics() const = 0;
    /// Number of components built and not yet freed (INACTIVE or ACTIVE).
    virtual size_t allocatedCount() const = 0;
};

namespace detail
{
inline constexpr const char* COMPONENT_STORAGE_SOURCE = "game_objects_serialization/host/framework/component_storage";
}

/// @brief The pooled storage of components of type T (an IComponent) in blocks of `BlockSize`
/// elements.
///
/// createData builds an INACTIVE component; the host activates and deactivates it (through the
/// storage or its owning block) and gives it back with freeData. The listener, if any, hears of
/// each creation and activation (added) and each deactivation and destruction (removed).
/// createOwned wraps a new component in an owner that frees it back into this storage, which is
/// what a game object manager takes; the storage must then outlive the owner.
template <class T, size_t BlockSize>
class GenericComponentStorage : public ComponentStorageBase
{
    static_assert(BlockSize > 0, "a block holds at least one component");
    static_assert(std::is_base_of_v<IComponent, T>, "stored components derive from IComponent");

public:
    using Listener = IComponentStorageListener<T>;

    GenericComponentStorage() : m_pool(BlockSize), m_deleter(*this) {}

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

    /// createData wrapped in an owner whose deleter frees the component back into this storage;
    /// an empty owner only after a critical assertion.
    template <class... Args>
    ComponentOwner createOwned(Args&&... args)
    {
        T* component = createData(std::forward<Args>(args)...);
        return component ? ownComponent(component, m_deleter) : ComponentOwner();
    }

    /// The deleter that frees components back into this storage.
    IComponentDeleter& getDeleter() noexcept { return m_deleter; }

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
        block->deallocateOwn(component);
    }

    void activate(T* component)
    {
        if (BlockPool<T>* block = owningBlock(component))
        {
            block->activateOwn(component);
        }
    }

    void deactivate(T* component)
    {
        if (BlockPool<T>* block = owningBlock(component))
        {
            block->deactivateOwn(component);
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

    void forEach(const std::function<void(IComponent*)>& function) override
    {
        m_pool.forEach([&function](T& component) { function(&component); });
    }

    std::string statistics() const override { return m_pool.statistics(); }
    size_t allocatedCount() const override { return m_pool.allocatedCount(); }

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

    class Deleter final : public IComponentDeleter
    {
    public:
        explicit Deleter(GenericComponentStorage& storage) noexcept : m_storage(storage) {}
        void deleteComponent(IComponent* component) override { m_storage.freeData(static_cast<T*>(component)); }

    private:
        GenericComponentStorage& m_storage;
    };

    MultiBlockPool<T> m_pool;
    Deleter m_deleter;
};

/// @brief The storage a world keeps for component type T: blocks of 32 components.
template <class T>
class ComponentStorage : public GenericComponentStorage<T, 32>
{
};

} // namespace Tarn::Kiln

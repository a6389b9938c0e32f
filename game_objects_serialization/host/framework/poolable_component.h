#pragma once

#include "game_objects_serialization/host/framework/block_pool.h"
#include "game_objects_serialization/host/framework/component.h"

namespace Tarn::Kiln
{

/// @brief Base of a native component T kept in its world's ComponentStorage<T>: brings the
/// component interface `Base` (IComponent or one derived from it), T's type id and the link to
/// the owning pool block. Activation and deactivation move the component on and off its block's
/// active list, which is what a storage walk visits.
///
/// A PoolableComponent adds no data of its own beyond BlockAllocable's block pointer.
template <class T, class Base = IComponent>
class PoolableComponent : public Base, public NativeComponent<T>, public BlockAllocable<T>
{
    static_assert(std::is_base_of_v<IComponent, Base>, "the component interface derives from IComponent");

public:
    unsigned short type() const override { return NativeComponent<T>::getType(); }

    void activate() override
    {
        if (BlockPool<T>* block = this->getOwningBlock())
        {
            block->activateOwn(static_cast<T*>(this));
        }
    }

    void deactivate() override
    {
        if (BlockPool<T>* block = this->getOwningBlock())
        {
            block->deactivateOwn(static_cast<T*>(this));
        }
    }

protected:
    PoolableComponent() = default;
    PoolableComponent(const PoolableComponent&) = default;
    PoolableComponent& operator=(const PoolableComponent&) = default;
    ~PoolableComponent() override = default;
};

} // namespace Tarn::Kiln

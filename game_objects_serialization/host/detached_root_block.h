#pragma once

#include "game_objects_serialization/host/gos_host_export.h"
#include "game_objects_serialization/host/smart_pointer.h"

namespace Tarn
{

/// @brief A store of their own for detached roots that are made together and released together,
/// such as the values read from one file.
///
/// While a MakeScope over a block lives, the detached roots that its thread makes come from the
/// block instead of the thread's shared store. While a ReleaseScope over it lives, a root of the
/// block whose last handle goes on that thread leaves its nodes where they are, and the block frees
/// them all at once when its last root and its last DetachedRootBlock go, instead of node by node.
///
/// The roots of a block are detached roots like any other: the same trees, change stamps and
/// thread rules (any thread may use and release them; changes of them lock the block as they lock
/// the shared store). A root that outlives the others keeps the memory of the whole block.
class GOS_HOST_API DetachedRootBlock
{
public:
    /// A new, empty block.
    DetachedRootBlock();
    ~DetachedRootBlock();
    DetachedRootBlock(const DetachedRootBlock&) noexcept = default;
    DetachedRootBlock(DetachedRootBlock&&) noexcept = default;
    DetachedRootBlock& operator=(const DetachedRootBlock&) noexcept = default;
    DetachedRootBlock& operator=(DetachedRootBlock&&) noexcept = default;

    /// Detached roots made on this thread while it lives come from `block` (scopes nest; the
    /// innermost wins). `block` must outlive the scope.
    class GOS_HOST_API MakeScope : NonCopyable
    {
    public:
        explicit MakeScope(const DetachedRootBlock& block) noexcept;
        ~MakeScope();

    private:
        void* m_previous;
    };

    /// Roots of `block` released on this thread while it lives leave their nodes to the block.
    /// `block` must outlive the scope.
    class GOS_HOST_API ReleaseScope : NonCopyable
    {
    public:
        explicit ReleaseScope(const DetachedRootBlock& block) noexcept;
        ~ReleaseScope();

    private:
        void* m_previous;
    };

private:
    /// The block's store (a detached-root arena of its own). Empty for a moved-from block, whose
    /// scopes change nothing.
    SmartPointer<SafeReferenceCount> m_store;
};

} // namespace Tarn

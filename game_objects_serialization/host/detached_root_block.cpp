/*
 * Gives each DetachedRootBlock an arena Document of its own, and lets scopes point the thread's
 * `t_rootBlock` or `t_releasingBlock` at it. Each scope swaps its block's store into the
 * thread-local and keeps the earlier value, which its destructor puts back, so scopes must end in
 * reverse order.
 */
#include "game_objects_serialization/host/detached_root_block.h"

#include "game_objects_serialization/host/detail/document.h"

namespace Tarn
{

using detail::Document;

namespace
{

Document* storeOf(const SmartPointer<SafeReferenceCount>& store)
{
    return static_cast<Document*>(store.get());
}

} // namespace

DetachedRootBlock::DetachedRootBlock() : m_store(makeSmart<Document>(true)) {}

DetachedRootBlock::~DetachedRootBlock() = default;

// A moved-from block has no store, so the thread-local is set to its own value and nothing
// changes.
DetachedRootBlock::MakeScope::MakeScope(const DetachedRootBlock& block) noexcept
    : m_previous(
          std::exchange(detail::t_rootBlock, storeOf(block.m_store) ? storeOf(block.m_store) : detail::t_rootBlock))
{
}

DetachedRootBlock::MakeScope::~MakeScope()
{
    detail::t_rootBlock = static_cast<Document*>(m_previous);
}

DetachedRootBlock::ReleaseScope::ReleaseScope(const DetachedRootBlock& block) noexcept
    : m_previous(std::exchange(detail::t_releasingBlock,
                               storeOf(block.m_store) ? storeOf(block.m_store) : detail::t_releasingBlock))
{
}

DetachedRootBlock::ReleaseScope::~ReleaseScope()
{
    detail::t_releasingBlock = static_cast<Document*>(m_previous);
}

} // namespace Tarn
